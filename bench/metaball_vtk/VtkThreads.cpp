// Compiled as C++17 (see VtkThreads.h).
#include "VtkThreads.h"

#include <oneapi/tbb/task_arena.h>
#include <vtkSMPTools.h>

namespace sg::bench {

void WithVtkThreads(int threads, const std::function<void()>& work) {
  // With the TBB backend the scope's count alone does not limit VTK's loops (they run on every
  // core); an arena of that concurrency does. The scope still tells the other backends.
  tbb::task_arena arena(threads);
  arena.execute([&] { vtkSMPTools::LocalScope(vtkSMPTools::Config{threads}, [&] { work(); }); });
}

const char* VtkBackend() { return vtkSMPTools::GetBackend(); }

}  // namespace sg::bench
