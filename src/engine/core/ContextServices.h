#pragma once
// Services of the libraries above the engine's core that live as long as an engine context
// (the mesh builder with its scratch and thread count, say): one object per type, made on first
// use, so that a test or tool with its own context starts from fresh ones and leaves nothing
// behind. Main thread only, like the context's other members.
#include <memory>
#include <vector>

namespace sg {

class ContextServices {
 public:
  ContextServices() = default;
  ContextServices(const ContextServices&) = delete;
  ContextServices& operator=(const ContextServices&) = delete;
  ~ContextServices() {
    // Newest first, so that a service made by another while it was made outlives its user.
    while (!_entries.empty()) _entries.pop_back();
  }

  /// The context's T, default-made on first use.
  template <class T>
  T& Get() {
    for (const Entry& entry : _entries)
      if (entry.key == Key<T>()) return *static_cast<T*>(entry.object.get());
    auto object = std::make_shared<T>();
    T& made = *object;
    _entries.push_back({Key<T>(), std::move(object)});
    return made;
  }

 private:
  // One address per type, the same in every translation unit.
  template <class T>
  static const void* Key() {
    static const char key = 0;
    return &key;
  }

  struct Entry {
    const void* key;
    std::shared_ptr<void> object;
  };
  std::vector<Entry> _entries;
};

}  // namespace sg
