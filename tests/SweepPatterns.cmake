# Fails when one of a test executable's sweep patterns (PATTERNS, joined by ':') names none of
# its tests (TESTS, the executable).
string(REPLACE ":" ";" patterns "${PATTERNS}")
foreach(pattern IN LISTS patterns)
  execute_process(COMMAND "${TESTS}" --gtest_list_tests "--gtest_filter=${pattern}"
                  OUTPUT_VARIABLE listed RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT listed MATCHES "\n  [^ ]")
    message(FATAL_ERROR "The sweep pattern ${pattern} names no test of ${TESTS}")
  endif()
endforeach()
