# Helpers that keep every folder's CMakeLists short: a library per source folder,
# one test executable per test folder, one executable per benchmark and fuzz file.

# Sources share their headers' parse in batches; the CI build uses it, which is why every file keeps its
# file-local names apart from those of the other files of its folder (a test file in a namespace of its own).
option(BM_UNITY "Build libraries and test executables in batches of sources" OFF)
set(BM_UNITY_BATCH 6 CACHE STRING "Sources per batch")

# bm_library(name [WIDGETS] LINKS ...): a library of every .cpp in the calling folder.
function(bm_library name)
  cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(${name} STATIC ${sources} ${headers})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LINKS})
  bm_unity(${name})
endfunction()

# In the CI build a target's sources share their headers' parse in batches. A type of a file's anonymous
# namespace used by a class of that file is fine alone; in a batch g++ takes it for a header's.
function(bm_unity name)
  if(BM_UNITY)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${BM_UNITY_BATCH})
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
endfunction()

# The faces widget tests run with (tests/support/font_faces.h): the DejaVu faces of scripts/setup, whatever
# else the machine has. The executable of a folder marked FACES runs once more, whole, as the test
# "otherfaces.NAME", under the faces of fonts-urw-base35: its tests must hold under any face.
set(BM_TEST_FACES "BM_TEST_MONO_FACE=DejaVu Sans Mono" "BM_TEST_SANS_FACE=DejaVu Sans")
set(BM_OTHER_FACES "BM_TEST_MONO_FACE=Nimbus Mono PS" "BM_TEST_SANS_FACE=Nimbus Sans")

# bm_test_dir(name [GUI [FACES] [OUTSIDE_INPUT]] LINKS ...): one test executable of every *_test.cpp in the
# calling folder. Without BM_ALL_TESTS a widget folder is built and run only when marked OUTSIDE_INPUT.
function(bm_test_dir name)
  cmake_parse_arguments(ARG "GUI;FACES;OUTSIDE_INPUT" "" "LINKS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(run ON)
  if(ARG_GUI AND NOT ARG_OUTSIDE_INPUT AND NOT BM_ALL_TESTS)
    set(run OFF)
  endif()
  if(run)
    add_executable(${name} ${sources})
  else()
    # Still a target, so the folder's own lines after this one hold; it is neither built nor run.
    add_executable(${name} EXCLUDE_FROM_ALL ${sources})
  endif()
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  if(ARG_GUI)
    target_link_libraries(${name} PRIVATE bm_test_main_gui ${ARG_LINKS})
  else()
    target_link_libraries(${name} PRIVATE bm_test_main ${ARG_LINKS})
  endif()
  target_compile_definitions(${name} PRIVATE BM_SOURCE_DIR="${CMAKE_SOURCE_DIR}" BM_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data")
  bm_unity(${name})
  if(NOT run)
    return()
  endif()
  # Widget tests too are checked for leaks: Qt's offscreen platform leaves none behind.
  set(environment QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1
                  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1)
  if(ARG_GUI)
    bm_discover_tests(${name} ${environment} ${BM_TEST_FACES})
  else()
    bm_discover_tests(${name} ${environment})
  endif()
  if(ARG_FACES AND BM_ALL_TESTS)
    add_test(NAME otherfaces.${name} COMMAND ${name} --gtest_brief=1)
    set_tests_properties(otherfaces.${name} PROPERTIES ENVIRONMENT "${environment};${BM_OTHER_FACES}"
                         LABELS "${name};otherfaces" COST 1000) # one long test: started first
  endif()
endfunction()

# bm_discover_tests(target VAR=value...): each test of a GoogleTest executable as a ctest test, run with these
# environment variables and labelled with the target. gtest_discover_tests's PROPERTIES splits a list value
# (every variable after the first became a property name and never reached the test), so a script of ours
# that ctest reads after the discovered tests sets the environment.
# bm_discover_tests(target [SERIAL] environment...): SERIAL runs each test with no other test beside it.
function(bm_discover_tests target)
  cmake_parse_arguments(ARG "SERIAL" "" "" ${ARGN})
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 TEST_LIST ${target}_TESTS)
  set(serial "")
  if(ARG_SERIAL)
    set(serial " RUN_SERIAL TRUE")
  endif()
  set(script "${CMAKE_CURRENT_BINARY_DIR}/${target}_environment.cmake")
  file(WRITE "${script}"
    "if(${target}_TESTS)\n"
    "  set_tests_properties(\${${target}_TESTS} PROPERTIES ENVIRONMENT \"${ARG_UNPARSED_ARGUMENTS}\" LABELS ${target}${serial})\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
endfunction()

function(bm_benchmark file)
  cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
  get_filename_component(stem ${file} NAME_WE)
  add_executable(bench_${stem} ${file})
  target_include_directories(bench_${stem} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(bench_${stem} PRIVATE benchmark::benchmark ${ARG_LINKS})
  # Benchmarks of the editor read the schemes beside the binary: built alone, they would measure nothing.
  add_dependencies(bench_${stem} bm_library_folder)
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
