#include "TerrainNormal.fs"
