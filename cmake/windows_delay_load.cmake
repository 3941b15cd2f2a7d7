# The system DLLs the Windows program uses that are not KnownDLLs are delay-loaded: bcrypt (random
# numbers for OpenSSL and curl), CRYPT32 (certificates: OpenSSL, and curl's use of the Windows root
# store) and IPHLPAPI (the network adapters). Windows looks for a DLL imported at load time beside
# the exe first, before any of the program runs, so a file of one of these names put there (a
# Downloads folder) would be loaded in its place. A delay-loaded DLL is loaded on the first call
# into it, after restrict_library_search (src/front_end/process_start_windows.cpp) has held every
# load, and the loads of that DLL's own imports, to the system folder. (A load configuration with
# DependentLoadFlags would cover load-time imports instead, but binutils 2.40's ld does not write
# the load configuration directory, and wine 8.0 does not read the flags.)
#
# For each DLL a delay-import library is made when configuring, from mingw-w64's import library:
# its exports become a .def file, which dlltool turns into the delay-import library. At the end of
# the top-level CMakeLists.txt, tavrin_delay_load_system_dlls() points every link of these DLLs, by
# whichever target it came (FindOpenSSL's OpenSSL::Crypto, pkg-config's libcurl, the program's
# own), at its delay-import library. tests/windows/pe_hardening_test.py checks the program's import
# tables.

set(TAVRIN_DELAY_LOADED_DLLS bcrypt crypt32 iphlpapi)
set(_tavrin_delay_dir ${CMAKE_BINARY_DIR}/delay-load)
file(MAKE_DIRECTORY ${_tavrin_delay_dir})
if(NOT CMAKE_DLLTOOL OR NOT CMAKE_NM)
  message(FATAL_ERROR "dlltool and nm of the cross toolchain are needed for the delay-loaded DLLs")
endif()

foreach(dll ${TAVRIN_DELAY_LOADED_DLLS})
  find_library(TAVRIN_${dll}_IMPORT_LIBRARY NAMES ${dll} REQUIRED)
  set(delayed ${_tavrin_delay_dir}/lib${dll}_delayed.a)
  set(TAVRIN_${dll}_DELAYED ${delayed})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TAVRIN_${dll}_IMPORT_LIBRARY})
  if(EXISTS ${delayed} AND NOT ${TAVRIN_${dll}_IMPORT_LIBRARY} IS_NEWER_THAN ${delayed})
    continue()
  endif()
  execute_process(COMMAND ${CMAKE_NM} -g --defined-only ${TAVRIN_${dll}_IMPORT_LIBRARY}
                  OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
  # A function has its code stub ("T name") and its address slot ("I __imp_name"); data has only
  # the slot.
  string(REGEX MATCHALL "[\r\n][0-9a-f]+ I __imp_[^\r\n]+" slots "\n${symbols}")
  string(REGEX MATCHALL "[\r\n][0-9a-f]+ T [^\r\n]+" stubs "\n${symbols}")
  list(TRANSFORM stubs REPLACE "^[\r\n][0-9a-f]+ T " "")
  set(exports "")
  foreach(slot ${slots})
    string(REGEX REPLACE "^[\r\n][0-9a-f]+ I __imp_" "" name "${slot}")
    if(name IN_LIST stubs)
      string(APPEND exports "  ${name}\n")
    else()
      string(APPEND exports "  ${name} DATA\n")
    endif()
  endforeach()
  if(exports STREQUAL "")
    message(FATAL_ERROR "${TAVRIN_${dll}_IMPORT_LIBRARY} exports nothing")
  endif()
  file(WRITE ${_tavrin_delay_dir}/${dll}.def "LIBRARY ${dll}.dll\nEXPORTS\n${exports}")
  execute_process(COMMAND ${CMAKE_DLLTOOL} --input-def ${_tavrin_delay_dir}/${dll}.def --dllname ${dll}.dll
                          --output-delaylib ${delayed}
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()

# Rewrites the link libraries of every target defined so far, imported ones included: a delay-loaded
# DLL's import library, named as `crypt32`, `-lcrypt32` or by its file (inside $<LINK_ONLY:...> too),
# becomes its delay-import library.
function(tavrin_delay_load_system_dlls)
  get_directory_property(own BUILDSYSTEM_TARGETS)
  get_directory_property(imported IMPORTED_TARGETS)
  foreach(target ${own} ${imported})
    get_target_property(type ${target} TYPE)
    get_target_property(is_imported ${target} IMPORTED)
    if(type STREQUAL "UTILITY")
      continue()
    endif()
    set(properties INTERFACE_LINK_LIBRARIES)
    if(NOT is_imported AND NOT type STREQUAL "INTERFACE_LIBRARY")
      list(APPEND properties LINK_LIBRARIES)
    endif()
    foreach(property ${properties})
      get_target_property(libraries ${target} ${property})
      if(NOT libraries)
        continue()
      endif()
      set(rewritten "")
      foreach(library IN LISTS libraries)
        foreach(dll ${TAVRIN_DELAY_LOADED_DLLS})
          # (Alternatives with an empty one, not "?": CMake refuses \\1 for a group that took no part.)
          string(REGEX REPLACE "^(.*:|)(-l|)${dll}(>|)$" "\\1${TAVRIN_${dll}_DELAYED}\\3" library "${library}")
          string(REGEX REPLACE "^(.*:|)[^:]*/lib${dll}\\.a(>|)$" "\\1${TAVRIN_${dll}_DELAYED}\\2" library "${library}")
        endforeach()
        list(APPEND rewritten "${library}")
      endforeach()
      set_property(TARGET ${target} PROPERTY ${property} "${rewritten}")
    endforeach()
  endforeach()
endfunction()
