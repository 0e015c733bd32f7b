# Run by CTest (see TestSuites.cmake): writes the add_test calls of a test
# program's suites, one test per suite.

# The suites that take longest, with their seconds in a full run on a busy
# 8-core machine. CTest starts the costliest tests first, but on a first run
# (a fresh build, which has no timing data yet) it knows only these costs; the
# others start in the order the programs were added, and a long suite among
# the last would run on alone at the end. A case named here (Suite.Case=N)
# has its own cost where its suite runs one test per case (below).
set(_dvx_suite_costs
  XlsWorkbookFixtures=37 TetheringAttack=21 PythonPeer=16 XlsxSheetParts=15 InteropFiles=13
  XlsxComments=13 XlsxChartWriterTest=12 XlsxConditionalFormats=11 FtpWindow=10 LanPairingCode=10
  DatabaseServers=14 EveryKind/DataFileSizes=30 EveryDocument/SavedDocumentsReadBack=15 OperatorArrayCases=40
  Sizes/OneFieldGroupsCopy=15)

# Cases that keep several cores busy by themselves, with the cores they use:
# CTest counts them as that many of its jobs, so that the tests it runs beside
# them do not starve them (the burst of fakes at both ends runs the code
# stretch on two threads of each of its two managers for 2 x 1,024 pairings).
set(_dvx_case_processors
  TetheringAttack.ABurstOfFakeAnswersAtBothEndsLeavesTheRealPairLinked=4)

# Suites whose cases take minutes together run one test per case, which CTest
# spreads over its jobs like any other tests: in one process they held the end
# of a run for minutes while the other jobs had nothing left to do. The cases
# are listed from the program as built, so a case added to one of these
# suites gets a test of its own too; `ctest -R Suite` still selects them all.
set(_dvx_suites_by_case
  TetheringAttack FiveStarts/TetheringAttackBurst InteropFiles XlsWorkbookFixtures XlsxComments XlsxSheetParts
  Shipped/DarkStyle EveryDocument/SavedDocumentsReadBack EveryKind/DataFileSizes Sizes/OneFieldGroupsCopy)

# A suite's test is named after the suite (a case's after the suite and the
# case); where another program has a suite of the same name, the second gets
# its program's name in brackets.
macro(dvx_suite_test suite case program filter workdir disabled)
  set(_dvx_name "${suite}")
  if(NOT "${case}" STREQUAL "")
    set(_dvx_name "${suite}.${case}")
  endif()
  list(FIND _dvx_suite_names "${_dvx_name}" _dvx_taken)
  if(_dvx_taken GREATER -1)
    get_filename_component(_dvx_program_name "${program}" NAME)
    set(_dvx_name "${_dvx_name} (${_dvx_program_name})")
  endif()
  list(APPEND _dvx_suite_names "${_dvx_name}")
  add_test("${_dvx_name}" "${program}" "--gtest_filter=${filter}")
  # The test programs exit with 77 when every case they ran skipped.
  set_tests_properties("${_dvx_name}" PROPERTIES
    WORKING_DIRECTORY "${workdir}"
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    SKIP_RETURN_CODE 77
    DISABLED ${disabled})
  foreach(_dvx_cost IN LISTS _dvx_suite_costs)
    if(_dvx_cost MATCHES "^${suite}=([0-9]+)$" OR _dvx_cost MATCHES "^${suite}\\.${case}=([0-9]+)$")
      set_tests_properties("${_dvx_name}" PROPERTIES COST ${CMAKE_MATCH_1})
    endif()
  endforeach()
  foreach(_dvx_cores IN LISTS _dvx_case_processors)
    if(_dvx_cores MATCHES "^${suite}\\.${case}=([0-9]+)$")
      set_tests_properties("${_dvx_name}" PROPERTIES PROCESSORS ${CMAKE_MATCH_1})
    endif()
  endforeach()
endmacro()

function(dvx_list_test_suites program exclude list_file workdir)
  set(args --gtest_list_tests)
  if(exclude)
    list(APPEND args "--gtest_filter=*${exclude}")
  endif()
  execute_process(COMMAND "${program}" ${args}
    WORKING_DIRECTORY "${workdir}"
    TIMEOUT 60
    OUTPUT_VARIABLE output
    ERROR_VARIABLE errors
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "Listing the tests of ${program} failed (${result}):\n${output}\n${errors}")
  endif()
  # Only names matter here: semicolons in parameter comments would split lines.
  string(REPLACE ";" "," output "${output}")
  string(REPLACE "\n" ";" lines "${output}")
  set(suites)
  set(suite)
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #][^ ]*)\\.")
      set(suite "${CMAKE_MATCH_1}")
      list(APPEND suites "${suite}")
      set(enabled_${suite} 0)
      set(cases_${suite})
    elseif(suite AND line MATCHES "^  ([^ ]+)")
      set(case "${CMAKE_MATCH_1}")
      # A case runs unless it, or its suite, is disabled.
      if(NOT case MATCHES "^DISABLED_" AND NOT suite MATCHES "(^|/)DISABLED_")
        math(EXPR enabled_${suite} "${enabled_${suite}} + 1")
        list(APPEND cases_${suite} "${case}")
      endif()
    endif()
  endforeach()
  set(content "")
  foreach(suite IN LISTS suites)
    set(disabled FALSE)
    if(enabled_${suite} EQUAL 0)
      set(disabled TRUE)
    endif()
    # (CTest reads this without the policies of a project: no IN_LIST.)
    list(FIND _dvx_suites_by_case "${suite}" by_case)
    if(by_case GREATER -1 AND NOT disabled)
      foreach(case IN LISTS cases_${suite})
        string(APPEND content
          "dvx_suite_test([==[${suite}]==] [==[${case}]==] [==[${program}]==] [==[${suite}.${case}${exclude}]==] "
          "[==[${workdir}]==] FALSE)\n")
      endforeach()
    else()
      string(APPEND content
        "dvx_suite_test([==[${suite}]==] \"\" [==[${program}]==] [==[${suite}.*${exclude}]==] "
        "[==[${workdir}]==] ${disabled})\n")
    endif()
  endforeach()
  file(WRITE "${list_file}" "include([==[${CMAKE_CURRENT_FUNCTION_LIST_FILE}]==])\n${content}")
endfunction()
