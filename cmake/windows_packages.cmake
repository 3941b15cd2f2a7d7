# The Windows program as it is handed out, made by every Windows build:
#
# - the program itself, stripped right after linking (its debugging information kept beside it in
#   tavrin-m47-k2d-e.exe.debug, which gdb finds by the link the exe carries) and, when a
#   certificate is given, signed with Authenticode. That file is what the ZIP and the MSI carry:
#   nothing changes it after it is signed, and a relinked program is stripped and signed again;
# - packages/tavrin-m47-k2d-e-<version>-win64.zip (cpack: the program, README.md, LICENSE and
#   THIRD_PARTY_NOTICES);
# - packages/tavrin-m47-k2d-e-<version>-x64.msi, the same files installed per user
#   (cmake/windows_msi.cmake), signed like the program;
# - packages/winget/, the winget manifest of the ZIP (cmake/winget_manifest.cmake).
#
# Signing: TAVRIN_SIGN_PFX names a PKCS#12 file with the certificate, its key and the chain, and
# TAVRIN_SIGN_PASSWORD_FILE a file holding its password; only that file's name is passed on, to
# osslsigncode's -readpass. TAVRIN_SIGN_TIMESTAMP_URL adds an RFC 3161 time stamp from that
# service. scripts/build-windows sets these from the environment variables of the same names.
set(TAVRIN_SIGN_PFX "" CACHE FILEPATH
    "PKCS#12 file (certificate, key and chain) to sign the Windows program and MSI with; empty: unsigned")
set(TAVRIN_SIGN_PASSWORD_FILE "" CACHE FILEPATH "File holding the password of TAVRIN_SIGN_PFX")
set(TAVRIN_SIGN_TIMESTAMP_URL "" CACHE STRING "RFC 3161 time-stamping service for the signatures; empty: none")
set(TAVRIN_WINGET_IDENTIFIER "Tavrin.tavrin-m47-k2d-e" CACHE STRING "The package's identifier in winget")
# A placeholder in the reserved .invalid domain: a release sets where its ZIP really is.
set(TAVRIN_WINDOWS_ZIP_URL "https://releases.example.invalid/tavrin-m47-k2d-e/v{version}/{file}" CACHE STRING
    "Where the winget manifest says the Windows ZIP is downloaded from; {version} and {file} are filled in")

set(TAVRIN_SIGN OFF)
if(TAVRIN_SIGN_PFX AND TAVRIN_SIGN_PASSWORD_FILE)
  foreach(f ${TAVRIN_SIGN_PFX} ${TAVRIN_SIGN_PASSWORD_FILE})
    if(NOT IS_ABSOLUTE ${f} OR NOT EXISTS ${f})
      message(FATAL_ERROR "Signing: ${f} is not the absolute path of a file")
    endif()
  endforeach()
  set(TAVRIN_SIGN ON)
  find_program(TAVRIN_OSSLSIGNCODE osslsigncode REQUIRED)
  set(sign_arguments -DPFX=${TAVRIN_SIGN_PFX} -DPASSWORD_FILE=${TAVRIN_SIGN_PASSWORD_FILE}
      -DTIMESTAMP_URL=${TAVRIN_SIGN_TIMESTAMP_URL} -DOSSLSIGNCODE=${TAVRIN_OSSLSIGNCODE})
elseif(TAVRIN_SIGN_PFX OR TAVRIN_SIGN_PASSWORD_FILE)
  message(FATAL_ERROR "Signing needs both TAVRIN_SIGN_PFX and TAVRIN_SIGN_PASSWORD_FILE")
endif()
set(sign_script ${CMAKE_SOURCE_DIR}/cmake/windows_sign.cmake)

# The program is linked again when the signing settings or the certificate change, so that what
# is in the build folder is always stripped and signed as configured.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/signing/settings.txt
     CONTENT "${TAVRIN_SIGN} ${TAVRIN_SIGN_PFX} ${TAVRIN_SIGN_TIMESTAMP_URL}\n")
set_property(TARGET tavrin-m47-k2d-e APPEND PROPERTY LINK_DEPENDS ${CMAKE_BINARY_DIR}/signing/settings.txt)
if(TAVRIN_SIGN)
  set_property(TARGET tavrin-m47-k2d-e APPEND PROPERTY LINK_DEPENDS ${TAVRIN_SIGN_PFX})
endif()

