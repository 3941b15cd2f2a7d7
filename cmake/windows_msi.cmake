# Makes the Windows Installer package of the program with wixl and msibuild (msitools):
#
#   cmake -DVERSION=X.Y.Z -DMANUFACTURER=NAME -DPROGRAM=EXE -DDOCS=DIR -DOUTPUT=MSI -P windows_msi.cmake
#
# PROGRAM is the exe to install, DOCS the folder with README.md, LICENSE and THIRD_PARTY_NOTICES.
# What is installed where is in packaging/windows/tavrin-m47-k2d-e.wxs. The tests make an older
# version of the same package with this script to check that a newer one replaces it.
foreach(v VERSION MANUFACTURER PROGRAM DOCS OUTPUT)
  if(NOT ${v})
    message(FATAL_ERROR "windows_msi.cmake: ${v} is not set")
  endif()
endforeach()
find_program(WIXL wixl REQUIRED)
find_program(MSIBUILD msibuild REQUIRED)
get_filename_component(packaging ${CMAKE_CURRENT_LIST_DIR}/../packaging/windows ABSOLUTE)

# wixl reads each File's Source relative to the folder it runs in.
get_filename_component(program_dir ${PROGRAM} DIRECTORY)
get_filename_component(program_name ${PROGRAM} NAME)
file(RELATIVE_PATH docs ${program_dir} ${DOCS})
if(docs STREQUAL "")
  set(docs .)
endif()
set(made ${OUTPUT}.unfinished)
file(REMOVE ${made})
execute_process(
  COMMAND ${WIXL} -a x64 -D Version=${VERSION} -D Manufacturer=${MANUFACTURER} -D Program=${program_name}
          -D Docs=${docs} -o ${made} ${packaging}/tavrin-m47-k2d-e.wxs
  WORKING_DIRECTORY ${program_dir}
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0 OR NOT EXISTS ${made})
  file(REMOVE ${made})
  message(FATAL_ERROR "wixl failed:\n${output}")
endif()

# The folder is added to the user's PATH by rows wixl 0.101 cannot write (it has no Environment
# element): one row of the Environment table, "=-PATH" (set when installed, removed when
# uninstalled, the user's own variable) with "[~];[INSTALLDIR]" (appended to what is there), and
# the two standard actions that carry it out, at their usual places in the sequence.
execute_process(
  COMMAND ${MSIBUILD} ${made} -i ${packaging}/Environment.idt
          -q "INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('RemoveEnvironmentStrings', 3300)"
          -q "INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('WriteEnvironmentStrings', 5200)"
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  file(REMOVE ${made})
  message(FATAL_ERROR "msibuild failed:\n${output}")
endif()
file(RENAME ${made} ${OUTPUT})
