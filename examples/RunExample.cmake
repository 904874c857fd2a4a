# cmake -DSTEP=<step> ... -P RunExample.cmake
# One step of the examples' tests; each fails with a message saying what went wrong. Steps:
#   install       install the build into PREFIX, check what is there, and that uninstall removes it
#   installed     the find_package example against PREFIX (KIND: the kind of library expected)
#   pkgconfig     the same program built with pkg-config alone, by the README's command line
#   plugin        a plugin linking Plexa, loaded with dlopen by a program that does not
#   subproject    the add_subdirectory example, with strict warnings on its own code
#   subproject_qt the same configured with the Qt widget set on
#   subproject_strict  everything Plexa builds as a subdirectory, under a parent's strict flags
#   notests       Plexa configured on its own without its tests
#   both          a static and a shared build installed into one prefix, each chosen in turn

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

# install_into(<build tree> <prefix> [THEN_UNINSTALL]): installs the build into the prefix, named
# relative to its parent folder as a user may name it. The tree's record of its last install
# (install_manifest.txt, which uninstall reads) stays that of the user's own.
function(install_into build prefix)
  set(manifest ${build}/install_manifest.txt)
  set(kept)
  if(EXISTS ${manifest})
    file(READ ${manifest} kept)
  endif()
  get_filename_component(parent ${prefix} DIRECTORY)
  get_filename_component(name ${prefix} NAME)
  file(MAKE_DIRECTORY ${parent})
  execute_process(COMMAND ${CMAKE_COMMAND} --install ${build} --prefix ${name}
                  WORKING_DIRECTORY ${parent} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cmake --install ${build} --prefix ${name} (in ${parent}) failed:\n${out}")
  endif()
  if(ARGV2 STREQUAL "THEN_UNINSTALL")
    run(${CMAKE_COMMAND} --build ${build} --target uninstall)
  endif()
  if(kept)
    file(WRITE ${manifest} "${kept}")
  else()
    file(REMOVE ${manifest})
  endif()
endfunction()

# expect_kind(<file> static|shared): whether the program or plugin loads Plexa's shared libraries.
function(expect_kind file kind)
  run(readelf -d ${file})
  if(kind STREQUAL "shared" AND NOT output MATCHES "NEEDED[^\n]*libplx_pins\\.so")
    message(FATAL_ERROR "${file} does not load libplx_pins.so:\n${output}")
  elseif(kind STREQUAL "static" AND output MATCHES "libplx_")
    message(FATAL_ERROR "${file} loads Plexa's shared libraries:\n${output}")
  endif()
endfunction()

# The README's pkg-config command lines, for each kind of library, as a user copies them.
set(readme_static "c++ -std=c++20 main.cpp $(pkg-config --static --cflags --libs plexa-testcomponents plexa-ws-headless)")
set(readme_shared "c++ -std=c++20 main.cpp $(pkg-config --cflags --libs plexa-testcomponents plexa-ws-headless) -Wl,-rpath,/opt/plexa/lib")

# pkg_config_build(<kind> <prefix> <folder> [<name> <modules>]): runs the README's line for that
# kind in the folder, against the prefix: for main.cpp there (giving a.out), or for <name>.cpp
# with other modules (giving <name>); the compiler is CXX. Fails if the README no longer gives
# that line.
function(pkg_config_build kind prefix folder)
  set(line "${readme_${kind}}")
  file(READ ${README} readme)
  string(FIND "${readme}" "\n    ${line}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "README.md does not give the line\n  ${line}")
  endif()
  if(ARGC GREATER 3)
    string(REPLACE "main.cpp" "${ARGV3}.cpp -o ${ARGV3}" line "${line}")
    string(REPLACE "plexa-testcomponents plexa-ws-headless" "${ARGV4}" line "${line}")
  endif()
  string(REPLACE "/opt/plexa" "${prefix}" line "${line}")
  string(REGEX REPLACE "^c\\+\\+ " "${CXX} " line "${line}")
  message("${line}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${prefix}/lib/pkgconfig
                          sh -c "${line}"
                  WORKING_DIRECTORY ${folder} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${line}\nfailed (${rc}):\n${out}")
  endif()
endfunction()

# expect_version(<output>): the program printed the project's version.
function(expect_version text)
  string(REPLACE "." "\\." version "${VERSION}")
  if(NOT text MATCHES "Plexa ${version}[;\n]")
    message(FATAL_ERROR "the program does not report Plexa ${VERSION}:\n${text}")
  endif()
endfunction()

if(STEP STREQUAL "install")
  set(lib ${PREFIX}/lib)
  set(package
    include/plexa/pins/PlexaPins.h include/plexa/platform/core/ClassInfo.h
    include/plexa/testcomponents/STestComponent.h include/plexa/Version.h bin/formconv
    share/doc/Plexa/LICENSE share/doc/Plexa/CHANGELOG.md
    lib/cmake/Plexa/PlexaConfig.cmake lib/cmake/Plexa/PlexaConfigVersion.cmake
    lib/pkgconfig/plexa.pc lib/pkgconfig/plexa-pins.pc lib/pkgconfig/plexa-ws-headless.pc)
  if(KIND STREQUAL "shared")
    list(APPEND package lib/cmake/Plexa/PlexaSharedTargets.cmake lib/libplx_pins.so)
  else()
    list(APPEND package lib/cmake/Plexa/PlexaStaticTargets.cmake lib/libplx_pins.a)
  endif()

  # Uninstalling removes every file the install put in place, and Plexa's own folders.
  file(REMOVE_RECURSE ${PREFIX}-uninstall)
  file(WRITE ${PREFIX}-uninstall/bin/kept "not Plexa's")
  install_into(${BUILD_DIR} ${PREFIX}-uninstall THEN_UNINSTALL)
  file(GLOB_RECURSE left RELATIVE ${PREFIX}-uninstall ${PREFIX}-uninstall/*)
  if(NOT left STREQUAL "bin/kept")
    message(FATAL_ERROR "uninstall left (or removed) these files: ${left}")
  endif()
  foreach(d include/plexa lib/cmake/Plexa share/doc/Plexa)
    if(EXISTS ${PREFIX}-uninstall/${d})
      message(FATAL_ERROR "uninstall left the folder ${d}")
    endif()
  endforeach()
  file(REMOVE_RECURSE ${PREFIX}-uninstall)

  file(REMOVE_RECURSE ${PREFIX})
  install_into(${BUILD_DIR} ${PREFIX})
  # Headers mirror the source tree's plexa/ folder, without tests and benchmarks.
  foreach(f IN LISTS package)
    if(NOT EXISTS ${PREFIX}/${f})
      message(FATAL_ERROR "not installed: ${f}")
    endif()
  endforeach()
  file(GLOB_RECURSE stray RELATIVE ${PREFIX} ${PREFIX}/include/*/tests/* ${PREFIX}/include/*/bench/*
       ${PREFIX}/include/*.cpp)
  if(stray)
    message(FATAL_ERROR "installed but not part of the package: ${stray}")
  endif()
  file(STRINGS ${PREFIX}/lib/pkgconfig/plexa.pc line LIMIT_COUNT 1)
  if(NOT line STREQUAL "prefix=${PREFIX}")
    message(FATAL_ERROR "plexa.pc does not give the prefix ${PREFIX}: ${line}")
  endif()
  file(READ ${PREFIX}/include/plexa/Version.h text)
  if(NOT text MATCHES "#define PLX_VERSION_STRING \"${VERSION}\"")
    message(FATAL_ERROR "Version.h does not give ${VERSION}:\n${text}")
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
  # The designer, in a package built with Qt, runs from the prefix too.
  if(EXISTS ${BUILD_DIR}/tools/designer/plexa-designer)
    if(NOT EXISTS ${PREFIX}/bin/plexa-designer)
      message(FATAL_ERROR "not installed: bin/plexa-designer")
    endif()
    run(${PREFIX}/bin/plexa-designer --version)
    if(NOT output MATCHES "^plexa-designer \\(Plexa\\) ${VERSION}\n")
      message(FATAL_ERROR "the installed plexa-designer says:\n${output}")
    endif()
  endif()
  # The package must not lead back into the trees it was built from.
  file(GLOB configs ${PREFIX}/lib/cmake/Plexa/*.cmake ${PREFIX}/lib/pkgconfig/*.pc)
  foreach(f IN LISTS configs)
    file(READ ${f} text)
    string(REPLACE "${PREFIX}" "" text "${text}")  # the prefix may lie inside them
    foreach(tree ${SOURCE_DIR} ${BUILD_DIR}/include)
      string(FIND "${text}" "${tree}" at)
      if(NOT at EQUAL -1)
        message(FATAL_ERROR "${f} names the tree ${tree}")
      endif()
    endforeach()
  endforeach()
  # Installed programs and shared libraries find the libraries beside them, not in the build.
  file(GLOB binaries ${PREFIX}/bin/formconv ${PREFIX}/bin/plexa-designer ${PREFIX}/lib/*.so)
  foreach(f IN LISTS binaries)
    run(readelf -d ${f})
    string(FIND "${output}" "${BUILD_DIR}" at)
    if(NOT at EQUAL -1)
      message(FATAL_ERROR "${f} looks for libraries in the build tree:\n${output}")
    endif()
  endforeach()

elseif(STEP STREQUAL "installed")
  configure(-DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH=${PREFIX})
  run(${CMAKE_COMMAND} --build ${BINARY} --parallel ${JOBS})
  run(${BINARY}/clock_to_label)
  message("${output}")
  expect_version("${output}")
  expect_kind(${BINARY}/clock_to_label ${KIND})
  # A version the package does not promise is refused.
  file(WRITE ${BINARY}/too-new/CMakeLists.txt
       "cmake_minimum_required(VERSION 3.25)\nproject(TooNew LANGUAGES CXX)\n"
       "find_package(Plexa 1.0 REQUIRED)\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${BINARY}/too-new -B ${BINARY}/too-new/build
                          -G ${GENERATOR} -DCMAKE_PREFIX_PATH=${PREFIX}
                  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
  if(rc EQUAL 0)
    message(FATAL_ERROR "find_package(Plexa 1.0) accepted version ${VERSION}")
  endif()
  # So is the other kind of library, which this prefix does not hold.
  if(KIND STREQUAL "shared")
    set(other static)
    set(ask OFF)
  else()
    set(other shared)
    set(ask ON)
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY}/other-kind -G ${GENERATOR}
                          -DCMAKE_PREFIX_PATH=${PREFIX} -DPLEXA_SHARED_LIBS=${ask}
                  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
  string(REGEX REPLACE "[ \n]+" " " err "${err}")
  if(rc EQUAL 0 OR NOT err MATCHES "asks for Plexa's ${other} libraries, which are not installed")
    message(FATAL_ERROR "PLEXA_SHARED_LIBS=${ask} was accepted:\n${err}")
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

elseif(STEP STREQUAL "pkgconfig")
  # As the README gives it: the compiler, the program and what pkg-config answers, nothing else;
  # the program runs without LD_LIBRARY_PATH.
  file(REMOVE_RECURSE ${BINARY})
  file(MAKE_DIRECTORY ${BINARY})
  file(COPY ${SOURCE}/main.cpp DESTINATION ${BINARY})
  pkg_config_build(${KIND} ${PREFIX} ${BINARY})
  run(${BINARY}/a.out)
  expect_version("${output}")
  expect_kind(${BINARY}/a.out ${KIND})
  # The same line for a program on the widget-set chooser, whose static libraries need Qt's; it
  # runs on Qt's offscreen platform.
  if(EXISTS ${PREFIX}/lib/pkgconfig/plexa-ws-qt.pc)
    file(WRITE ${BINARY}/widgets.cpp [=[
#include <cstdio>
#include <plexa/platform/forms/Forms.h>
#include <plexa/platform/widgetsets/WidgetSets.h>
int main() {
  return cp::RunProgram({}, [] {
    cp::TCustomForm::CreateNew<cp::TForm>(cp::Application)->SetName("Form1");
    std::puts("a form on the chosen widget set");
  });
}
]=])
    pkg_config_build(${KIND} ${PREFIX} ${BINARY} widgets plexa-widgetsets)
    run(${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ${BINARY}/widgets)
    if(NOT output MATCHES "a form on the chosen widget set")
      message(FATAL_ERROR "the widget-set program says:\n${output}")
    endif()
  endif()
  # The framework's own module lists its libraries in link order, each once.
  run(${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${PREFIX}/lib/pkgconfig
      pkg-config --libs-only-l plexa)
  string(STRIP "${output}" libs)
  if(NOT libs STREQUAL "-lplx_pins -lplx_forms -lplx_streaming -lplx_core")
    message(FATAL_ERROR "pkg-config --libs plexa: ${libs}")
  endif()
  # The widget-set chooser, with Qt: static linking adds Qt's libraries after Plexa's.
  if(EXISTS ${PREFIX}/lib/pkgconfig/plexa-ws-qt.pc)
    run(${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${PREFIX}/lib/pkgconfig
        pkg-config --static --libs-only-l plexa-widgetsets)
    set(order "-lplx_widgetsets -lplx_ws_terminal -lplx_ws_qt -lplx_forms -lplx_streaming")
    if(NOT output MATCHES "^${order} -lplx_core .*-lQt6Widgets")
      message(FATAL_ERROR "pkg-config --static --libs plexa-widgetsets: ${output}")
    endif()
  endif()
  run(${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${PREFIX}/lib/pkgconfig
      pkg-config --modversion plexa)
  if(NOT output STREQUAL "${VERSION}\n")
    message(FATAL_ERROR "pkg-config --modversion plexa: ${output}")
  endif()

elseif(STEP STREQUAL "plugin")
  configure(-DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH=${PREFIX})
  run(${CMAKE_COMMAND} --build ${BINARY} --parallel ${JOBS})
  expect_kind(${BINARY}/clock_plugin.so ${KIND})
  expect_kind(${BINARY}/plugin_host static)
  run(${BINARY}/plugin_host ${BINARY}/clock_plugin.so)
  message("${output}")
  if(NOT output MATCHES "plugin: the bar shows 42\nplugin: the bar shows 42\n")
    message(FATAL_ERROR "the plugin did not run twice")
  endif()

elseif(STEP STREQUAL "subproject")
  # Finding a test framework, a benchmark library or Qt would make the configuration fail here.
  configure(-DCMAKE_BUILD_TYPE= -DPLEXA_SOURCE_DIR=${PLEXA}
            -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
            -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON)
  # clock_to_bar is compiled with -Wshadow -Wconversion -Werror: Plexa's headers must not warn.
  run(${CMAKE_COMMAND} --build ${BINARY} --parallel ${JOBS} --target clock_to_bar)
  run(${CMAKE_CTEST_COMMAND} --test-dir ${BINARY} -N)
  if(NOT output MATCHES "Total Tests: 1\n")
    message(FATAL_ERROR "the consumer's CTest lists more than its own test:\n${output}")
  endif()
  run(${CMAKE_CTEST_COMMAND} --test-dir ${BINARY} --output-on-failure)
  run(${BINARY}/clock_to_bar)
  expect_version("${output}")

elseif(STEP STREQUAL "subproject_qt")
  configure(-DCMAKE_BUILD_TYPE= -DPLEXA_SOURCE_DIR=${PLEXA} -DPLX_QT=ON
            -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON)
  # The Qt widget set is part of the build (a dry run knows the target), the tests still are not.
  run(${CMAKE_COMMAND} --build ${BINARY} --target plx_ws_qt plx_widgetsets -- -n)
  run(${CMAKE_CTEST_COMMAND} --test-dir ${BINARY} -N)
  if(NOT output MATCHES "Total Tests: 1\n")
    message(FATAL_ERROR "the consumer's CTest lists more than its own test:\n${output}")
  endif()

elseif(STEP STREQUAL "subproject_strict")
  # A parent whose own warning flags, errors included, apply to every directory below it, so to
  # Plexa's sources too: all that Plexa builds as a subdirectory (with Qt when QT is on) compiles.
  file(REMOVE_RECURSE ${BINARY})
  file(WRITE ${BINARY}/source/CMakeLists.txt
       "cmake_minimum_required(VERSION 3.25)\nproject(StrictParent LANGUAGES CXX)\n"
       "add_compile_options(-Wall -Wextra -Wpedantic -Wshadow -Wconversion -Werror)\n"
       "add_subdirectory(\"${PLEXA}\" plexa)\n")
  set(SOURCE ${BINARY}/source)
  set(BINARY ${BINARY}/build)
  configure(-DCMAKE_BUILD_TYPE= -DPLX_QT=${QT} -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
            -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON)
  run(${CMAKE_COMMAND} --build ${BINARY} --parallel ${JOBS})

elseif(STEP STREQUAL "notests")
  run(${CMAKE_COMMAND} -S ${PLEXA} -B ${BINARY} -G ${GENERATOR} -DCMAKE_CXX_COMPILER=${CXX}
      -DPLX_TESTS=OFF -DPLX_BENCHMARKS=OFF)
  run(${CMAKE_CTEST_COMMAND} --test-dir ${BINARY} -N)
  if(NOT output MATCHES "Total Tests: 0\n")
    message(FATAL_ERROR "tests are registered with PLX_TESTS off:\n${output}")
  endif()

elseif(STEP STREQUAL "both")
  # STATIC_BUILD and SHARED_BUILD installed into one prefix; find_package takes each kind when
  # asked, and the static one when nothing is asked.
  set(PREFIX ${BINARY}/prefix)
  set(BINARY ${BINARY}/program)
  file(REMOVE_RECURSE ${PREFIX})
  install_into(${STATIC_BUILD} ${PREFIX})
  install_into(${SHARED_BUILD} ${PREFIX})
  foreach(choice "static;-DPLEXA_SHARED_LIBS=OFF" "shared;-DPLEXA_SHARED_LIBS=ON"
                 "shared;-DBUILD_SHARED_LIBS=ON" "static")
    list(POP_FRONT choice kind)
    file(REMOVE_RECURSE ${BINARY})
    configure(-DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH=${PREFIX} ${choice})
    run(${CMAKE_COMMAND} --build ${BINARY} --parallel ${JOBS})
    run(${BINARY}/clock_to_label)
    expect_kind(${BINARY}/clock_to_label ${kind})
    if(NOT choice)
      set(choice "nothing asked")
    endif()
    message(STATUS "${choice}: ${kind}")
  endforeach()
  # pkg-config gives the same for either kind and the linker takes the shared libraries: the
  # README's line for them links and runs.
  set(BINARY ${BINARY}-pkgconfig)
  file(REMOVE_RECURSE ${BINARY})
  file(MAKE_DIRECTORY ${BINARY})
  file(COPY ${SOURCE}/main.cpp DESTINATION ${BINARY})
  pkg_config_build(shared ${PREFIX} ${BINARY})
  run(${BINARY}/a.out)
  expect_version("${output}")
  expect_kind(${BINARY}/a.out shared)
  # bin/ holds the programs of the build installed last, here the shared one.
  if(EXISTS ${PREFIX}/bin/plexa-designer)
    expect_kind(${PREFIX}/bin/plexa-designer shared)
  endif()

else()
  message(FATAL_ERROR "unknown STEP '${STEP}'")
endif()
