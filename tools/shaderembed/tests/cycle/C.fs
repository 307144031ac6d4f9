#include "A.inc"
