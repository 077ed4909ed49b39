# 32-bit Windows with Debian's mingw-w64 (g++-mingw-w64-i686). Nothing built
# here runs on the build machine (its Wine is 64-bit only): the DLLs' export
# tables are checked with objdump.
set(PALIMAR_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
