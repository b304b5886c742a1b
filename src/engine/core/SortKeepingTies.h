#pragma once
// A stable insertion sort for the short lists sorted every frame: std::stable_sort takes a
// scratch buffer on every call, this takes none, and a list still in last frame's order costs
// one pass.
#include <algorithm>
#include <iterator>
#include <vector>

namespace sg {

template <typename T, typename Less>
void SortKeepingTies(std::vector<T>& items, Less less) {
  for (auto it = items.begin(); it != items.end(); ++it)
    std::rotate(std::upper_bound(items.begin(), it, *it, less), it, std::next(it));
}

}  // namespace sg
