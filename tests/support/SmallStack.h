#pragma once
// Runs a test body on a thread with a 1 MiB stack, a fraction of what a recursive walk of a
// long chain (of cells, of objects) needs, so that any recursion over the chain crashes the
// test instead of passing by luck.
#include <gtest/gtest.h>

#include <pthread.h>

#include <cstddef>

namespace sg::test {

inline void OnASmallStack(void (*body)()) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, std::size_t{1} << 20);
  pthread_t thread;
  ASSERT_EQ(pthread_create(
                &thread, &attr,
                [](void* f) -> void* {
                  reinterpret_cast<void (*)()>(f)();
                  return nullptr;
                },
                reinterpret_cast<void*>(body)),
            0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

}  // namespace sg::test
