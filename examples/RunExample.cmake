# cmake -DSTEP=install|installed|subproject ... -P RunExample.cmake
# One step of the examples' tests; each fails with a message saying what went wrong.

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    string(REPLACE ";" " " cmd "${ARGN}")
    message(FATAL_ERROR "${cmd}\nfailed (${rc}):\n${out}")
  endif()
  set(output "${out}" PARENT_SCOPE)
endfunction()

function(configure)
  run(${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -G ${GENERATOR} -DCMAKE_CXX_COMPILER=${CXX}
      ${ARGN})
endfunction()

if(STEP STREQUAL "install")
  file(REMOVE_RECURSE ${PREFIX})
  run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX})
  # Headers mirror the source tree's plexa/ folder, without tests and benchmarks.
  foreach(f include/plexa/pins/PlexaPins.h include/plexa/platform/core/ClassInfo.h
            include/plexa/testcomponents/STestComponent.h bin/formconv
            lib/cmake/Plexa/PlexaConfig.cmake lib/cmake/Plexa/PlexaConfigVersion.cmake)
    if(NOT EXISTS ${PREFIX}/${f})
      message(FATAL_ERROR "not installed: ${f}")
    endif()
  endforeach()
  file(GLOB_RECURSE stray RELATIVE ${PREFIX} ${PREFIX}/include/*/tests/* ${PREFIX}/include/*/bench/*
       ${PREFIX}/include/*.cpp)
  if(stray)
    message(FATAL_ERROR "installed but not part of the package: ${stray}")
  endif()
  # The installed formconv runs on its own: text to binary and back gives the text again.
  set(form "object Form1: TForm1\n  Caption = 'Form1'\nend\n")
  file(WRITE ${PREFIX}/scratch/form.txt "${form}")
  run(${PREFIX}/bin/formconv ${PREFIX}/scratch/form.txt ${PREFIX}/scratch/form.bin)
  run(${PREFIX}/bin/formconv ${PREFIX}/scratch/form.bin ${PREFIX}/scratch/back.txt)
  file(READ ${PREFIX}/scratch/back.txt back)
  if(NOT back STREQUAL form)
    message(FATAL_ERROR "formconv gave back:\n${back}")
  endif()
  file(REMOVE_RECURSE ${PREFIX}/scratch)
  # The package must not lead back into the tree it was built from.
  file(GLOB configs ${PREFIX}/lib/cmake/Plexa/*.cmake)
  foreach(f IN LISTS configs)
    file(READ ${f} text)
    string(FIND "${text}" "${SOURCE_DIR}" at)
    if(NOT at EQUAL -1)
      message(FATAL_ERROR "${f} names the source tree ${SOURCE_DIR}")
    endif()
  endforeach()

elseif(STEP STREQUAL "installed")
  configure(-DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH=${PREFIX})
  run(${CMAKE_COMMAND} --build ${BINARY} --parallel ${JOBS})
  run(${BINARY}/clock_to_label)
  message("${output}")
  # A version the package does not promise is refused.
  file(WRITE ${BINARY}/too-new/CMakeLists.txt
       "cmake_minimum_required(VERSION 3.25)\nproject(TooNew LANGUAGES CXX)\n"
       "find_package(Plexa 1.0 REQUIRED)\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${BINARY}/too-new -B ${BINARY}/too-new/build
                          -G ${GENERATOR} -DCMAKE_PREFIX_PATH=${PREFIX}
                  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
  if(rc EQUAL 0)
    message(FATAL_ERROR "find_package(Plexa 1.0) accepted version 0.1")
  endif()
  # So is a component the package does not have.
  file(WRITE ${BINARY}/no-such/CMakeLists.txt
       "cmake_minimum_required(VERSION 3.25)\nproject(NoSuch LANGUAGES CXX)\n"
       "find_package(Plexa REQUIRED COMPONENTS pins gadgets)\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${BINARY}/no-such -B ${BINARY}/no-such/build
                          -G ${GENERATOR} -DCMAKE_PREFIX_PATH=${PREFIX}
                  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
  if(rc EQUAL 0 OR NOT err MATCHES "Plexa has no component gadgets")
    message(FATAL_ERROR "find_package(Plexa COMPONENTS gadgets) was accepted:\n${err}")
  endif()

elseif(STEP STREQUAL "subproject")
  # Finding a test framework, a benchmark library or Qt would make the configuration fail here.
  configure(-DCMAKE_BUILD_TYPE= -DPLEXA_SOURCE_DIR=${PLEXA}
            -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
            -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON)
  run(${CMAKE_COMMAND} --build ${BINARY} --parallel ${JOBS} --target clock_to_bar)
  run(${CMAKE_CTEST_COMMAND} --test-dir ${BINARY} -N)
  if(NOT output MATCHES "Total Tests: 1\n")
    message(FATAL_ERROR "the consumer's CTest lists more than its own test:\n${output}")
  endif()
  run(${CMAKE_CTEST_COMMAND} --test-dir ${BINARY} --output-on-failure)

else()
  message(FATAL_ERROR "unknown STEP '${STEP}'")
endif()
