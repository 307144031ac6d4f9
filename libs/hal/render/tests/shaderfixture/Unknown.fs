k1
#include "C.inc"
#include "Missing.inc"
#include "C.inc"
k2
