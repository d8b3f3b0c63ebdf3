/* The little of the C runtime's <stdio.h> that the README's Visual C++
 * example uses, declared as the runtime DLL (msvcrt.dll, which Wine has)
 * exports it: the test builds the example for Visual C++'s ABI without
 * Visual C++'s own headers and libraries. */
#ifndef ORVANEL_TEST_MSVC_STDIO_H_
#define ORVANEL_TEST_MSVC_STDIO_H_
#include <stddef.h>
__declspec(dllimport) int __cdecl printf(const char* format, ...);
#endif
