# plx_add_test(<name> SOURCES <files...> LIBS <targets...>)
# A GoogleTest suite run through CTest. Suites link gtest_main unless they bring their own main
# (then pass NO_MAIN).
function(plx_add_test name)
  cmake_parse_arguments(T "NO_MAIN" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock)
  if(NOT T_NO_MAIN)
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  else()
    target_link_libraries(${name} PRIVATE GTest::gtest)
  endif()
  # Real windows render without a display; screenshots go to one folder of the build.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
               ENVIRONMENT_MODIFICATION "PLX_ARTIFACTS=set:${PROJECT_BINARY_DIR}/artifacts")
endfunction()

# plx_add_benchmark(<name> [NO_MAIN] SOURCES <files...> LIBS <targets...>)
function(plx_add_benchmark name)
  if(NOT PLX_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(B "NO_MAIN" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark)
  if(NOT B_NO_MAIN)
    target_link_libraries(${name} PRIVATE benchmark::benchmark_main)
  endif()
endfunction()
