# The Windows program's resources: an application manifest (run as the invoker, Windows 10 and 11,
# long paths) and version information from the project's version and the copyright line of
# LICENSE, compiled by windres into the executable.
enable_language(RC)

file(STRINGS ${CMAKE_SOURCE_DIR}/LICENSE TAVRIN_COPYRIGHT REGEX "^Copyright " LIMIT_COUNT 1)
if(NOT TAVRIN_COPYRIGHT)
  message(FATAL_ERROR "LICENSE has no copyright line for the version information")
endif()
string(REGEX REPLACE "^Copyright \\([cC]\\) [0-9-]+ " "" TAVRIN_COMPANY_NAME "${TAVRIN_COPYRIGHT}")
set(TAVRIN_FILE_DESCRIPTION "Peer-to-peer encrypted audio intercom over WebRTC")
set(TAVRIN_VERSION_QUAD "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")

set(TAVRIN_MANIFEST_FILE ${CMAKE_BINARY_DIR}/resources/tavrin-m47-k2d-e.manifest)
configure_file(packaging/windows/tavrin-m47-k2d-e.manifest.in ${TAVRIN_MANIFEST_FILE} @ONLY)
configure_file(packaging/windows/tavrin-m47-k2d-e.rc.in ${CMAKE_BINARY_DIR}/resources/tavrin-m47-k2d-e.rc @ONLY)
target_sources(tavrin-m47-k2d-e PRIVATE ${CMAKE_BINARY_DIR}/resources/tavrin-m47-k2d-e.rc)
set_property(SOURCE ${CMAKE_BINARY_DIR}/resources/tavrin-m47-k2d-e.rc APPEND PROPERTY OBJECT_DEPENDS
             ${TAVRIN_MANIFEST_FILE})
