# cmake -DBUILDER=... -DSOURCES=... -DOUTPUT=... [-DSETUP=scripts/setup] -P build_demo_folder.cmake
cmake_minimum_required(VERSION 3.25)
# Builds the demo data folder afresh for a test run (tests/CMakeLists.txt):
# the old folder goes first, so that a failed build leaves none behind.
#
# With SETUP, the builder runs with only the programs of the game's packages on
# its PATH (the list game_packages of scripts/setup, which scripts/play installs
# on a fresh machine): a program the builder starts that only the test packages
# bring fails the test run here, as it would fail a player's first
# scripts/play.
file(REMOVE_RECURSE "${OUTPUT}")

set(command "${BUILDER}" "${SOURCES}" "${OUTPUT}")
if(SETUP)
  find_program(DPKG_QUERY dpkg-query)
  if(NOT DPKG_QUERY)
    message(FATAL_ERROR "dpkg-query is needed to find the programs of the game's packages")
  endif()
  file(READ "${SETUP}" setup)
  if(NOT setup MATCHES "game_packages=\\(([^)]*)\\)")
    message(FATAL_ERROR "${SETUP} holds no list game_packages=( ... )")
  endif()
  string(REGEX REPLACE "[ \t\r\n]+" ";" packages "${CMAKE_MATCH_1}")
  list(REMOVE_ITEM packages "")

  set(programs "${OUTPUT}.programs")
  file(REMOVE_RECURSE "${programs}")
  file(MAKE_DIRECTORY "${programs}")
  foreach(package ${packages})
    execute_process(COMMAND "${DPKG_QUERY}" -L "${package}" OUTPUT_VARIABLE files RESULT_VARIABLE listed
                    ERROR_QUIET)
    if(NOT listed EQUAL 0)
      message(FATAL_ERROR "the game's package ${package} is not installed (scripts/setup installs it)")
    endif()
    string(REPLACE "\n" ";" paths "${files}")
    foreach(path ${paths})
      if(NOT path MATCHES "^(/usr)?/s?bin/[^/]+$" OR IS_DIRECTORY "${path}")
        continue()
      endif()
      get_filename_component(name "${path}" NAME)
      if(EXISTS "${path}" AND NOT EXISTS "${programs}/${name}")
        file(CREATE_LINK "${path}" "${programs}/${name}" SYMBOLIC)
      endif()
    endforeach()
  endforeach()
  set(command "${CMAKE_COMMAND}" -E env "PATH=${programs}" ${command})
endif()

execute_process(COMMAND ${command} RESULT_VARIABLE result)
if(programs)
  file(REMOVE_RECURSE "${programs}")
endif()
if(NOT result EQUAL 0)
  file(REMOVE_RECURSE "${OUTPUT}")
  if(SETUP)
    message(FATAL_ERROR "the demo builder failed (${result}) with only the programs of the game's packages "
                        "(game_packages in ${SETUP}) on its PATH")
  endif()
  message(FATAL_ERROR "the demo builder failed (${result})")
endif()
