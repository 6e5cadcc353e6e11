# Checked builds (see docs/architecture.md, "Checks").
#   WATERSORT_SANITIZE  every target with AddressSanitizer and UndefinedBehaviorSanitizer;
#                       the first report ends the program (no recovery).
#   WATERSORT_FUZZ      the libFuzzer targets of fuzz/ (clang only); implies the above.
option(WATERSORT_SANITIZE "Build with ASan and UBSan" OFF)
option(WATERSORT_FUZZ "Build the libFuzzer targets (clang)" OFF)

if(WATERSORT_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "WATERSORT_FUZZ needs clang (libFuzzer); configure with CXX=clang++")
  endif()
  set(WATERSORT_SANITIZE ON)
endif()

if(WATERSORT_SANITIZE)
  # A build type of its own: light optimisation keeps the suite quick, line
  # tables keep the reports readable, asserts stay on.
  set(lines -g1)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    set(lines -gline-tables-only)
  endif()
  string(JOIN " " CMAKE_CXX_FLAGS_SANITIZE -O1 ${lines} -fno-omit-frame-pointer)
  set(sanitizers -fsanitize=address,undefined -fno-sanitize-recover=all)
  add_compile_options(${sanitizers})
  add_link_options(${sanitizers})
  if(WATERSORT_FUZZ)
    # Coverage for the fuzzer in every library; only fuzz targets link libFuzzer's main.
    add_compile_options(-fsanitize=fuzzer-no-link)
  endif()
  # The runtime options and the leak suppressions are compiled into every
  # executable, so a test, a program a test starts and a fuzz target all run
  # with them without any environment.
  file(READ "${CMAKE_SOURCE_DIR}/cmake/lsan.supp" WATERSORT_LSAN_SUPPRESSIONS)
  set(WATERSORT_UBSAN_SUPPRESSIONS "${CMAKE_SOURCE_DIR}/cmake/ubsan.supp")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/cmake/lsan.supp")
  configure_file("${CMAKE_SOURCE_DIR}/cmake/sanitizer_defaults.cpp.in"
                 "${CMAKE_BINARY_DIR}/sanitizer_defaults.cpp" @ONLY)
  add_library(watersort_sanitizer_defaults OBJECT "${CMAKE_BINARY_DIR}/sanitizer_defaults.cpp")
endif()

# The programs and the test suites need no fuzzer coverage of their own files
# (the libraries they link keep theirs).
function(watersort_sanitize_lean target)
  get_target_property(options ${target} COMPILE_OPTIONS)
  if(options)
    list(REMOVE_ITEM options -fsanitize=fuzzer-no-link)
    set_target_properties(${target} PROPERTIES COMPILE_OPTIONS "${options}")
  endif()
endfunction()

# Links the runtime defaults into every executable defined under the given folders.
function(watersort_sanitize_executables)
  if(NOT WATERSORT_SANITIZE)
    return()
  endif()
  foreach(dir ${ARGN})
    get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t ${targets})
      get_target_property(type ${t} TYPE)
      if(type STREQUAL "EXECUTABLE")
        target_link_libraries(${t} PRIVATE watersort_sanitizer_defaults)
        if(NOT dir STREQUAL "fuzz")
          watersort_sanitize_lean(${t})
        endif()
      endif()
    endforeach()
  endforeach()
endfunction()
