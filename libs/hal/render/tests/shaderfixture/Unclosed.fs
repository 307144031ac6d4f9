u
#include "C.inc