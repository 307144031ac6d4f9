#define MODEL_NORMAL_QL7
#include "ModelGeometryNormal.fs"
