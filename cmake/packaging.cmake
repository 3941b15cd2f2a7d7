# What `cmake --install` puts where, and the packages CPack makes of it.
#
# Linux: the program in bin, and beside it tavrin-m47-k2d-e-authority, a link to the introduction
# authority, which is kept with the signer it imports in share/tavrin-m47-k2d-e; both manual pages
# (gzipped) in share/man/man1, and in share/doc/tavrin-m47-k2d-e the README, LICENSE,
# THIRD_PARTY_NOTICES and the Debian copyright file and changelog; `cpack -G DEB` in the build
# directory makes the Debian package of it.
# Windows: the program and README, LICENSE and THIRD_PARTY_NOTICES side by side; `cpack` makes
# a ZIP of them. The Windows build also makes that ZIP, an MSI and a winget manifest itself, and
# signs the program and the MSI (cmake/windows_packages.cmake).

set(TAVRIN_PACKAGE_NAME tavrin-m47-k2d-e)
set(TAVRIN_PACKAGE_MAINTAINER "Seed 913f03e5 maintainers <maintainers@users.noreply.c-seed-913f03e5.example>"
    CACHE STRING "Maintainer named in the packages")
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

  # Debian wants manual pages and changelogs compressed with gzip -9n (no name or time stamp, so
  # the same text gives the same bytes); other systems read them that way too.
  find_program(GZIP_EXECUTABLE gzip REQUIRED)
  set(TAVRIN_MAN_PAGE ${CMAKE_BINARY_DIR}/doc/${TAVRIN_PACKAGE_NAME}.1)
  set(TAVRIN_AUTHORITY_MAN_PAGE ${CMAKE_BINARY_DIR}/doc/${TAVRIN_PACKAGE_NAME}-authority.1)
  configure_file(doc/${TAVRIN_PACKAGE_NAME}.1 ${TAVRIN_MAN_PAGE} @ONLY)
  configure_file(doc/${TAVRIN_PACKAGE_NAME}-authority.1 ${TAVRIN_AUTHORITY_MAN_PAGE} @ONLY)
  configure_file(packaging/debian/changelog ${CMAKE_BINARY_DIR}/doc/changelog COPYONLY)
  add_custom_command(
    OUTPUT ${TAVRIN_MAN_PAGE}.gz ${TAVRIN_AUTHORITY_MAN_PAGE}.gz ${CMAKE_BINARY_DIR}/doc/changelog.gz
    COMMAND ${GZIP_EXECUTABLE} -9nkf ${TAVRIN_MAN_PAGE} ${TAVRIN_AUTHORITY_MAN_PAGE} ${CMAKE_BINARY_DIR}/doc/changelog
    DEPENDS ${TAVRIN_MAN_PAGE} ${TAVRIN_AUTHORITY_MAN_PAGE} ${CMAKE_BINARY_DIR}/doc/changelog
    COMMENT "Compressing the manual pages and the changelog")
  add_custom_target(tavrin_compressed_docs ALL
                    DEPENDS ${TAVRIN_MAN_PAGE}.gz ${TAVRIN_AUTHORITY_MAN_PAGE}.gz ${CMAKE_BINARY_DIR}/doc/changelog.gz)
  install(FILES ${TAVRIN_MAN_PAGE}.gz ${TAVRIN_AUTHORITY_MAN_PAGE}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

  # The introduction authority finds its signer beside the file the link leads to. The link is
  # relative, as Debian wants one within /usr.
  install(PROGRAMS tools/introduction_authority.py tools/introduction_signer.py
          DESTINATION ${CMAKE_INSTALL_DATADIR}/${TAVRIN_PACKAGE_NAME})
  file(CREATE_LINK ../share/${TAVRIN_PACKAGE_NAME}/introduction_authority.py
       ${CMAKE_BINARY_DIR}/${TAVRIN_PACKAGE_NAME}-authority SYMBOLIC)
  install(FILES ${CMAKE_BINARY_DIR}/${TAVRIN_PACKAGE_NAME}-authority DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${TAVRIN_DOCS} ${CMAKE_SOURCE_DIR}/packaging/debian/copyright
          ${CMAKE_BINARY_DIR}/doc/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

set(CPACK_PACKAGE_NAME ${TAVRIN_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${TAVRIN_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "peer-to-peer encrypted audio intercom over WebRTC")
# Debian shows the description as it is: lines of at most 80 characters.
set(CPACK_PACKAGE_DESCRIPTION [[
A console program, run once per task with a role word, that holds an
encrypted audio call between two machines over WebRTC: Opus, a 440 Hz test
tone both ways, with the signalling carried by hand as signal files and a
STUN server to cross NAT routers.

It also fetches, shows, scans (with a V4L2 camera), presents, accepts and
declines the authority-signed introductions that make two seats contacts,
kept in a local store. All output is KEY=VALUE status lines.

tavrin-m47-k2d-e-authority is an introduction authority to run for seats on
one or more machines: an HTTPS service that signs their introductions, and
the enrolment of seats with client certificates.]])
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${CMAKE_SOURCE_DIR}/README.md)
# The Linux build keeps its debugging information; the package does not. The Windows program is
# stripped (and signed) by the build itself, right after linking (cmake/windows_packages.cmake), so
# that the ZIP and the MSI carry the very file in the build folder.
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Windows")
  set(CPACK_STRIP_FILES ON)
endif()
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
  set(CPACK_GENERATOR ZIP)
  set(TAVRIN_WINDOWS_ZIP_NAME ${TAVRIN_PACKAGE_NAME}-${PROJECT_VERSION}-win64)
  set(CPACK_PACKAGE_FILE_NAME ${TAVRIN_WINDOWS_ZIP_NAME})
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # <name>_<version>_<architecture>.deb
  set(CPACK_DEBIAN_PACKAGE_SECTION net)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The libraries the program links, found by dpkg-shlibdeps, and libcurl, which it loads with
  # dlopen() on the first HTTPS request (libcurl.so.4 is in libcurl4).
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # The introduction authority runs on Debian's Python and its cryptography module.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4, python3, python3-cryptography")
  # xdg-open shows add-intercom's QR picture; zenity asks scan-intercom's question on the desktop
  # (without it the question is asked on the terminal).
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "zenity, xdg-utils")
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
endif()

include(CPack)

if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
  include(${CMAKE_SOURCE_DIR}/cmake/windows_packages.cmake)
endif()
