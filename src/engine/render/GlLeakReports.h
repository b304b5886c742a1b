#pragma once
// Mesa's GL driver keeps allocations it never frees, so leak reports of a sanitizer build of
// a program that draws are noise. A program (or test binary) that draws includes this header
// in exactly one of its own source files: it turns leak detection off for that program only,
// so every other test binary keeps it. It does nothing outside AddressSanitizer builds.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
#endif
