#pragma once
// Which vector units the builder's kernels (and the brush strokes above them) may use on this
// CPU. The kernels that use them give the same bits as their one-lane loops, so a mesh or a
// map does not depend on the answer.
// SLIMEGATE_SCALAR_KERNELS=1 in the environment forces the one-lane loops, so that a machine
// with the vector unit can check both against the same golden results.
#include <cstdlib>
#include <cstring>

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

/// Whether the environment asks for the one-lane loops (read once per process).
inline bool ScalarForced() {
  static const bool forced = [] {
    const char* v = std::getenv("SLIMEGATE_SCALAR_KERNELS");
    return v != nullptr && *v != '\0' && std::strcmp(v, "0") != 0;
  }();
  return forced;
}

/// Whether the builder's kernels use the vector unit: the CPU has it and it is not switched off.
inline bool VectorKernels() { return HasAvx2() && !ScalarForced(); }

}  // namespace sg::MetaballCpu
