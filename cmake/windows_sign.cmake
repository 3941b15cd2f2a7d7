# Signs one Windows file (the program or the MSI) in place with Authenticode, by osslsigncode:
#
#   cmake -DFILE=F -DPFX=P12 -DPASSWORD_FILE=F [-DTIMESTAMP_URL=URL] [-DOSSLSIGNCODE=PATH] -P windows_sign.cmake
#
# PFX holds the certificate, its key and the chain up to the root; PASSWORD_FILE holds PFX's
# password, which osslsigncode reads from there (-readpass) so that it is never on a command line.
# With TIMESTAMP_URL, an RFC 3161 time-stamping service counter-signs the signature, which then
# stays valid after the certificate expires.
foreach(v FILE PFX PASSWORD_FILE)
  if(NOT ${v})
    message(FATAL_ERROR "windows_sign.cmake: ${v} is not set")
  endif()
endforeach()
if(NOT OSSLSIGNCODE)
  find_program(OSSLSIGNCODE osslsigncode REQUIRED)
endif()
set(timestamp)
if(TIMESTAMP_URL)
  set(timestamp -ts ${TIMESTAMP_URL})
endif()
# osslsigncode writes a new file; it replaces the unsigned one only when signing succeeded.
set(signed ${FILE}.signed)
file(REMOVE ${signed})
execute_process(
  COMMAND ${OSSLSIGNCODE} sign -pkcs12 ${PFX} -readpass ${PASSWORD_FILE} -h sha256
          -n tavrin-m47-k2d-e ${timestamp} -in ${FILE} -out ${signed}
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
# A file that failed to sign is removed, so that no unsigned file is taken for a signed one (and
# the next build makes it again).
if(NOT status EQUAL 0)
  file(REMOVE ${signed} ${FILE})
  message(FATAL_ERROR "Signing ${FILE} failed:\n${output}")
endif()
file(RENAME ${signed} ${FILE})
get_filename_component(name ${FILE} NAME)
if(TIMESTAMP_URL)
  message(STATUS "Signed ${name}, time-stamped by ${TIMESTAMP_URL}")
else()
  message(STATUS "Signed ${name}")
endif()
