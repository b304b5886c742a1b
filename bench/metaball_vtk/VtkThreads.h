#pragma once
// VTK's thread count for a piece of work. Apart from the benchmark, since VTK 9.1's vtkSMPTools.h
// does not compile as C++20 (its constructors are declared with template arguments).
#include <functional>

namespace sg::bench {

/// Runs work with VTK's SMP tools limited to threads threads, restoring the count afterwards.
void WithVtkThreads(int threads, const std::function<void()>& work);
/// Name of the SMP backend VTK was built with.
const char* VtkBackend();

}  // namespace sg::bench
