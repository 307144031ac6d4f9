#pragma once
// stb_vorbis's declarations only: the header also carries the decoder's
// code, which is libstb's and linked from there.

#ifndef STB_VORBIS_HEADER_ONLY
#define STB_VORBIS_HEADER_ONLY
#endif
#include <stb_vorbis.h>
