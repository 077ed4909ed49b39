# 64-bit Windows with Debian's mingw-w64 (g++-mingw-w64-x86-64). Test
# programs run under 64-bit Wine.
set(PALIMAR_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)
