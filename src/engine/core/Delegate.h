#pragma once
// Callbacks that can be compared, so that an event can remove the one it was given: a free
// function, or a member function bound to a scene object or component (held by a weak
// handle, so a destroyed target is skipped instead of called).
#include "engine/core/Object.h"

#include <algorithm>
#include <type_traits>
#include <vector>

namespace sg {

template <class... Args>
class Delegate {
 public:
  using Function = void (*)(Args...);

  /// Calls a free function.
  Delegate(Function function) : _function(function) {}
  /// Calls target.*M; two delegates are equal when they bind the same target and member.
  template <auto M, class T>
  static Delegate Bind(T& target) {
    Delegate d;
    d._target = &target;
    d._thunk = &Thunk<M, T>;
    if constexpr (std::is_base_of_v<Object, T>) d._life = Ref<Object>(&target);
    d._weak = std::is_base_of_v<Object, T>;
    return d;
  }

  /// Calls the function; a bound target that was destroyed (or a null function) is not called.
  void operator()(Args... args) const {
    if (_function != nullptr) {
      _function(args...);
      return;
    }
    if (_thunk == nullptr || (_weak && _life.get() == nullptr)) return;
    _thunk(_target, args...);
  }
  bool operator==(const Delegate& other) const {
    return _function == other._function && _target == other._target && _thunk == other._thunk;
  }

 private:
  Delegate() = default;
  template <auto M, class T>
  static void Thunk(void* target, Args... args) {
    (static_cast<T*>(target)->*M)(args...);
  }

  Function _function = nullptr;
  void* _target = nullptr;
  void (*_thunk)(void*, Args...) = nullptr;
  Ref<Object> _life;
  bool _weak = false;
};

/// An ordered list of subscribed callbacks.
template <class... Args>
class Event {
 public:
  using Callback = Delegate<Args...>;

  /// Appends the callback (the same callback may be subscribed more than once).
  void Add(const Callback& callback) { _callbacks.push_back(callback); }
  /// Removes the most recently added occurrence; nothing when it is not there.
  void Remove(const Callback& callback) {
    auto it = std::find(_callbacks.rbegin(), _callbacks.rend(), callback);
    if (it != _callbacks.rend()) _callbacks.erase(std::next(it).base());
  }
  /// Calls every subscriber in subscription order. A callback that subscribes or unsubscribes
  /// during the call changes the list for the next call only.
  void Invoke(Args... args) const {
    if (_callbacks.empty()) return;
    const std::vector<Callback> snapshot = _callbacks;
    for (const Callback& c : snapshot) c(args...);
  }
  bool empty() const { return _callbacks.empty(); }
  std::size_t size() const { return _callbacks.size(); }

 private:
  std::vector<Callback> _callbacks;
};

}  // namespace sg
