# Writes the winget manifest of the Windows ZIP: its three files (version, default locale,
# installer) in OUTPUT_DIR, for `winget install --manifest OUTPUT_DIR` or a pull request to a
# winget source.
#
#   cmake -DZIP=FILE -DVERSION=X.Y.Z -DURL=PATTERN -DIDENTIFIER=ID -DPUBLISHER=NAME -DLICENSE=NAME
#         -DDESCRIPTION=TEXT -DOUTPUT_DIR=DIR -P winget_manifest.cmake
#
# URL is where the ZIP will be downloaded from, with {version} and {file} standing for the version
# and the ZIP's file name. The installer is the ZIP itself (its SHA-256), unpacked by winget, which
# puts the program on the PATH under the command name tavrin-m47-k2d-e.
foreach(v ZIP VERSION URL IDENTIFIER PUBLISHER LICENSE DESCRIPTION OUTPUT_DIR)
  if(NOT ${v})
    message(FATAL_ERROR "winget_manifest.cmake: ${v} is not set")
  endif()
endforeach()
get_filename_component(templates ${CMAKE_CURRENT_LIST_DIR}/../packaging/windows/winget ABSOLUTE)

file(SHA256 ${ZIP} SHA256)
string(TOUPPER ${SHA256} SHA256)
get_filename_component(zip_name ${ZIP} NAME)
string(REPLACE "{version}" ${VERSION} INSTALLER_URL ${URL})
string(REPLACE "{file}" ${zip_name} INSTALLER_URL ${INSTALLER_URL})

# The program's path inside the ZIP, as the ZIP has it, with Windows' separators.
execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf ${ZIP}
                RESULT_VARIABLE status OUTPUT_VARIABLE listing ERROR_VARIABLE listing)
string(REGEX MATCHALL "[^\n]*tavrin-m47-k2d-e\\.exe" programs "${listing}")
list(LENGTH programs count)
if(NOT status EQUAL 0 OR NOT count EQUAL 1)
  message(FATAL_ERROR "${zip_name} should hold the program once:\n${listing}")
endif()
string(REPLACE "/" "\\" RELATIVE_FILE_PATH ${programs})

file(REMOVE_RECURSE ${OUTPUT_DIR})
configure_file(${templates}/version.yaml.in ${OUTPUT_DIR}/${IDENTIFIER}.yaml @ONLY)
configure_file(${templates}/defaultLocale.yaml.in ${OUTPUT_DIR}/${IDENTIFIER}.locale.en-US.yaml @ONLY)
configure_file(${templates}/installer.yaml.in ${OUTPUT_DIR}/${IDENTIFIER}.installer.yaml @ONLY)
