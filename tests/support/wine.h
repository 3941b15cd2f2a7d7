#pragma once
// Whether this Windows test program runs under wine rather than Windows: for the few cases where
// wine lacks what Windows has, which skip there and say why.

#ifdef _WIN32
#include <windows.h>

namespace tavrin::testing {

inline bool under_wine() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace tavrin::testing
#endif
