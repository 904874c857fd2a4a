# The plugin of the guide's chapter on the designer, built as a user builds it (its CMakeLists.txt
# and its code taken from the chapter) against the installed shared package, then loaded by the
# installed plexa-designer: without the plugin a form of its classes cannot be read, with it the
# form reads with nothing pending and nothing a save would drop. With STATIC_BUILD (a static build
# of the same sources), both kinds are installed into one prefix: the chapter's plugin takes the
# shared ones there, and the same plugin built with the static ones is refused before it is
# loaded, with the reason, and the designer ends as it should.
#   cmake -DGUIDE=... -DEXTRACT=... -DPREFIX=... -DWORK=... -DGENERATOR=... -DCXX=...
#         [-DSTATIC_BUILD=...] -P InstalledPlugin.cmake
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
# build_plugin(<source folder> <build folder> <prefix>)
function(build_plugin source build prefix)
  must(${CMAKE_COMMAND} -S ${source} -B ${build} -G ${GENERATOR} -DCMAKE_CXX_COMPILER=${CXX}
       -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH=${prefix})
  must(${CMAKE_COMMAND} --build ${build})
endfunction()
build_plugin(${WORK}/meters ${WORK}/meters/build ${PREFIX})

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

if(NOT STATIC_BUILD)
  return()
endif()
# The static libraries, then the shared prefix over them (its designer in bin/).
set(both ${WORK}/both)
set(manifest ${STATIC_BUILD}/install_manifest.txt)
set(kept)
if(EXISTS ${manifest})
  file(READ ${manifest} kept)
endif()
must(${CMAKE_COMMAND} --install ${STATIC_BUILD} --prefix ${both})
if(kept)
  file(WRITE ${manifest} "${kept}")  # the user's own record of the tree's install
else()
  file(REMOVE ${manifest})
endif()
file(COPY ${PREFIX}/ DESTINATION ${both})
set(designer ${both}/bin/plexa-designer)

build_plugin(${WORK}/meters ${WORK}/meters/build-both ${both})
must(${designer} --plugin ${WORK}/meters/build-both/libmeters.so --check ${WORK}/Meters.dfm)
if(NOT output STREQUAL "")
  message(FATAL_ERROR "with the plugin built in a prefix of both kinds:\n${output}")
endif()

# The same plugin asking for the static libraries: it carries a copy of them.
string(REPLACE "set(PLEXA_SHARED_LIBS ON)" "set(PLEXA_SHARED_LIBS OFF)" static_lists "${lists}")
if(static_lists STREQUAL lists)
  message(FATAL_ERROR "${GUIDE}: the plugin's CMakeLists.txt does not set PLEXA_SHARED_LIBS ON")
endif()
file(MAKE_DIRECTORY ${WORK}/static-meters)
file(WRITE ${WORK}/static-meters/CMakeLists.txt "${static_lists}")
file(COPY ${WORK}/meters/Meters.cpp DESTINATION ${WORK}/static-meters)
build_plugin(${WORK}/static-meters ${WORK}/static-meters/build ${both})
run(${designer} --plugin ${WORK}/static-meters/build/libmeters.so --check ${WORK}/Meters.dfm)
set(expected "libmeters.so: carries its own copy of Plexa's libraries")
string(FIND "${output}" "${expected}" at)
if(NOT rc EQUAL 1 OR at EQUAL -1 OR output MATCHES "free|abort|thread")
  message(FATAL_ERROR "a plugin with its own static Plexa was not refused as it should be "
                      "(${rc}):\n${output}")
endif()
