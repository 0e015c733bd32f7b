# CTest runs each GoogleTest suite of a test program as one test: one process
# per suite rather than one per case. Starting a test program (loading it,
# starting the engine) costs more than most cases take, so this saves a
# quarter of the test run's CPU time. `ctest -R` still selects by suite name;
# a single case runs with the program's own --gtest_filter.
#
# The suites are listed when CTest starts, from the program as built: the
# list is made again whenever the program, or the script that makes it, is
# newer than it.
set(DVX_TEST_SUITES_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/TestSuitesDiscover.cmake")

# dvx_add_test_suites(target [EXCLUDE <gtest negative filter>])
# EXCLUDE ("-Suite.Case*:...") leaves cases out of every suite's run and out
# of the list; the caller registers those itself.
function(dvx_add_test_suites target)
  cmake_parse_arguments(ARG "" "EXCLUDE" "" ${ARGN})
  set(list_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake")
  file(GENERATE OUTPUT "${include_file}" CONTENT
"set(_dvx_program [==[$<TARGET_FILE:${target}>]==])
if(EXISTS \"\${_dvx_program}\")
  if(NOT EXISTS [==[${list_file}]==] OR
     NOT [==[${list_file}]==] IS_NEWER_THAN \"\${_dvx_program}\" OR
     NOT [==[${list_file}]==] IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\" OR
     NOT [==[${list_file}]==] IS_NEWER_THAN [==[${DVX_TEST_SUITES_SCRIPT}]==])
    include([==[${DVX_TEST_SUITES_SCRIPT}]==])
    dvx_list_test_suites(\"\${_dvx_program}\" [==[${ARG_EXCLUDE}]==] [==[${list_file}]==]
      [==[${CMAKE_CURRENT_BINARY_DIR}]==])
  endif()
  include([==[${list_file}]==])
else()
  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
