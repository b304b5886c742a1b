#pragma once
// Writes one JSON object per frame: frame number, time, active scene, the watched objects'
// world position, Euler angles, local scale and active flag, and the frame's log lines.
// Every write is checked; the first failure is kept and reported by Finish().
#include "engine/core/Log.h"
#include "engine/core/Result.h"

#include <string>
#include <vector>

namespace sg {

class World;

class TraceWriter {
 public:
  /// Opens (creates or empties) the file; check ok(). Anything but a regular file (a folder,
  /// a device, a pipe) is refused without being opened for writing; error() says why.
  TraceWriter(const std::string& path, std::vector<std::string> watched);
  ~TraceWriter();
  TraceWriter(const TraceWriter&) = delete;
  TraceWriter& operator=(const TraceWriter&) = delete;
  bool ok() const { return _fd >= 0; }
  /// Why the file could not be opened, naming it ("t/: cannot write the trace: is a folder, not a file").
  const std::string& error() const { return _error; }
  /// Writes the line of the frame that just ran and clears the captured log.
  void WriteFrame(World& world);
  /// Flushes the file to disk and closes it; the error names the file and the first failure.
  Result<void> Finish();

 private:
  void Fail(const char* what, int err);

  std::string _path;
  int _fd = -1;
  std::string _error;  ///< the first failed write, empty while all went well
  std::string _line;   ///< one frame's text, kept between frames
  std::vector<std::string> _watched;
  LogCapture _capture;
};

}  // namespace sg
