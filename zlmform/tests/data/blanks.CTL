T=   Counter
P= ?
R= ?
A= Me
C= ?
DATE= 12/26/26
N= _TXT
DEV=VEXA116
