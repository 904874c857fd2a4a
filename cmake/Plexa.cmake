# plx_add_library(<plx_name> STATIC <sources...>)
# A library of the package: built as add_library does, reachable as Plexa::<name> (the target's
# name without its plx_ prefix) in the build tree and in the installed package, headers reached as
# <plexa/...> from the source tree and from the install prefix, C++20 passed on to whoever links it.
function(plx_add_library target)
  add_library(${target} ${ARGN})
  string(REGEX REPLACE "^plx_" "" name ${target})
  add_library(Plexa::${name} ALIAS ${target})
  set_target_properties(${target} PROPERTIES EXPORT_NAME ${name})
  target_include_directories(${target} PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  target_compile_features(${target} PUBLIC cxx_std_20)
  if(PLX_INSTALL)
    install(TARGETS ${target} EXPORT PlexaTargets
      ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
      LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
  endif()
endfunction()

# plx_add_compile_check(<name> SOURCE <file> GOOD <def> BAD <def>... EXPECT <regex>)
# A test that compiles SOURCE with each definition: GOOD must compile, each BAD must stop the
# build with a message matching EXPECT.
function(plx_add_compile_check name)
  cmake_parse_arguments(C "" "SOURCE;GOOD;EXPECT" "BAD" ${ARGN})
  list(JOIN C_BAD "|" bad)
  add_test(NAME ${name}
    COMMAND ${CMAKE_COMMAND} -DCXX=${CMAKE_CXX_COMPILER} -DINCLUDE=${PROJECT_SOURCE_DIR}
            -DSOURCE=${CMAKE_CURRENT_SOURCE_DIR}/${C_SOURCE} "-DGOOD=${C_GOOD}" "-DBAD=${bad}"
            "-DEXPECT=${C_EXPECT}" -P ${PROJECT_SOURCE_DIR}/cmake/CompileCheck.cmake)
endfunction()

# plx_add_test(<name> SOURCES <files...> LIBS <targets...>)
# A GoogleTest suite run through CTest. Suites link gtest_main unless they bring their own main
# (then pass NO_MAIN). Nothing is added while PLX_TESTS is off; callers guard whatever else they
# do with the suite's target by if(PLX_TESTS) too.
function(plx_add_test name)
  if(NOT PLX_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "NO_MAIN" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  # Test support headers are reached as <plexa/.../tests/...>, also by suites that link no library.
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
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
