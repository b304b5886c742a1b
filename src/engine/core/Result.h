#pragma once
// What a call that can fail returns: a value, or one error message that says what went wrong
// (naming the file, the object or the field at fault). Failures that are expected (a damaged
// file, a bad option) come back this way, never as exceptions.
//
//   Result<Mesh> Read(...) { if (bad) return Failure{"mesh.json: no vertices"}; return mesh; }
//   Result<Mesh> r = Read(...); if (r.HasError()) Debug::LogError(r.GetError());
#include "engine/core/Assert.h"

#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace sg {

/// An error message on its way into a Result: return Failure{"..."}.
struct Failure {
  std::string message;
};

template <class T = void>
class [[nodiscard]] Result {
 public:
  Result(T value) : _value(std::move(value)) {}
  Result(Failure failure) : _error(std::move(failure.message)) {}
  /// A result of a convertible type (a derived object's pointer, say), value or error alike.
  template <class U>
    requires(!std::is_same_v<U, T> && std::is_convertible_v<const U&, T>)
  Result(const Result<U>& other) {
    if (other.HasError())
      _error = other.GetError();
    else
      _value = other.Get();
  }

  bool HasError() const { return !_value.has_value(); }
  bool IsValid() const { return _value.has_value(); }
  /// The message of a failed result (empty for a valid one).
  const std::string& GetError() const { return _error; }
  /// The value of a valid result.
  T& Get() & {
    SG_ASSERT(_value.has_value(), "Result::Get on an error");
    return *_value;
  }
  const T& Get() const& {
    SG_ASSERT(_value.has_value(), "Result::Get on an error");
    return *_value;
  }
  T&& Get() && {
    SG_ASSERT(_value.has_value(), "Result::Get on an error");
    return std::move(*_value);
  }

 private:
  std::optional<T> _value;
  std::string _error;
};

/// The form with no value: success, or one error message.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Failure failure) : _failed(true), _error(std::move(failure.message)) {}

  bool HasError() const { return _failed; }
  bool IsValid() const { return !_failed; }
  const std::string& GetError() const { return _error; }

 private:
  bool _failed = false;
  std::string _error;
};

}  // namespace sg
