# The fuzz build (-DMIREL_FUZZ=ON, made by scripts/fuzz): the whole engine
# compiled by clang with libFuzzer's coverage, AddressSanitizer and
# UndefinedBehaviorSanitizer.
#
# The game's literals are GBK bytes (g++ -fexec-charset=GBK), and clang stores
# literals only as UTF-8.  So every C++ compile of this build goes through the
# launcher fuzz/gbk_compile.py: it preprocesses the source, rewrites the
# non-ASCII characters of the narrow literals as escapes of their GBK bytes
# (converted by the C library's iconv, the converter g++ uses) and compiles
# that.  The fuzz programs therefore hold the same bytes as the game;
# fuzz_charset_check, run by scripts/fuzz, pins a few of them.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang" OR NOT CMAKE_C_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "The fuzz build needs clang (CC=clang-14 CXX=clang++-14); scripts/fuzz sets it up")
endif()
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(CMAKE_CXX_COMPILER_LAUNCHER ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/gbk_compile.py)

add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                    -fno-sanitize-recover=undefined)
add_link_options(-fsanitize=address,undefined)
# Preprocessed sources lose the marks of macro expansions: warnings that clang
# keeps quiet inside macros would come up in every library header.
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-parentheses-equality>)
set(MIREL_TESTS OFF CACHE BOOL "" FORCE)
set(MIREL_BENCH OFF CACHE BOOL "" FORCE)
