# Adds one CTest test per GoogleTest suite of a display program, each run by the launcher (with
# with-display.sh) with the suite's filter. The suites are listed, on a display, when the program
# is newer than the list. CTest includes this with program, launcher, properties and suites_file
# set (tonvik_discover_display_tests in tests/CMakeLists.txt).
get_filename_component(program_name "${program}" NAME)
if(NOT EXISTS "${program}")
  add_test(${program_name}_NOT_BUILT ${program_name}_NOT_BUILT)
  return()
endif()
if(NOT EXISTS "${suites_file}" OR NOT "${suites_file}" IS_NEWER_THAN "${program}")
  execute_process(COMMAND ${launcher} "${program}" --gtest_list_tests
                  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status
                  TIMEOUT 120)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${program_name} could not list its tests (${status}):\n${listing}${errors}")
  endif()
  # A suite's line starts in the first column and ends its name with a dot; its cases are
  # indented.
  string(REGEX MATCHALL "(^|\n)[A-Za-z_][A-Za-z0-9_/]*\\." heads "${listing}")
  set(suites)
  foreach(head IN LISTS heads)
    string(STRIP "${head}" head)
    string(REGEX REPLACE "\\.$" "" suite "${head}")
    list(APPEND suites "${suite}")
  endforeach()
  if(NOT suites)
    message(FATAL_ERROR "${program_name} lists no suite:\n${listing}")
  endif()
  file(WRITE "${suites_file}" "set(suites [==[${suites}]==])\n")
endif()
include("${suites_file}")
foreach(suite IN LISTS suites)
  add_test(${suite} ${launcher} "${program}" --gtest_filter=${suite}.*)
  set_tests_properties(${suite} PROPERTIES ${properties})
endforeach()
