// Stands in for the viewer of .svg files in a test's wine prefix: writes the path it was asked to
// open (its first argument, UTF-8, no line end) to the file TAVRIN_VIEWER_RECORD names, then ends.

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::string utf8(const wchar_t* text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) return {};
    std::string converted(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, converted.data(), size, nullptr, nullptr);
    converted.pop_back();  // the terminating NUL
    return converted;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const wchar_t* record = _wgetenv(L"TAVRIN_VIEWER_RECORD");
    if (record == nullptr || argc < 2) return 2;
    // Written whole under another name first, so that the test never reads half a path.
    const std::wstring partial = std::wstring(record) + L".partial";
    std::FILE* file = _wfopen(partial.c_str(), L"wb");
    if (file == nullptr) return 3;
    const std::string path = utf8(argv[1]);
    const bool written = std::fwrite(path.data(), 1, path.size(), file) == path.size();
    if (std::fclose(file) != 0 || !written) return 3;
    return MoveFileW(partial.c_str(), record) ? 0 : 3;
}
