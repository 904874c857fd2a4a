# Helpers for the project's CMakeLists.txt files, and what they share.

# <plexa/Version.h>, from the project's version.
set(PLX_GENERATED_INCLUDE_DIR ${PROJECT_BINARY_DIR}/include)
configure_file(${CMAKE_CURRENT_LIST_DIR}/Version.h.in ${PLX_GENERATED_INCLUDE_DIR}/plexa/Version.h
  @ONLY)

# While the major version is 0, every minor version may change the shared libraries' binary
# interface, so the minor version is part of their file names' version.
if(Plexa_VERSION_MAJOR EQUAL 0)
  set(PLX_SOVERSION ${Plexa_VERSION_MAJOR}.${Plexa_VERSION_MINOR})
else()
  set(PLX_SOVERSION ${Plexa_VERSION_MAJOR})
endif()

include(CheckCXXCompilerFlag)
check_cxx_compiler_flag(-fno-semantic-interposition PLX_NO_SEMANTIC_INTERPOSITION)

# plx_add_library(<plx_name> <sources...>)
# A library of the package: static, or shared with BUILD_SHARED_LIBS, reachable as Plexa::<name>
# (the target's name without its plx_ prefix) in the build tree and in the installed package,
# headers reached as <plexa/...> from the source tree and from the install prefix, C++20 passed on
# to whoever links it. Static libraries are position-independent, so that a consumer may link
# them into a shared library or a plugin.
function(plx_add_library target)
  add_library(${target} ${ARGN})
  string(REGEX REPLACE "^plx_" "" name ${target})
  add_library(Plexa::${name} ALIAS ${target})
  set_target_properties(${target} PROPERTIES
    EXPORT_NAME ${name}
    POSITION_INDEPENDENT_CODE ON
    VERSION ${Plexa_VERSION}
    SOVERSION ${PLX_SOVERSION}
    # Installed shared libraries find each other in their own folder.
    INSTALL_RPATH "$ORIGIN")
  # Plexa's functions are not meant to be interposed: position-independent code may then still
  # inline and call them directly, as in an executable.
  if(PLX_NO_SEMANTIC_INTERPOSITION)
    target_compile_options(${target} PRIVATE -fno-semantic-interposition)
  endif()
  # To a project that builds Plexa inside its own tree, Plexa's headers are system headers, so
  # that the project's own warning flags do not report them.
  if(NOT Plexa_IS_TOP_LEVEL)
    set_target_properties(${target} PROPERTIES SYSTEM ON)
  endif()
  target_include_directories(${target} PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
    $<BUILD_INTERFACE:${PLX_GENERATED_INCLUDE_DIR}>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  target_compile_features(${target} PUBLIC cxx_std_20)
  set_property(GLOBAL APPEND PROPERTY PLX_LIBRARIES ${target})
  if(PLX_INSTALL)
    install(TARGETS ${target} EXPORT PlexaTargets
      ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
      LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
  endif()
endfunction()

# plx_install_program(<target>)
# A program of the package: reachable as Plexa::<target>, installed into bin/ and exported with the
# libraries. Installed, it finds the package's shared libraries in the prefix's library folder.
function(plx_install_program target)
  add_executable(Plexa::${target} ALIAS ${target})
  file(RELATIVE_PATH to_libs /${CMAKE_INSTALL_BINDIR} /${CMAKE_INSTALL_LIBDIR})
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN/${to_libs}")
  if(PLX_INSTALL)
    install(TARGETS ${target} EXPORT PlexaTargets RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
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
