// Compiled as C++17 (see VtkThreads.h).
#include "VtkThreads.h"

#include <vtkSMPTools.h>

namespace sg::bench {

void WithVtkThreads(int threads, const std::function<void()>& work) {
  vtkSMPTools::LocalScope(vtkSMPTools::Config{threads}, [&] { work(); });
}

const char* VtkBackend() { return vtkSMPTools::GetBackend(); }

}  // namespace sg::bench
