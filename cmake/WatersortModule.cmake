# One static library per module under src/<name>/; every .cpp below it is compiled.
# Public headers are included as "<name>/header.h"; private headers live in
# src/<name>/detail/ and are included only by the module's own sources.
set(WATERSORT_WARNINGS -Wall -Wextra -Wpedantic)
option(WATERSORT_UNITY_TESTS "Compile each test suite's files in batches (unity build)" ON)
set(WATERSORT_UNITY_TESTS_BATCH 8 CACHE STRING "Test files per unity batch (0: one unit a suite)")
# A suite's own files compile at -O0 in every build type: their compile time
# is code generation, which -O0 cuts by about 40 % (a third under the
# sanitizers), while the suites' running time is spent in the libraries,
# which keep the build type's level. The sanitizers check the same at -O0.
# Suites whose own files do heavy work keep the build type's level.
option(WATERSORT_TESTS_O0 "Test suites' own files at -O0" ON)
set(WATERSORT_TESTS_OPTIMISED test_solver test_level test_tools test_layers CACHE STRING
    "Suites whose own files do heavy work (searches, pack checks, the include scan): not at -O0")
# The browser build is left as it was: its own file set has not been checked for clashes.
if(EMSCRIPTEN)
  set(unity_default OFF)
else()
  set(unity_default ON)
endif()
option(WATERSORT_UNITY_SOURCES "Compile each module's and executable's files in batches (unity build)" ${unity_default})
set(WATERSORT_UNITY_SOURCES_BATCH 8 CACHE STRING "Source files per unity batch (0: one unit a target)")

# Batches a library's or executable's sources. A file that cannot share a unit
# (file-scope names another file of its module also has) sets
# SKIP_UNITY_BUILD_INCLUSION in its folder's CMakeLists.txt.
function(watersort_unity_sources target)
  if(WATERSORT_UNITY_SOURCES)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON
      UNITY_BUILD_BATCH_SIZE ${WATERSORT_UNITY_SOURCES_BATCH})
  endif()
endfunction()

function(watersort_module name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/src/${name}/*.cpp")
  # Files named *_web.cpp are the browser's side of a seam; the desktop build
  # leaves them out, the web build leaves out what the browser cannot run.
  if(EMSCRIPTEN)
    list(FILTER sources EXCLUDE REGEX "${WATERSORT_WEB_EXCLUDE}")
  else()
    list(FILTER sources EXCLUDE REGEX "_web\\.cpp$")
  endif()
  set(target watersort_${name})
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC "${CMAKE_SOURCE_DIR}/src")
    target_compile_options(${target} PRIVATE ${WATERSORT_WARNINGS})
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
    watersort_unity_sources(${target})
    target_compile_definitions(${target} PUBLIC
      WATERSORT_ASSETS_DIR="${WATERSORT_ASSETS_DIR}"
      WATERSORT_VERSION="${PROJECT_VERSION}")
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE "${CMAKE_SOURCE_DIR}/src")
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
  add_library(watersort::${name} ALIAS ${target})
endfunction()

# One GoogleTest executable per module, from tests/<name>/*.cpp, with the
# shared fixtures of tests/support. BARE suites (modules below the engine and
# the store) link only the plain file helpers, so they build without them.
function(watersort_test name)
  cmake_parse_arguments(ARG "BARE" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/${name}/*.cpp")
  if(NOT sources)
    return()
  endif()
  set(target test_${name})
  add_executable(${target} ${sources})
  target_compile_options(${target} PRIVATE ${WATERSORT_WARNINGS})
  if(WATERSORT_TESTS_O0 AND NOT target IN_LIST WATERSORT_TESTS_OPTIMISED)
    target_compile_options(${target} PRIVATE -O0)
  endif()
  if(ARG_BARE)
    set(support watersort_test_files)
  else()
    set(support watersort_test_support)
  endif()
  target_link_libraries(${target} PRIVATE ${support} ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${target} PRIVATE
    WATERSORT_TEST_DATA="${CMAKE_SOURCE_DIR}/tests"
    WATERSORT_BINARY_DIR="${CMAKE_BINARY_DIR}")
  # A test suite compiles its files eight to a unit: they share the heavy
  # headers (GoogleTest, JSON, the engine), so this more than halves the
  # suites' compile time. Names at file scope must be unique within a suite
  # (shared helpers belong in tests/support or a suite's fixture header).
  if(WATERSORT_UNITY_TESTS)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON
      UNITY_BUILD_BATCH_SIZE ${WATERSORT_UNITY_TESTS_BATCH})
    # GCC takes the batched files for headers and warns of fixtures in an
    # anonymous namespace used by a test outside it, which is fine in a .cpp.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()

# A benchmark executable bench/bench_<name>.cpp (Google Benchmark or a plain main).
function(watersort_bench name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  add_executable(bench_${name} "${CMAKE_SOURCE_DIR}/bench/bench_${name}.cpp")
  target_compile_options(bench_${name} PRIVATE ${WATERSORT_WARNINGS})
  target_link_libraries(bench_${name} PRIVATE ${ARG_DEPS})
  set_target_properties(bench_${name} PROPERTIES EXCLUDE_FROM_ALL ON)
  add_dependencies(benchmarks bench_${name})
endfunction()
