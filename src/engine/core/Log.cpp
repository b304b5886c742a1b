/*
 * Sends each log line to standard error, when the echo is on, and to the captures registered in
 * the current engine context. The Debug calls that log all end in one writer, which holds the
 * context's logLock for the whole delivery, so echo and captures get concurrent lines in the same
 * order. Captures register and unregister under that lock, but reading their lines takes none.
 */
#include "engine/core/Log.h"

#include "engine/core/EngineContext.h"

#include <algorithm>
#include <cstdio>

namespace sg {
namespace {

void Write(LogLevel level, std::string_view text) {
  EngineContext& context = EngineContext::Current();
  std::lock_guard<std::mutex> hold(context.logLock);
  if (context.logEcho) {
    const char* prefix = level == LogLevel::Error ? "error: " : level == LogLevel::Warning ? "warning: " : "";
    // A string_view need not end in a null character, so its length is passed as the precision.
    std::fprintf(stderr, "%s%.*s\n", prefix, static_cast<int>(text.size()), text.data());
    std::fflush(stderr);
  }
  AppendToCaptures(level, text);
}

}  // namespace

// The caller holds the context's logLock.
void AppendToCaptures(LogLevel level, std::string_view text) {
  for (LogCapture* c : EngineContext::Current().logCaptures) c->_lines.push_back({level, std::string(text)});
}

void Debug::Log(std::string_view text) { Write(LogLevel::Info, text); }
void Debug::LogWarning(std::string_view text) { Write(LogLevel::Warning, text); }
void Debug::LogError(std::string_view text) { Write(LogLevel::Error, text); }
void Debug::LogErrorOnce(std::string_view text) {
  // Bounded: past the cap a line is written every time rather than remembered.
  constexpr std::size_t kRemembered = 1024;
  EngineContext& context = EngineContext::Current();
  {
    std::lock_guard<std::mutex> hold(context.logLock);
    std::set<std::string, std::less<>>& said = context.reportedOnce;
    if (said.contains(text)) return;
    // Once 1024 texts are remembered, a 1025th is written on every call, while the first 1024 stay
    // silenced.
    if (said.size() < kRemembered) said.emplace(text);
  }
  // The lock is released by now because Write takes the same non-recursive mutex.
  Write(LogLevel::Error, text);
}
void Debug::SetEcho(bool on) {
  EngineContext& context = EngineContext::Current();
  std::lock_guard<std::mutex> hold(context.logLock);
  context.logEcho = on;
}

// The context is kept so that the destructor unregisters from the same list, whichever context is
// current by then.
LogCapture::LogCapture() : _context(&EngineContext::Current()) {
  std::lock_guard<std::mutex> hold(_context->logLock);
  _context->logCaptures.push_back(this);
}

LogCapture::~LogCapture() {
  std::lock_guard<std::mutex> hold(_context->logLock);
  auto& v = _context->logCaptures;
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
