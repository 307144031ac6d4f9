u
#include "C.inc
