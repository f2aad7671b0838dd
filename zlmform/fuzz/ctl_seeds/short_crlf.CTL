T= a
P= p
DATE=
