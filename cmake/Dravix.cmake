# One static library per subsystem; every .cpp below its folders belongs to it.
# A library whose folders hold no source yet is an interface library, so
# others can already name it.
function(dvx_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;DEPS;PRIVATE_DEPS" ${ARGN})
  set(sources)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp")
    list(APPEND sources ${found})
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    dvx_unity(${name})
    target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${PROJECT_SOURCE_DIR}/src")
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# One GoogleTest binary per library, built from every .cpp below the test folder.
# TEST_FILTER leaves out of the discovered tests those that need another setting
# (a gtest filter such as "-Suite.Name*"); the suite registers those itself.
# A test program's own code is checks around calls into the libraries, which
# keep the build type's optimisation; -Og compiles it in about 0.8 of the
# time -O1 takes (and -O1 in 0.8 of -O2's), with no warning lost.
function(dvx_test_code_optimization target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:Release>:-Og>)
endfunction()

function(dvx_test_suite name dir)
  cmake_parse_arguments(ARG "" "TEST_FILTER" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp")
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  dvx_unity(${name})
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/src" "${PROJECT_SOURCE_DIR}/tests")
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} dvx_test_main)
  target_compile_definitions(${name} PRIVATE
    DVX_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
    DVX_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    DVX_TEST_PYTHON="$<TARGET_FILE:dvx_python>")
  # Needed to run the tests, not to compile them: the link waits for it.
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS $<TARGET_FILE:dvx_python>)
  dvx_test_code_optimization(${name})
  set(exclude)
  if(ARG_TEST_FILTER)
    set(exclude EXCLUDE "${ARG_TEST_FILTER}")
  endif()
  dvx_add_test_suites(${name} ${exclude})
endfunction()
