#include "A.fs
