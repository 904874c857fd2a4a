# cmake -DEXTRACT=<extract_code> -DDIR=<this folder> -DOUT=<scratch dir> -P ExtractCodeTest.cmake
# The C++ blocks and only those, in order, each after a #line naming the Markdown line it starts
# on; an unclosed block is an error naming the line of its fence.
set(md ${DIR}/ExtractCode.md)
execute_process(COMMAND ${EXTRACT} ${md} ${OUT}/fixture.cpp RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "extract_code failed on ${md}")
endif()
file(READ ${OUT}/fixture.cpp got)
string(CONCAT want "// Generated from ${md}; do not edit.\n#line 4 \"${md}\"\nint A = 1;\n"
                   "#line 12 \"${md}\"\n  int B = 2;\n#line 18 \"${md}\"\n")
if(NOT got STREQUAL want)
  message(FATAL_ERROR "extracted:\n${got}\nexpected:\n${want}")
endif()

set(md ${DIR}/ExtractCodeUnclosed.md)
execute_process(COMMAND ${EXTRACT} ${md} ${OUT}/unclosed.cpp RESULT_VARIABLE rc ERROR_VARIABLE err)
if(rc EQUAL 0 OR NOT err MATCHES "ExtractCodeUnclosed.md:2: code block never closed"
   OR EXISTS ${OUT}/unclosed.cpp)
  message(FATAL_ERROR "an unclosed block was not refused (${rc}): ${err}")
endif()
