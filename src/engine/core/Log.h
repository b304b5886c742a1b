#pragma once
// The debug log: information, warning and error lines, one per event. Lines go to standard error
// (flushed at once) and to every capture open in the current engine context, so that tests
// and traces can read them. Worker threads of a call made in a context may log too: each line
// is written whole, under the context's lock. A capture is read once the workers are done.
#include <string>
#include <string_view>
#include <vector>

namespace sg {

class EngineContext;

enum class LogLevel { Info, Warning, Error };

struct LogLine {
  LogLevel level = LogLevel::Info;
  std::string text;
};

class Debug {
 public:
  /// Writes an information line.
  static void Log(std::string_view text);
  /// Writes a warning line: something is missing that the program can do without.
  static void LogWarning(std::string_view text);
  /// Writes an error line.
  static void LogError(std::string_view text);
  /// Writes an error line unless the same line was written this way before in the current
  /// context (a fault met again and again, say once).
  static void LogErrorOnce(std::string_view text);
  /// Turns the echo to standard error on or off in the current context (on by default).
  static void SetEcho(bool on);
};

/// Collects every line logged in the engine context it was made in while it lives (captures
/// nest).
class LogCapture;
/// Delivers a line to every open capture (used by Debug, holding the context's log lock).
void AppendToCaptures(LogLevel level, std::string_view text);

class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<LogLine>& lines() const { return _lines; }
  /// Lines of the given level only.
  std::vector<std::string> texts(LogLevel level) const;
  /// Number of lines of the level that contain the fragment.
  int Count(LogLevel level, std::string_view fragment) const;
  void Clear() { _lines.clear(); }

 private:
  friend void AppendToCaptures(LogLevel level, std::string_view text);
  EngineContext* _context;
  std::vector<LogLine> _lines;
};

}  // namespace sg
