# What makes the sanitizer build of the test command (scripts/test) quicker
# without changing what it builds or runs.
#
# The linker: lld links the large sanitizer programs in about half the CPU time
# of the default linker (Debian package lld, scripts/setup --tests); without it
# the default linker links them all the same.
if((MIREL_SANITIZE OR MIREL_TSAN) AND NOT MIREL_FUZZ)
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=lld MIREL_HAVE_LLD)
  if(MIREL_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

# Unity builds for the test build (scripts/test turns MIREL_UNITY_BUILD on).
# Under the sanitizers most of a test file's compile time goes into the
# GoogleTest and GoogleMock headers and the standard library; compiled in
# batches of a few files each, a program parses them once per batch.  Plain
# builds keep one object per file, so that a change recompiles one file and a
# missing include still shows.
#
# Files compiled together share their anonymous namespaces: helpers of the same
# name in two files of one program must be renamed or shared through a header.
# A file with source-level compile definitions (the fuzz entries renamed for
# the test programs) is compiled on its own, as CMake does with such files.
option(MIREL_UNITY_BUILD "Compile the test programs in batches of files (unity builds)" OFF)
set(MIREL_UNITY_BATCH_SIZE 8 CACHE STRING "Files per batch of a unity build")

# mirel_compile_alone(<target>): each C++ file of the target compiled once more
# on its own, for its errors and warnings only (no code is made).  In a batch a
# file sees what the files before it included, so an include it lacks hides
# there; here it fails the build as it would fail the plain build.  The files
# are compiled with the target's own flags and its libraries' usage
# requirements, as the target <target>_alone, part of every build that batches.
#
# GoogleTest's header comes first in every file, precompiled once per target:
# parsing it was half of each file's time.  The check stays exact for what one
# test file takes from another; what it no longer sees is a file that uses a
# standard header GoogleTest includes before including GoogleTest itself.
function(mirel_compile_alone target)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  list(FILTER sources INCLUDE REGEX "\\.(cpp|cc|cxx)$")
  get_target_property(libraries ${target} LINK_LIBRARIES)
  set(alone ${target}_alone)
  add_library(${alone} OBJECT ${sources})
  set_target_properties(${alone} PROPERTIES
    UNITY_BUILD OFF
    CXX_COMPILER_LAUNCHER ${PROJECT_SOURCE_DIR}/cmake/compile_alone.sh)
  # Read when the build is written, so that what the target is given after
  # this call counts too.
  target_include_directories(${alone} PRIVATE $<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>)
  target_compile_definitions(${alone} PRIVATE $<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>)
  target_compile_options(${alone} PRIVATE $<TARGET_PROPERTY:${target},COMPILE_OPTIONS>)
  if(libraries)
    target_link_libraries(${alone} PRIVATE ${libraries})
  endif()
  target_precompile_headers(${alone} PRIVATE <gtest/gtest.h>)
endfunction()

# mirel_unity_build(<target>...): batches for these targets where unity builds are on.
function(mirel_unity_build)
  if(NOT MIREL_UNITY_BUILD)
    return()
  endif()
  foreach(target ${ARGN})
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${MIREL_UNITY_BATCH_SIZE})
    # A fixture class of an anonymous namespace is a test's base class: in a
    # batch its file is an included one, where GCC warns about that.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
    mirel_compile_alone(${target})
    # The batches use the same precompiled GoogleTest header: made with the
    # same flags, once for both.
    if(TARGET ${target}_alone)
      target_precompile_headers(${target} REUSE_FROM ${target}_alone)
    endif()
  endforeach()
endfunction()
