# cmake -DDOXYGEN=<doxygen> -DDOXYFILE=<settings> -DCHECK=<CheckReference.cmake> -DDIR=<fixtures>
#       -DOUT=<scratch folder> -P CheckReferenceTest.cmake
# The check passes a header whose every public declaration is documented, and fails one with
# planted faults, naming each of them and nothing else.
cmake_minimum_required(VERSION 3.25)

if(NOT DOXYGEN)
  message("reference: skipped, doxygen not found")
  return()
endif()

# check(<input...> GATE <files...>): runs the check; sets rc and out.
function(check)
  cmake_parse_arguments(C "" "" "INPUT;GATE" ${ARGN})
  string(REPLACE ";" "|" input "${C_INPUT}")
  string(REPLACE ";" "|" gate "${C_GATE}")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DDOXYGEN=${DOXYGEN} -DDOXYFILE=${DOXYFILE} -DOUT=${OUT}
            "-DINPUT=${input}" -DSTRIP=${DIR} "-DGATE=${gate}" -P ${CHECK}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  set(rc ${result} PARENT_SCOPE)
  set(out "${output}" PARENT_SCOPE)
endfunction()

check(INPUT ${DIR}/Documented.h GATE Documented.h)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "a documented header fails the check:\n${out}")
endif()

check(INPUT ${DIR}/Documented.h ${DIR}/Undocumented.h ${DIR}/NoFileComment.h
      GATE Undocumented.h NoFileComment.h)
if(rc EQUAL 0)
  message(FATAL_ERROR "planted faults pass the check:\n${out}")
endif()
foreach(planted PLANTED_MACRO PlantedFunction PlantedField PlantedParameter kPlantedEnumerator
                PlantedProtected TPlantedClass PlantedFreeFunction
                "NoFileComment.h:1: warning: no file comment")
  string(FIND "${out}" "${planted}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the check does not report ${planted}:\n${out}")
  endif()
endforeach()
if(out MATCHES "NotPlanted|Documented\\.h:")
  message(FATAL_ERROR "the check reports what is documented or not public:\n${out}")
endif()
message(STATUS "planted faults reported:\n${out}")
