#define MODEL_NORMAL_MX7
#include "ModelGeometryNormal.fs"
