# The reference: Doxygen's pages of the public headers a component author uses, every header of
# the pin framework and the platform's headers its components stand on. `cmake --build <build>
# --target reference` writes them to <build>/reference/html/ and lists what is undocumented; the
# test reference_documented does the same and fails on any undocumented public declaration of
# plexa/pins/ (cmake/CheckReference.cmake), and reference_check shows that it would.
find_program(PLX_DOXYGEN doxygen DOC "Doxygen, for the reference")
find_program(PLX_DOT dot DOC "Graphviz's dot, for the reference's class graphs")

set(PLX_REFERENCE_DIR ${PROJECT_BINARY_DIR}/reference)
# What the reference holds; headers in these folders join it by themselves. The headers under
# PLX_REFERENCE_CHECKED must document every public declaration.
set(PLX_REFERENCE_CHECKED plexa/pins)
set(inputs
  docs/reference.dox
  ${PLX_REFERENCE_CHECKED}
  plexa/platform/core/ClassInfo.h
  plexa/platform/core/Component.h
  plexa/platform/core/Persistent.h
  plexa/platform/core/Guid.h
  plexa/platform/core/Interfaces.h
  plexa/platform/core/Method.h
  plexa/platform/core/List.h
  plexa/platform/core/StringList.h
  plexa/platform/core/Set.h
  plexa/platform/core/Errors.h
  plexa/platform/core/Units.h
  plexa/platform/core/Threads.h
  plexa/platform/streaming/FormStreaming.h
  plexa/platform/streaming/Filer.h
  plexa/platform/streaming/Reader.h
  plexa/platform/streaming/Writer.h
  plexa/platform/forms/Forms.h
  plexa/platform/forms/Controls.h
  plexa/platform/forms/Timer.h
  plexa/platform/forms/WidgetSet.h
  plexa/platform/forms/Program.h
  plexa/platform/forms/DesignPlugin.h
  plexa/platform/widgetsets/WidgetSets.h)
list(TRANSFORM inputs PREPEND ${PROJECT_SOURCE_DIR}/)
list(JOIN inputs " \\\n    " PLX_REFERENCE_INPUT)
if(PLX_DOT)
  set(PLX_REFERENCE_HAVE_DOT YES)
else()
  set(PLX_REFERENCE_HAVE_DOT NO)
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/Doxyfile.in ${PLX_REFERENCE_DIR}/Doxyfile @ONLY)

set(check ${CMAKE_COMMAND} -DDOXYGEN=${PLX_DOXYGEN} -DDOXYFILE=${PLX_REFERENCE_DIR}/Doxyfile
  -DOUT=${PLX_REFERENCE_DIR})
set(check_script -P ${CMAKE_CURRENT_LIST_DIR}/CheckReference.cmake)
if(PLX_DOXYGEN AND NOT TARGET reference)
  add_custom_target(reference COMMAND ${check} ${check_script}
    COMMENT "Writing the reference into ${PLX_REFERENCE_DIR}/html" VERBATIM)
endif()

if(PLX_TESTS)
  # Without doxygen the tests are skipped, saying so.
  list(JOIN PLX_REFERENCE_CHECKED "|" gate)
  # Into a folder of its own, so that a test run leaves the reference target's pages as they are.
  add_test(NAME reference_documented COMMAND ${check} "-DGATE=${gate}"
    -DOUT=${PROJECT_BINARY_DIR}/reference-gate ${check_script})
  add_test(NAME reference_check
    COMMAND ${CMAKE_COMMAND} -DDOXYGEN=${PLX_DOXYGEN} -DDOXYFILE=${PLX_REFERENCE_DIR}/Doxyfile
            -DCHECK=${CMAKE_CURRENT_LIST_DIR}/CheckReference.cmake
            -DDIR=${CMAKE_CURRENT_LIST_DIR}/tests/reference -DOUT=${PROJECT_BINARY_DIR}/reference-check
            -P ${CMAKE_CURRENT_LIST_DIR}/tests/CheckReferenceTest.cmake)
  set_tests_properties(reference_documented reference_check PROPERTIES
    SKIP_REGULAR_EXPRESSION "reference: skipped")
endif()

# The public headers compiled as a program using them with strict warnings and plain -I (as
# pkg-config gives them, where they are not system headers) stay quiet, with the build's compiler
# and with clang when it is there.
if(PLX_TESTS)
  set(compilers ${CMAKE_CXX_COMPILER})
  find_program(PLX_CLANGXX clang++ DOC "clang, for the check of the public headers' warnings")
  if(PLX_CLANGXX AND NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    list(APPEND compilers ${PLX_CLANGXX})
  endif()
  list(JOIN compilers "|" compilers)
  add_test(NAME public_headers_quiet
    COMMAND ${CMAKE_COMMAND} "-DCXX=${compilers}" -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
            -DGENERATED=${PLX_GENERATED_INCLUDE_DIR}
            -DUSE=${CMAKE_CURRENT_LIST_DIR}/tests/PublicHeaders.cpp
            -DOUT=${PROJECT_BINARY_DIR}/public-headers -P ${CMAKE_CURRENT_LIST_DIR}/CheckHeaders.cmake)
endif()
