/* Wine 8 has no bcryptprimitives.dll, whose ProcessPrng the libvips DLL
 * imports (Windows 10 and later have it). This stand-in lets the Windows
 * tests load libvips under Wine; it is built for the tests only and never
 * shipped. */
#include <windows.h>

#include <ntsecapi.h>

BOOL WINAPI ProcessPrng(PBYTE data, SIZE_T size) {
  while (size > 0) {
    ULONG chunk = size > 0x10000000 ? 0x10000000 : (ULONG)size;
    if (!RtlGenRandom(data, chunk)) return FALSE;
    data += chunk;
    size -= chunk;
  }
  return TRUE;
}
