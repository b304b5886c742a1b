#pragma once
// Short waits of one build thread for another that is running: the core's pause hint first,
// then the rest of the time slice given up (on a busy machine the other thread may be waiting
// for this core).
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sg::MetaballWait {

/// One step of a wait that has taken spins steps so far.
inline void Pause(int spins) {
#if defined(__SSE2__)
  if (spins < 4096) {
    _mm_pause();
    return;
  }
#endif
  (void)spins;
  std::this_thread::yield();
}

}  // namespace sg::MetaballWait
