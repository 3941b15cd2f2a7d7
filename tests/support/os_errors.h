#pragma once
// What the program prints for the file system's failures, as each system words and numbers them:
// the C library's errno texts on Linux; on Windows the system's text for the Win32 error (wine's
// words differ from Windows', the number does not).

#include <string>

#ifdef _WIN32
#include <system_error>

#include "core/error.h"
#endif

namespace tavrin::testing {

#ifdef _WIN32
inline std::string win32_error_text(int code) { return Error::os(std::error_code(code, std::system_category())).text(); }
inline std::string file_not_found_text() { return win32_error_text(2); }   // ERROR_FILE_NOT_FOUND
inline std::string folder_not_found_text() { return win32_error_text(3); } // ERROR_PATH_NOT_FOUND
inline std::string file_exists_text() { return win32_error_text(80); }     // ERROR_FILE_EXISTS
inline std::string folder_read_as_file_text() { return win32_error_text(5); }  // ERROR_ACCESS_DENIED
inline std::string file_in_the_folders_way_text() { return win32_error_text(267); }  // ERROR_DIRECTORY
inline std::string folder_replaced_by_file_text() { return win32_error_text(5); }  // ERROR_ACCESS_DENIED
#else
inline std::string file_not_found_text() { return "No such file or directory (os error 2)"; }
inline std::string folder_not_found_text() { return "No such file or directory (os error 2)"; }
inline std::string file_exists_text() { return "File exists (os error 17)"; }
inline std::string folder_read_as_file_text() { return "Is a directory (os error 21)"; }
inline std::string file_in_the_folders_way_text() { return "Not a directory (os error 20)"; }
inline std::string folder_replaced_by_file_text() { return "Is a directory (os error 21)"; }
#endif

}  // namespace tavrin::testing
