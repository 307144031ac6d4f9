# Every external dependency, found once. Targets link the imported names.
include_guard(GLOBAL)
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)
find_package(ZLIB REQUIRED)
find_package(BZip2 REQUIRED)
find_package(LibLZMA REQUIRED)
find_package(PNG REQUIRED)
find_package(Freetype REQUIRED)
find_package(CURL REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(OpenSSL REQUIRED)
set(OpenGL_GL_PREFERENCE GLVND)
find_package(OpenGL REQUIRED COMPONENTS OpenGL GLX)
find_package(GLEW REQUIRED)
find_package(X11 REQUIRED)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(JSONCPP REQUIRED IMPORTED_TARGET jsoncpp)
pkg_check_modules(DBUS REQUIRED IMPORTED_TARGET dbus-1)
pkg_check_modules(TOMMATH REQUIRED IMPORTED_TARGET libtommath)
# Whole-buffer inflate of containers whose sizes are known; zlib keeps the
# streamed and deflating paths.
pkg_check_modules(LIBDEFLATE REQUIRED IMPORTED_TARGET libdeflate)
# A reference MIDI player for tests and benchmarks only: the client never
# links it. Its library alone: the package's flags define feature macros
# that would set its users apart from the shared precompiled headers, and
# its header needs neither them nor the include folders.
pkg_check_modules(FLUIDSYNTH REQUIRED fluidsynth)
add_library(mrth_fluidsynth INTERFACE)
target_link_libraries(mrth_fluidsynth INTERFACE ${FLUIDSYNTH_LINK_LIBRARIES})
# stb_vorbis (libstb-dev) decodes streamed sounds; libvorbisenc writes the
# project's own test and sample sounds (tools only), and libvorbisfile is
# the music-sample decoder's reference in its benchmark.
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
pkg_check_modules(VORBISENC REQUIRED IMPORTED_TARGET vorbisenc vorbis ogg)
pkg_check_modules(VORBISFILE REQUIRED IMPORTED_TARGET vorbisfile)

# The LZMA SDK's decoder ships as source (Debian's lzma-dev) and is compiled
# here as a small C library, without our warning flags: it is not our code.
# Its headers are included as <lzma/LzmaDec.h>; the folder itself is not put
# on the include path because liblzma's headers sit in it too.
find_file(MRTH_LZMADEC_SOURCE LzmaDec.c PATHS /usr/include/lzma NO_DEFAULT_PATH REQUIRED)
add_library(mrth_lzmadec STATIC "${MRTH_LZMADEC_SOURCE}")
set_target_properties(mrth_lzmadec PROPERTIES LINKER_LANGUAGE C EXCLUDE_FROM_ALL ON)
add_library(LzmaSdk::LzmaDec ALIAS mrth_lzmadec)
