n1
#include "A.inc"
#include "Sub/Deep.inc"
n2
