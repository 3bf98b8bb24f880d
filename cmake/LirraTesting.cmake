# Test and benchmark helpers shared by every module.
#
# lirra_test(NAME <target> SOURCES <files...> LIBS <libs...> [TIMEOUT <seconds>])
#   A GoogleTest executable. Natively each test case becomes its own CTest test (discovered from
#   the binary). In the Windows cross build the whole executable is one CTest test, run under
#   Wine: starting a Wine process per test case would cost a second each. TIMEOUT replaces the
#   default limit (300 s a case, 600 s an executable under Wine) for a suite whose LIRRA_LONG=1
#   run takes longer.
#
# lirra_bench(NAME <target> SOURCES <files...> LIBS <libs...>)
#   A Google Benchmark executable, built natively when the library is present. `./dev bench` runs
#   every target registered here; benchmarks never run as tests.
#
# lirra_fuzz_target(NAME <target> SOURCES <files...> LIBS <libs...>)
#   A libFuzzer target, in the fuzz preset only (LIRRA_FUZZ=ON), beside the code it fuzzes; its
#   seeds are corpus/<target>/ in the same folder. It joins `fuzz_targets`, and the build writes
#   every target's binary and seed folder to fuzz_targets.txt, which `./dev fuzz` runs.

include(GoogleTest)

if(CMAKE_CROSSCOMPILING)
  # Debian ships the GoogleTest sources; build them with the cross compiler.
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/_googletest EXCLUDE_FROM_ALL SYSTEM)
else()
  find_package(GTest REQUIRED)
  find_package(benchmark QUIET)
endif()

set_property(GLOBAL PROPERTY LIRRA_BENCHMARKS "")
set_property(GLOBAL PROPERTY LIRRA_FUZZ_TARGETS "")

function(lirra_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main lirra_warnings)
  if(CMAKE_CROSSCOMPILING)
    if(NOT T_TIMEOUT)
      set(T_TIMEOUT 600)
    endif()
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT})
  else()
    if(NOT T_TIMEOUT)
      set(T_TIMEOUT 300)
    endif()
    gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${T_TIMEOUT})
  endif()
endfunction()

function(lirra_bench)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(CMAKE_CROSSCOMPILING OR NOT benchmark_FOUND)
    return()
  endif()
  add_executable(${B_NAME} ${B_SOURCES})
  target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} benchmark::benchmark lirra_warnings)
  set_property(GLOBAL APPEND PROPERTY LIRRA_BENCHMARKS ${B_NAME})
endfunction()

function(lirra_fuzz_target)
  cmake_parse_arguments(F "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(NOT LIRRA_FUZZ)
    return()
  endif()
  add_executable(${F_NAME} ${F_SOURCES})
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS} lirra_warnings)
  target_compile_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  add_dependencies(fuzz_targets ${F_NAME})
  set_property(GLOBAL APPEND PROPERTY LIRRA_FUZZ_TARGETS "${F_NAME} $<TARGET_FILE:${F_NAME}> ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${F_NAME}")
endfunction()
