# A well-formed MakeGUID literal compiles and every mistyped one stops the build, naming the
# cause. Run as: cmake -DCXX=<compiler> -DSOURCE=<GuidLiteral.cpp> -DINCLUDE=<dir> -P <this>
set(good "{2BFF1BE1-1698-4CFA-A427-9E0801C5B357}")
set(bad
  "{--234567-1234-1234-1234-123456789012}"
  "{12345678-1234-1234-1234-1234567890--}"
  "{12345678-1234-1234-1234-12345678901G}"
  "{12345678-1234-1234-1234-1234567890123}"
  "12345678-1234-1234-1234-123456789012")

function(compile literal result output)
  execute_process(
    COMMAND ${CXX} -std=c++20 -fsyntax-only -I${INCLUDE} "-DPLX_GUID_LITERAL=\"${literal}\""
            ${SOURCE}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  set(${result} ${rc} PARENT_SCOPE)
  set(${output} "${out}" PARENT_SCOPE)
endfunction()

compile("${good}" rc out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "The well-formed literal ${good} does not compile:\n${out}")
endif()
foreach(literal IN LISTS bad)
  compile("${literal}" rc out)
  if(rc EQUAL 0)
    message(FATAL_ERROR "The mistyped literal ${literal} compiles")
  endif()
  if(NOT out MATCHES "MalformedGuidLiteral")
    message(FATAL_ERROR "The mistyped literal ${literal} fails for another reason:\n${out}")
  endif()
  message(STATUS "refused: ${literal}")
endforeach()
