# Fails when a GoogleTest filter given in tests/window/CMakeLists.txt matches
# no test of its program: a renamed test would otherwise drop out of the runs
# on other desktops and under Wine without a word.
# usage: cmake -DPROGRAM=FILE -DFILTER=PATTERN[:PATTERN...] -P check_filters.cmake
string(REPLACE ":" ";" patterns "${FILTER}")
get_filename_component(program_name "${PROGRAM}" NAME)
foreach(pattern IN LISTS patterns)
  execute_process(COMMAND "${PROGRAM}" --gtest_list_tests "--gtest_filter=${pattern}"
    OUTPUT_VARIABLE listed RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${program_name} --gtest_list_tests failed (${status})")
  endif()
  # Each test is listed on a line of its own, indented by two spaces.
  if(listed MATCHES "\n  [^ \n]")
    message(STATUS "${pattern}: matches tests of ${program_name}")
  else()
    message(SEND_ERROR "the filter ${pattern} matches no test of ${program_name}; "
      "it is given in tests/window/CMakeLists.txt")
  endif()
endforeach()
