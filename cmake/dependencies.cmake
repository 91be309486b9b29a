# External libraries of the engine, all from the distribution's packages (see scripts/setup).
# Each becomes an imported target; each layer of src/ links what it uses.

pkg_check_modules(DEP_SDL REQUIRED IMPORTED_TARGET GLOBAL sdl)
pkg_check_modules(DEP_SDL_TTF REQUIRED IMPORTED_TARGET GLOBAL SDL_ttf)
pkg_check_modules(DEP_SDL_IMAGE REQUIRED IMPORTED_TARGET GLOBAL SDL_image)
pkg_check_modules(DEP_SDL_GFX REQUIRED IMPORTED_TARGET GLOBAL SDL_gfx)
pkg_check_modules(DEP_SDL_MIXER REQUIRED IMPORTED_TARGET GLOBAL SDL_mixer)
pkg_check_modules(DEP_GL REQUIRED IMPORTED_TARGET GLOBAL gl)
pkg_check_modules(DEP_GTK REQUIRED IMPORTED_TARGET GLOBAL gtk+-2.0)
pkg_check_modules(DEP_FFMPEG REQUIRED IMPORTED_TARGET GLOBAL libavformat libavcodec libavutil libswscale libswresample)
pkg_check_modules(DEP_PNG REQUIRED IMPORTED_TARGET GLOBAL libpng)
pkg_check_modules(DEP_OPENCC REQUIRED IMPORTED_TARGET GLOBAL opencc)
pkg_check_modules(DEP_PUGIXML REQUIRED IMPORTED_TARGET GLOBAL pugixml)

# The LZMA SDK: Debian's lzma-dev installs its C sources; they are compiled from
# there into the build, never copied into the repository.
set(LZMA_SDK_DIR /usr/include/lzma)
if(NOT EXISTS ${LZMA_SDK_DIR}/LzmaEnc.c)
  message(FATAL_ERROR "The LZMA SDK sources are missing (package lzma-dev)")
endif()
add_library(lzma_sdk STATIC ${LZMA_SDK_DIR}/LzFind.c ${LZMA_SDK_DIR}/LzmaDec.c ${LZMA_SDK_DIR}/LzmaEnc.c)
target_include_directories(lzma_sdk SYSTEM PUBLIC ${LZMA_SDK_DIR})
target_compile_definitions(lzma_sdk PUBLIC _7ZIP_ST)
set_target_properties(lzma_sdk PROPERTIES POSITION_INDEPENDENT_CODE ON)
