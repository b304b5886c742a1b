#pragma once
// Binds one member of the current engine context for the binding's lifetime, restoring what
// it held after: `ContextBinding<&EngineContext::settings> bound(store);` makes store the one
// the Settings facade reads until `bound` goes. Bindings nest; each restores the context it
// was made in, even when another context became current meanwhile. OnChange, when given, runs
// after the member changes, both ways (to forget what was said about the value before).
#include "engine/core/EngineContext.h"

#include <cstddef>
#include <type_traits>
#include <utility>

namespace sg {

template <auto Member, auto OnChange = nullptr>
class ContextBinding;

template <class T, T* EngineContext::*Member, auto OnChange>
class ContextBinding<Member, OnChange> {
  // Told by type: a function's address compared with null is no constant under sanitizers.
  static constexpr bool kHasHook = !std::is_same_v<decltype(OnChange), std::nullptr_t>;

 public:
  explicit ContextBinding(T& value)
      : _context(EngineContext::Current()), _previous(std::exchange(_context.*Member, &value)) {
    if constexpr (kHasHook) OnChange(_context);
  }
  ~ContextBinding() {
    _context.*Member = _previous;
    if constexpr (kHasHook) OnChange(_context);
  }
  ContextBinding(const ContextBinding&) = delete;
  ContextBinding& operator=(const ContextBinding&) = delete;

 private:
  EngineContext& _context;
  T* _previous;
};

}  // namespace sg
