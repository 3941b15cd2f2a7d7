# What `cmake --install` puts where.
#
# Linux: the program in bin, its manual page (gzipped) in share/man/man1, and in
# share/doc/tavrin-m47-k2d-e the README, LICENSE and THIRD_PARTY_NOTICES.
# Windows: the program and README, LICENSE and THIRD_PARTY_NOTICES side by side.

set(TAVRIN_PACKAGE_NAME tavrin-m47-k2d-e)
set(TAVRIN_DOCS README.md LICENSE THIRD_PARTY_NOTICES)
list(TRANSFORM TAVRIN_DOCS PREPEND ${CMAKE_SOURCE_DIR}/)

if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
  install(TARGETS tavrin-m47-k2d-e RUNTIME DESTINATION .)
  install(FILES ${TAVRIN_DOCS} DESTINATION .)
else()
  # GNUInstallDirs would name the documentation directory after the CMake project.
  set(CMAKE_INSTALL_DOCDIR share/doc/${TAVRIN_PACKAGE_NAME} CACHE PATH "Documentation directory")
  include(GNUInstallDirs)
  install(TARGETS tavrin-m47-k2d-e RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

  # Debian wants manual pages compressed with gzip -9n (no name or time stamp, so the same text
  # gives the same bytes); other systems read them that way too.
  find_program(GZIP_EXECUTABLE gzip REQUIRED)
  set(TAVRIN_MAN_PAGE ${CMAKE_BINARY_DIR}/doc/${TAVRIN_PACKAGE_NAME}.1)
  configure_file(doc/${TAVRIN_PACKAGE_NAME}.1 ${TAVRIN_MAN_PAGE} @ONLY)
  add_custom_command(
    OUTPUT ${TAVRIN_MAN_PAGE}.gz
    COMMAND ${GZIP_EXECUTABLE} -9nkf ${TAVRIN_MAN_PAGE}
    DEPENDS ${TAVRIN_MAN_PAGE}
    COMMENT "Compressing the manual page")
  add_custom_target(tavrin_compressed_docs ALL DEPENDS ${TAVRIN_MAN_PAGE}.gz)
  install(FILES ${TAVRIN_MAN_PAGE}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${TAVRIN_DOCS} DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()
