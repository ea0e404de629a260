# Helpers that keep every folder's CMakeLists short: a library per source folder,
# one test executable per test folder, one executable per benchmark and fuzz file.

# bm_library(name [WIDGETS] LINKS ...): a library of every .cpp in the calling folder.
function(bm_library name)
  cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(${name} STATIC ${sources} ${headers})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LINKS})
endfunction()

# bm_test_dir(name [GUI] LINKS ...): one test executable of every *_test.cpp in the calling folder.
function(bm_test_dir name)
  cmake_parse_arguments(ARG "GUI" "" "LINKS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  if(ARG_GUI)
    target_link_libraries(${name} PRIVATE bm_test_main_gui ${ARG_LINKS})
  else()
    target_link_libraries(${name} PRIVATE bm_test_main ${ARG_LINKS})
  endif()
  target_compile_definitions(${name} PRIVATE BM_SOURCE_DIR="${CMAKE_SOURCE_DIR}" BM_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data")
  # Widget tests too are checked for leaks: Qt's offscreen platform leaves none behind.
  bm_discover_tests(${name} QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1
                    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1)
endfunction()

# bm_discover_tests(target VAR=value...): each test of a GoogleTest executable as a ctest test, run with these
# environment variables and labelled with the target. gtest_discover_tests's PROPERTIES splits a list value
# (every variable after the first became a property name and never reached the test), so a script of ours
# that ctest reads after the discovered tests sets the environment.
function(bm_discover_tests target)
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 TEST_LIST ${target}_TESTS)
  set(script "${CMAKE_CURRENT_BINARY_DIR}/${target}_environment.cmake")
  file(WRITE "${script}"
    "if(${target}_TESTS)\n"
    "  set_tests_properties(\${${target}_TESTS} PROPERTIES ENVIRONMENT \"${ARGN}\" LABELS ${target})\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
endfunction()

function(bm_benchmark file)
  cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
  get_filename_component(stem ${file} NAME_WE)
  add_executable(bench_${stem} ${file})
  target_include_directories(bench_${stem} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(bench_${stem} PRIVATE benchmark::benchmark ${ARG_LINKS})
endfunction()

function(bm_fuzz_target file)
  cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
  get_filename_component(stem ${file} NAME_WE)
  add_executable(fuzz_${stem} ${file})
  target_include_directories(fuzz_${stem} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(fuzz_${stem} PRIVATE ${ARG_LINKS})
  target_link_options(fuzz_${stem} PRIVATE -fsanitize=fuzzer)
  target_compile_options(fuzz_${stem} PRIVATE -fsanitize=fuzzer)
endfunction()

# Non-visual libraries register themselves here so benchmarks and fuzz targets can link them all.
function(bm_register_nongui name)
  set_property(GLOBAL APPEND PROPERTY BM_NONGUI_LIBS ${name})
endfunction()
