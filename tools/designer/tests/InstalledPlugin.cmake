# The plugin of the guide's chapter on the designer, built as a user builds it (its CMakeLists.txt
# and its code taken from the chapter) against the installed shared package, then loaded by the
# installed plexa-designer: without the plugin a form of its classes cannot be read, with it the
# form reads with nothing pending and nothing a save would drop.
#   cmake -DGUIDE=... -DEXTRACT=... -DPREFIX=... -DWORK=... -DGENERATOR=... -DCXX=... -P InstalledPlugin.cmake
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  set(rc ${rc} PARENT_SCOPE)
  set(output "${out}" PARENT_SCOPE)
endfunction()
function(must)
  run(${ARGN})
  if(NOT rc EQUAL 0)
    string(REPLACE ";" " " cmd "${ARGN}")
    message(FATAL_ERROR "${cmd}\nfailed (${rc}):\n${output}")
  endif()
  set(output "${output}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/meters)
file(READ ${GUIDE} guide)
string(FIND "${guide}" "```cmake\n" from)
if(from EQUAL -1)
  message(FATAL_ERROR "${GUIDE} shows no CMakeLists.txt")
endif()
string(SUBSTRING "${guide}" ${from} -1 rest)
string(LENGTH "```cmake\n" skip)
string(SUBSTRING "${rest}" ${skip} -1 rest)
string(FIND "${rest}" "```" to)
string(SUBSTRING "${rest}" 0 ${to} lists)
file(WRITE ${WORK}/meters/CMakeLists.txt "${lists}")
must(${EXTRACT} ${GUIDE} ${WORK}/meters/Meters.cpp)
must(${CMAKE_COMMAND} -S ${WORK}/meters -B ${WORK}/meters/build -G ${GENERATOR}
     -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH=${PREFIX})
must(${CMAKE_COMMAND} --build ${WORK}/meters/build)

file(WRITE ${WORK}/Meters.dfm
"object Form1: TForm1
  Caption = 'Meters'
  object STestClockComponent1: TSTestClockComponent
    Output.SinkPins = (
      Doubler1.Input)
  end
  object Doubler1: TDoubler
    Input.SourcePin = STestClockComponent1.Output
    Output.SinkPins = (
      Meter1.Input)
  end
  object Meter1: TMeter
    Input.SourcePin = Doubler1.Output
  end
end
")
set(designer ${PREFIX}/bin/plexa-designer)
run(${designer} --check ${WORK}/Meters.dfm)
if(rc EQUAL 0 OR NOT output MATCHES "Class TDoubler not found")
  message(FATAL_ERROR "without the plugin, the designer read the form (${rc}):\n${output}")
endif()
must(${designer} --plugin ${WORK}/meters/build/libmeters.so --check ${WORK}/Meters.dfm)
if(NOT output STREQUAL "")
  message(FATAL_ERROR "with the plugin, the form has names waiting or dropped:\n${output}")
endif()
