# Compiles SOURCE once per case, -fsyntax-only: the GOOD definition must compile and every BAD one
# must stop the build with a message matching EXPECT (so that it fails for the reason under test).
# Cases are single preprocessor definitions NAME=VALUE, separated by "|".
#   cmake -DCXX=<compiler> -DINCLUDE=<dir> -DSOURCE=<file> -DGOOD=<def> -DBAD=<def|def...>
#         -DEXPECT=<regex> -P CompileCheck.cmake
function(compile definition result output)
  execute_process(
    COMMAND ${CXX} -std=c++20 -fsyntax-only -I${INCLUDE} "-D${definition}" ${SOURCE}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  set(${result} ${rc} PARENT_SCOPE)
  set(${output} "${out}" PARENT_SCOPE)
endfunction()

compile("${GOOD}" rc out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${GOOD} does not compile:\n${out}")
endif()
string(REPLACE "|" ";" bad "${BAD}")
foreach(definition IN LISTS bad)
  compile("${definition}" rc out)
  if(rc EQUAL 0)
    message(FATAL_ERROR "${definition} compiles")
  endif()
  if(NOT out MATCHES "${EXPECT}")
    message(FATAL_ERROR "${definition} fails for another reason:\n${out}")
  endif()
  message(STATUS "refused: ${definition}")
endforeach()
