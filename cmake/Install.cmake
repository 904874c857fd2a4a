# The installed package: headers under include/plexa/ as in the source tree (without the tests'
# and benchmarks' folders), the libraries, formconv, and a CMake package whose targets are the
# Plexa:: names of the build tree.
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

install(TARGETS formconv EXPORT PlexaTargets RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set(config_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Plexa)
install(EXPORT PlexaTargets NAMESPACE Plexa:: DESTINATION ${config_dir})
if(TARGET plx_ws_qt)
  set(PLX_PACKAGE_HAS_QT ON)
else()
  set(PLX_PACKAGE_HAS_QT OFF)
endif()
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/PlexaConfig.cmake.in
  ${PROJECT_BINARY_DIR}/PlexaConfig.cmake
  INSTALL_DESTINATION ${config_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/PlexaConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/PlexaConfig.cmake ${PROJECT_BINARY_DIR}/PlexaConfigVersion.cmake
  DESTINATION ${config_dir})
