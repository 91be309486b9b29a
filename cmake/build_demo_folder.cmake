# cmake -DBUILDER=... -DSOURCES=... -DOUTPUT=... -P build_demo_folder.cmake
# Builds the demo data folder afresh for a test run (tests/CMakeLists.txt):
# the old folder goes first, so that a failed build leaves none behind.
file(REMOVE_RECURSE "${OUTPUT}")
execute_process(COMMAND "${BUILDER}" "${SOURCES}" "${OUTPUT}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE_RECURSE "${OUTPUT}")
  message(FATAL_ERROR "the demo builder failed (${result})")
endif()
