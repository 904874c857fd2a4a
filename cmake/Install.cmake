# The installed package: headers under include/plexa/ as in the source tree (without the tests'
# and benchmarks' folders) with the generated <plexa/Version.h>, the libraries, formconv, the
# licence and the changelog, a CMake package whose targets are the Plexa:: names of the build
# tree, and a pkg-config module for each library. A static and a shared build may be installed
# into the same prefix; find_package then chooses between them (see PlexaConfig.cmake.in).
include(CMakePackageConfigHelpers)

set(qt_headers)
if(NOT TARGET plx_ws_qt)
  set(qt_headers PATTERN "widgetsets/qt" EXCLUDE)
endif()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/plexa/
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/plexa
  FILES_MATCHING PATTERN "*.h"
  PATTERN "tests" EXCLUDE
  PATTERN "bench" EXCLUDE
  ${qt_headers})
install(FILES ${PLX_GENERATED_INCLUDE_DIR}/plexa/Version.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/plexa)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The CMake package. Each kind of build exports its targets into a file of its own.
if(BUILD_SHARED_LIBS)
  set(kind Shared)
else()
  set(kind Static)
endif()
set(config_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Plexa)
install(EXPORT PlexaTargets NAMESPACE Plexa:: FILE Plexa${kind}Targets.cmake
  DESTINATION ${config_dir})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/PlexaConfig.cmake.in
  ${PROJECT_BINARY_DIR}/PlexaConfig.cmake
  INSTALL_DESTINATION ${config_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/PlexaConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/PlexaConfig.cmake ${PROJECT_BINARY_DIR}/PlexaConfigVersion.cmake
  DESTINATION ${config_dir})

# pkg-config: plexa-<library> for each library (underscores become dashes: plexa-ws-headless),
# requiring the modules of the libraries it links, so that pkg-config puts them in link order;
# plexa is the pin framework with the platform it stands on. The prefix is written when the
# files are installed, since `cmake --install --prefix` may change it.
function(plx_pkg_config_module target)
  get_target_property(name ${target} EXPORT_NAME)
  string(REPLACE "_" "-" module plexa-${name})
  get_target_property(all ${target} LINK_LIBRARIES)
  get_target_property(public ${target} INTERFACE_LINK_LIBRARIES)
  if(NOT all)
    set(all)
  endif()
  set(requires)
  set(requires_private)
  set(libs_private)
  foreach(dep IN LISTS all)
    if(dep IN_LIST public)
      set(to requires)
    else()
      set(to requires_private)
    endif()
    if(TARGET ${dep} AND dep MATCHES "^plx_")
      get_target_property(dep_name ${dep} EXPORT_NAME)
      string(REPLACE "_" "-" dep_module plexa-${dep_name})
      list(APPEND ${to} ${dep_module})
    elseif(dep MATCHES "^Qt6::(.+)$")
      list(APPEND ${to} Qt6${CMAKE_MATCH_1})
    elseif(NOT TARGET ${dep} AND dep MATCHES "^[A-Za-z0-9_]+$")
      list(APPEND libs_private -l${dep})
    else()
      message(FATAL_ERROR "${target} links ${dep}, which the pkg-config module cannot name")
    endif()
  endforeach()
  list(JOIN requires ", " PC_REQUIRES)
  list(JOIN requires_private ", " PC_REQUIRES_PRIVATE)
  list(JOIN libs_private " " PC_LIBS_PRIVATE)
  set(PC_NAME ${module})
  set(PC_DESCRIPTION "Plexa's ${name} library")
  set(PC_LIBS "-L\${libdir} -l$<TARGET_FILE_BASE_NAME:${target}>")
  plx_pkg_config_file(${module})
endfunction()

# plx_pkg_config_file(<module>): <module>.pc from the PC_ variables of the caller.
function(plx_pkg_config_file module)
  set(PC_PREFIX "@PLX_PREFIX@")  # filled in when installed
  set(dir ${PROJECT_BINARY_DIR}/pkgconfig)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/plexa.pc.in ${dir}/${module}.pc.in.in @ONLY)
  # TARGET_FILE_BASE_NAME is known only once the build is generated.
  file(GENERATE OUTPUT ${dir}/${module}.pc.in INPUT ${dir}/${module}.pc.in.in)
  install(CODE "get_filename_component(PLX_PREFIX \"\${CMAKE_INSTALL_PREFIX}\" ABSOLUTE)
    configure_file(\"${dir}/${module}.pc.in\" \"${dir}/${module}.pc\" @ONLY)")
  install(FILES ${dir}/${module}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endfunction()

get_property(libraries GLOBAL PROPERTY PLX_LIBRARIES)
foreach(target IN LISTS libraries)
  plx_pkg_config_module(${target})
endforeach()
set(PC_NAME plexa)
set(PC_DESCRIPTION "Plexa: the pin framework, with the component platform it stands on")
set(PC_REQUIRES plexa-pins)
set(PC_REQUIRES_PRIVATE)
set(PC_LIBS)
set(PC_LIBS_PRIVATE)
plx_pkg_config_file(plexa)

# uninstall: removes what the last `cmake --install` of this build tree put in place.
if(Plexa_IS_TOP_LEVEL AND NOT TARGET uninstall)
  add_custom_target(uninstall
    COMMAND ${CMAKE_COMMAND} -DMANIFEST=${PROJECT_BINARY_DIR}/install_manifest.txt
            -P ${PROJECT_SOURCE_DIR}/cmake/Uninstall.cmake
    COMMENT "Removing the files that the last install of this build put in place"
    VERBATIM)
endif()
