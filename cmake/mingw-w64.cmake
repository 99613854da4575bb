# Cross-building the plug-ins for Windows with Debian's MinGW-w64 (posix threads), for
# x86_64 or, with -DVT_WINDOWS_ARCH=i686, 32-bit x86. Tests run under Wine through the
# cross-compiling emulator: scripts/wine-run gives each run a scratch prefix of its own.
set(CMAKE_SYSTEM_NAME Windows)
if(NOT VT_WINDOWS_ARCH)
  set(VT_WINDOWS_ARCH x86_64)
endif()
set(CMAKE_SYSTEM_PROCESSOR ${VT_WINDOWS_ARCH})
set(vt_triplet ${VT_WINDOWS_ARCH}-w64-mingw32)

set(CMAKE_C_COMPILER ${vt_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${vt_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${vt_triplet}-windres)
# 32-bit x86 computes in SSE2 as x86_64 does: x87's wider intermediates would round
# differently from every other build (and from vantrel's renders).
if(VT_WINDOWS_ARCH STREQUAL "i686")
  set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
  set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
endif()
set(CMAKE_FIND_ROOT_PATH /usr/${vt_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run
    ${CMAKE_BINARY_DIR}/wine-prefix ${VT_WINDOWS_ARCH})
# Carried into try_compile projects, which read this file again.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VT_WINDOWS_ARCH)
