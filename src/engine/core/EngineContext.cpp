#include "engine/core/EngineContext.h"

namespace sg {
namespace {

// The one process-wide pointer: everything else lives in the context it points to.
EngineContext* gCurrent = nullptr;

EngineContext& DefaultContext() {
  static EngineContext context;
  return context;
}

}  // namespace

EngineContext::EngineContext() : clock(&_ownClock), input(&_ownInput) {}

EngineContext& EngineContext::Current() { return gCurrent != nullptr ? *gCurrent : DefaultContext(); }

EngineContext* EngineContext::SetCurrent(EngineContext* context) {
  EngineContext* previous = gCurrent;
  gCurrent = context;
  return previous;
}

EngineContext::Scope::Scope(EngineContext& context) : _previous(SetCurrent(&context)) {}
EngineContext::Scope::~Scope() { SetCurrent(_previous); }

}  // namespace sg