set(program $<TARGET_FILE:tavrin-m47-k2d-e>)
set(sign_program)
if(TAVRIN_SIGN)
  set(sign_program COMMAND ${CMAKE_COMMAND} -DFILE=${program} ${sign_arguments} -P ${sign_script})
endif()
add_custom_command(TARGET tavrin-m47-k2d-e POST_BUILD
  COMMAND ${CMAKE_OBJCOPY} --only-keep-debug ${program} ${program}.debug
  COMMAND ${CMAKE_STRIP} ${program}
  COMMAND ${CMAKE_OBJCOPY} --add-gnu-debuglink=${program}.debug ${program}
  ${sign_program}
  VERBATIM)

set(packages ${CMAKE_BINARY_DIR}/packages)
set(zip ${packages}/${TAVRIN_WINDOWS_ZIP_NAME}.zip)
add_custom_command(OUTPUT ${zip}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${zip}
  COMMAND ${CMAKE_CPACK_COMMAND} -G ZIP --config ${CMAKE_BINARY_DIR}/CPackConfig.cmake -B ${packages}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${packages}/_CPack_Packages
  DEPENDS tavrin-m47-k2d-e ${TAVRIN_DOCS}
  COMMENT "Packing ${TAVRIN_WINDOWS_ZIP_NAME}.zip"
  VERBATIM)

set(msi ${packages}/tavrin-m47-k2d-e-${PROJECT_VERSION}-x64.msi)
set(sign_msi)
if(TAVRIN_SIGN)
  set(sign_msi COMMAND ${CMAKE_COMMAND} -DFILE=${msi} ${sign_arguments} -P ${sign_script})
endif()
add_custom_command(OUTPUT ${msi}
  COMMAND ${CMAKE_COMMAND} -DVERSION=${PROJECT_VERSION} -DMANUFACTURER=${TAVRIN_COMPANY_NAME} -DPROGRAM=${program}
          -DDOCS=${CMAKE_SOURCE_DIR} -DOUTPUT=${msi} -P ${CMAKE_SOURCE_DIR}/cmake/windows_msi.cmake
  ${sign_msi}
  DEPENDS tavrin-m47-k2d-e ${TAVRIN_DOCS} ${CMAKE_SOURCE_DIR}/cmake/windows_msi.cmake
          ${CMAKE_SOURCE_DIR}/packaging/windows/tavrin-m47-k2d-e.wxs ${CMAKE_SOURCE_DIR}/packaging/windows/Environment.idt
          ${CMAKE_BINARY_DIR}/signing/settings.txt
  COMMENT "Making tavrin-m47-k2d-e-${PROJECT_VERSION}-x64.msi"
  VERBATIM)

file(STRINGS ${CMAKE_SOURCE_DIR}/LICENSE license LIMIT_COUNT 1)
string(REGEX REPLACE " License$" "" license "${license}")
set(winget ${packages}/winget)
set(winget_files ${winget}/${TAVRIN_WINGET_IDENTIFIER}.yaml ${winget}/${TAVRIN_WINGET_IDENTIFIER}.locale.en-US.yaml
    ${winget}/${TAVRIN_WINGET_IDENTIFIER}.installer.yaml)
add_custom_command(OUTPUT ${winget_files}
  COMMAND ${CMAKE_COMMAND} -DZIP=${zip} -DVERSION=${PROJECT_VERSION} -DURL=${TAVRIN_WINDOWS_ZIP_URL}
          -DIDENTIFIER=${TAVRIN_WINGET_IDENTIFIER} -DPUBLISHER=${TAVRIN_COMPANY_NAME} -DLICENSE=${license}
          -DDESCRIPTION=${CPACK_PACKAGE_DESCRIPTION_SUMMARY} -DOUTPUT_DIR=${winget}
          -P ${CMAKE_SOURCE_DIR}/cmake/winget_manifest.cmake
  DEPENDS ${zip} ${CMAKE_SOURCE_DIR}/cmake/winget_manifest.cmake ${CMAKE_SOURCE_DIR}/packaging/windows/winget/version.yaml.in
          ${CMAKE_SOURCE_DIR}/packaging/windows/winget/defaultLocale.yaml.in
          ${CMAKE_SOURCE_DIR}/packaging/windows/winget/installer.yaml.in
  COMMENT "Writing the winget manifest of ${TAVRIN_WINDOWS_ZIP_NAME}.zip"
  VERBATIM)

add_custom_target(tavrin_windows_packages ALL DEPENDS ${zip} ${msi} ${winget_files})
