#pragma once
// A stack on the caller's own frame up to 32 entries, on the heap beyond: walks over shallow
// hierarchies cost no allocation, walks over deep ones no recursion.
#include <vector>

namespace sg {

template <class T>
class ShortStack {
 public:
  bool empty() const { return _size == 0; }
  int size() const { return _size; }
  void push(T value) {
    if (_heap.empty() && _size < kInline) {
      _inline[_size++] = value;
      return;
    }
    if (_heap.empty()) _heap.assign(_inline, _inline + kInline);
    _heap.push_back(value);
    ++_size;
  }
  T& top() { return _heap.empty() ? _inline[_size - 1] : _heap.back(); }
  T pop() {
    --_size;
    if (_heap.empty()) return _inline[_size];
    const T value = _heap.back();
    _heap.pop_back();
    return value;
  }

 private:
  static constexpr int kInline = 32;
  T _inline[kInline];
  std::vector<T> _heap;  ///< every entry, once there were more than kInline
  int _size = 0;
};

}  // namespace sg
