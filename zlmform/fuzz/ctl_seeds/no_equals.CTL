T=
P= x
R= y
A= z
C= c
DATE= 1
N= n
DEVICE