[#include "Empty.inc"]
