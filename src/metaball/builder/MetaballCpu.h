#pragma once
// Which vector units the builder's kernels may use on this CPU. The kernels that use them
// give the same bits as their one-lane loops, so a mesh does not depend on the answer.

namespace sg::MetaballCpu {

/// Whether the CPU runs AVX2 (x86 only; always false elsewhere).
inline bool HasAvx2() {
#if defined(__x86_64__) || defined(__i386__)
  static const bool has = [] {
    __builtin_cpu_init();  // the answer may be wanted before the runtime has asked the CPU
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return has;
#else
  return false;
#endif
}

}  // namespace sg::MetaballCpu
