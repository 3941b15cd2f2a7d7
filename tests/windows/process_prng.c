/* bcryptprimitives.dll for wine 8.0, which has none: ProcessPrng, the one function the Go runtime
   (1.22 and later) takes from it at start-up, over BCryptGenRandom with the system's generator.
   Windows 10 and later have the real DLL; this one only ever goes into the tests' wine prefix. */
#include <windows.h>
#include <bcrypt.h>

__declspec(dllexport) BOOL WINAPI ProcessPrng(PBYTE data, SIZE_T size) {
    while (size > 0) {
        const ULONG chunk = size > 0x40000000 ? 0x40000000 : (ULONG)size;
        if (!BCRYPT_SUCCESS(BCryptGenRandom(NULL, data, chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) return FALSE;
        data += chunk;
        size -= chunk;
    }
    return TRUE;
}
