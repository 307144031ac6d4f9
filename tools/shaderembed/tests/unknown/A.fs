#include "Nowhere.inc"
