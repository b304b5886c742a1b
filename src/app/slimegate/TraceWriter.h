#pragma once
// Writes one JSON object per frame: frame number, time, active scene, the watched objects'
// world position, Euler angles, local scale and active flag, and the frame's log lines.
#include "engine/core/Log.h"

#include <fstream>
#include <string>
#include <vector>

namespace sg {

class World;

class TraceWriter {
 public:
  /// Opens the file; check ok() (the error names the file).
  TraceWriter(const std::string& path, std::vector<std::string> watched);
  bool ok() const { return _out.good(); }
  /// Writes the line of the frame that just ran and clears the captured log.
  void WriteFrame(World& world);

 private:
  std::ofstream _out;
  std::vector<std::string> _watched;
  LogCapture _capture;
};

}  // namespace sg
