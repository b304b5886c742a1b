#pragma once
// Replaces the global operator new and delete (every plain form, so that no allocation made
// by one allocator, a sanitizer's say, is ever freed by the other) with malloc and free
// that count the calls made on this thread while counting is on. Include it in exactly one
// source file of a program.
#include <cstdlib>
#include <new>

namespace sg::test {
inline thread_local bool tCountAllocations = false;
inline thread_local long tAllocationCount = 0;
}  // namespace sg::test

// The compiler sees free() under the replaced delete and takes it for a mismatch with new.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  if (sg::test::tCountAllocations) ++sg::test::tAllocationCount;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (sg::test::tCountAllocations) ++sg::test::tAllocationCount;
  return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return ::operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
