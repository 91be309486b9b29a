# Cross build for 64-bit Windows with Debian's mingw-w64 (package
# g++-mingw-w64-x86-64-win32: the win32 thread model, no pthread DLL).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
# The main build finds the cross compiler where CMake looks for programs, which
# is more than the PATH, and hands its full path down as MIREL_MINGW_CXX; the
# other tools are taken from the same folder.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES MIREL_MINGW_CXX)
if(MIREL_MINGW_CXX)
  get_filename_component(mirel_mingw_bin "${MIREL_MINGW_CXX}" DIRECTORY)
  set(mirel_mingw_bin "${mirel_mingw_bin}/")
else()
  set(mirel_mingw_bin "")
endif()
set(CMAKE_C_COMPILER ${mirel_mingw_bin}x86_64-w64-mingw32-gcc)
set(CMAKE_CXX_COMPILER ${mirel_mingw_bin}x86_64-w64-mingw32-g++)
set(CMAKE_RC_COMPILER ${mirel_mingw_bin}x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
