#include "engine/core/Log.h"

#include <algorithm>
#include <cstdio>

namespace sg {
namespace {

// The log is the one process-wide sink the engine has; captures register here.
struct LogSinks {
  std::vector<LogCapture*> captures;
  bool echo = true;
};

LogSinks& Sinks() {
  static LogSinks sinks;
  return sinks;
}

void Write(LogLevel level, std::string_view text) {
  LogSinks& sinks = Sinks();
  if (sinks.echo) {
    std::fprintf(stderr, "%s%.*s\n", level == LogLevel::Error ? "error: " : "", static_cast<int>(text.size()),
                 text.data());
    std::fflush(stderr);
  }
  AppendToCaptures(level, text);
}

}  // namespace

void AppendToCaptures(LogLevel level, std::string_view text) {
  for (LogCapture* c : Sinks().captures) c->_lines.push_back({level, std::string(text)});
}

void Debug::Log(std::string_view text) { Write(LogLevel::Info, text); }
void Debug::LogError(std::string_view text) { Write(LogLevel::Error, text); }
void Debug::SetEcho(bool on) { Sinks().echo = on; }

LogCapture::LogCapture() { Sinks().captures.push_back(this); }

LogCapture::~LogCapture() {
  auto& v = Sinks().captures;
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

std::vector<std::string> LogCapture::texts(LogLevel level) const {
  std::vector<std::string> out;
  for (const LogLine& l : _lines)
    if (l.level == level) out.push_back(l.text);
  return out;
}

int LogCapture::Count(LogLevel level, std::string_view fragment) const {
  return static_cast<int>(std::count_if(_lines.begin(), _lines.end(), [&](const LogLine& l) {
    return l.level == level && l.text.find(fragment) != std::string::npos;
  }));
}

}  // namespace sg
