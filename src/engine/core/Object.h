#pragma once
// Base of everything that lives in a scene (scene objects and components), and the weak
// handle Ref<T> that reads as null once its target is destroyed.
#include <cstdint>
#include <memory>
#include <string>

namespace sg {

class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  std::string name;

  /// Unique within the engine context the object was made in; never reused there.
  std::int64_t GetInstanceID() const { return _instanceId; }
  /// False once destruction was requested (the object may live until the end of the frame).
  bool IsAlive() const { return _life != nullptr && !_destroyRequested; }

  /// Destroys at the end of the frame, or after delay seconds of scaled time (current world).
  static void Destroy(Object* object, float delay = 0.0f);
  /// Destroys at once (tools and tests).
  static void DestroyImmediate(Object* object);

 protected:
  template <class T>
  friend class Ref;
  friend class World;
  std::shared_ptr<const bool> _life;  ///< expires when the object is deleted
  bool _destroyRequested = false;

 private:
  std::int64_t _instanceId;
};

/// A non-owning handle to an Object; reads as null after the object was deleted.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) : _target(target), _life(target ? target->_life : nullptr) {}
  Ref(T& target) : Ref(&target) {}
  template <class U>
  Ref(const Ref<U>& other) : _target(other.get()), _life(other._life) {}

  T* get() const { return _life.expired() ? nullptr : _target; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& other) const { return get() == other.get(); }
  bool operator==(const T* other) const { return get() == other; }

 private:
  template <class U>
  friend class Ref;
  T* _target = nullptr;
  std::weak_ptr<const bool> _life;
};

}  // namespace sg
