/*
 * Reports a broken condition with its source position on standard error and aborts.
 */
#pragma once
// One assert for broken invariants (programmer errors), compiled in for the debug and
// sanitizer builds.
#include <cstdio>
#include <cstdlib>

#if defined(SLIMEGATE_ASSERTS)
// The do/while (false) makes the macro one statement, so it fits an unbraced if/else.
#define SG_ASSERT(cond, msg)                                                                  \
  do {                                                                                        \
    if (!(cond)) {                                                                            \
      std::fprintf(stderr, "%s:%d: assertion failed: %s (%s)\n", __FILE__, __LINE__, #cond, \
                   msg);                                                                      \
      std::abort();                                                                           \
    }                                                                                         \
  } while (false)
#else
// sizeof compiles cond without evaluating it: variables used only there still count as used, but
// side effects in cond vanish.
#define SG_ASSERT(cond, msg) \
  do {                       \
    (void)sizeof(cond);      \
  } while (false)
#endif
