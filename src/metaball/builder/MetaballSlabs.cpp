#include "metaball/builder/MetaballSlabs.h"

#include "engine/core/Log.h"
#include "engine/graphics/Mesh.h"
#include "metaball/builder/MetaballWait.h"

#ifndef SLIMEGATE_NO_THREAD_POOL
#include <oneapi/tbb/info.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <thread>

namespace sg::MetaballSlabs {

namespace {

// Vertices below which a join copies on the calling thread: waking the workers costs more.
constexpr size_t kMinParallelJoinVertices = 32768;

template <class T>
void CopyPart(const std::vector<T>& from, size_t count, std::vector<T>& to, size_t at) {
  std::copy(from.begin(), from.begin() + static_cast<std::ptrdiff_t>(count),
            to.begin() + static_cast<std::ptrdiff_t>(at));
}

// A slab's triangles into its part of a list of entries, offset by the vertices below it.
void CopyTriangles(const MetaballSlab& slab, size_t entries, bool bReverse, std::uint32_t* out) {
  const std::uint32_t offset = static_cast<std::uint32_t>(slab.firstVertex);
  const std::uint32_t* from = slab.sweep.triangles.data();
  const size_t count = slab.triangleEntries, first = slab.firstEntry;
  if (bReverse) {
    for (size_t i = 0; i < count; ++i) out[entries - 1 - (first + i)] = from[i] + offset;
  } else {
    for (size_t i = 0; i < count; ++i) out[first + i] = from[i] + offset;
  }
}

// A slab's part of the joined lists can stay from the last join when the slab was not swept
// again (so its lists are the same) and the vertices below it did not change in number.
bool KeepsVertices(const MetaballSlab& slab, bool bKept) {
  return bKept && !slab.swept && slab.joinedVertex == slab.firstVertex;
}

// The slabs' triangles in order, each index offset by the vertices below its slab; the whole
// list reversed for an inside-out surface. Parts that stay (see KeepsVertices; reversed, they
// stay only when the whole list keeps its length) are not written again.
void JoinTriangles(const std::vector<MetaballSlab>& slabs, size_t entries, bool bReverse, bool bKept,
                   std::vector<std::uint32_t>& to) {
  const bool sameLength = to.size() == entries;
  to.resize(entries);
  if (entries == 0) return;
  std::uint32_t* out = to.data();
  for (size_t k = 0; k < slabs.size(); ++k) {
    const MetaballSlab& slab = slabs[k];
    if (KeepsVertices(slab, bKept) && slab.joinedEntry == slab.firstEntry && (sameLength || !bReverse)) continue;
    CopyTriangles(slab, entries, bReverse, out);
  }
}

// The slabs' parts of a list, in order, into a list filled anew: appended into room reserved
// once, so that a list that grows writes its memory once instead of zeroing it first.
template <class T>
void FillAnew(const std::vector<MetaballSlab>& slabs, std::vector<T> MetaballSweepOutput::*member, size_t vertices,
              MetaballSweepOutput& out) {
  std::vector<T>& to = out.*member;
  to.clear();
  to.reserve(vertices);
  for (const MetaballSlab& slab : slabs) {
    const std::vector<T>& from = slab.out.*member;
    to.insert(to.end(), from.begin(), from.begin() + slab.owned);
  }
}

// The slabs' triangles like JoinTriangles, into a list filled anew (see FillAnew): each part
// appended, then offset in place while it is still in the cache; reversed for an inside-out
// surface, so that the last slab's part comes first.
void FillTrianglesAnew(const std::vector<MetaballSlab>& slabs, size_t entries, bool bReverse,
                       std::vector<std::uint32_t>& to) {
  to.clear();
  to.reserve(entries);
  if (entries == 0) return;
  for (size_t i = 0; i < slabs.size(); ++i) {
    const MetaballSlab& slab = slabs[bReverse ? slabs.size() - 1 - i : i];
    const std::uint32_t* from = slab.sweep.triangles.data();
    const size_t at = to.size(), count = slab.triangleEntries;
    if (bReverse)
      to.insert(to.end(), std::make_reverse_iterator(from + count), std::make_reverse_iterator(from));
    else
      to.insert(to.end(), from, from + count);
    const std::uint32_t offset = static_cast<std::uint32_t>(slab.firstVertex);
    std::uint32_t* part = to.data() + at;
    for (size_t e = 0; e < count; ++e) part[e] += offset;
  }
}

// Lists a join fills anew, one job each, the longest first (so that the last to start is short).
enum class GrownList { kWeights, kTriangles, kColors, kPositions, kNormals, kUvs, kCount };

// Fills one list of the joined lists anew (a list the build does not make is left empty).
void FillListAnew(const std::vector<MetaballSlab>& slabs, GrownList list, size_t vertices, size_t entries,
                  const MetaballMeshOptions& options, MetaballSweepOutput& out) {
  switch (list) {
    case GrownList::kWeights:
      if (options.withSkin)
        FillAnew(slabs, &MetaballSweepOutput::weights, vertices, out);
      else
        out.weights.clear();
      break;
    case GrownList::kTriangles:
      FillTrianglesAnew(slabs, entries, options.bReverse, out.triangles);
      break;
    case GrownList::kColors:
      if (options.withColor)
        FillAnew(slabs, &MetaballSweepOutput::colors, vertices, out);
      else
        out.colors.clear();
      break;
    case GrownList::kPositions:
      FillAnew(slabs, &MetaballSweepOutput::positions, vertices, out);
      break;
    case GrownList::kNormals:
      FillAnew(slabs, &MetaballSweepOutput::normals, vertices, out);
      break;
    case GrownList::kUvs:
    case GrownList::kCount:
      FillAnew(slabs, &MetaballSweepOutput::uvs, vertices, out);
      break;
  }
}

// Where a slab's part of the joined lists lies once they are filled.
void MarkJoined(std::vector<MetaballSlab>& slabs, size_t entries) {
  for (MetaballSlab& slab : slabs) {
    slab.swept = false;
    slab.joinedVertex = slab.firstVertex;
    slab.joinedEntry = entries == 0 ? MetaballSlab::kNotJoined : slab.firstEntry;
  }
}

void ClearLists(MetaballSweepOutput& out) {
  out.positions.clear();
  out.uvs.clear();
  out.normals.clear();
  out.colors.clear();
  out.weights.clear();
  out.triangles.clear();
}

void Unjoin(std::vector<MetaballSlab>& slabs) {
  for (MetaballSlab& slab : slabs) {
    slab.swept = false;
    slab.joinedVertex = slab.joinedEntry = MetaballSlab::kNotJoined;
  }
}

// Lays out the joined lists of a cell build's swept slabs and decides how they join (see
// MetaballCellJoin::Mode); for a copy in the loop, sizes out's lists (they shrink or keep
// their size: a growing list is left to Splice).
void PlanJoin(std::vector<MetaballSlab>& slabs, const MetaballMeshOptions& options, MetaballCellJoin& join,
              MetaballSweepOutput& out) {
  const bool withColor = options.withColor, withSkin = options.withSkin;
  size_t vertices = 0, allEntries = 0;
  int invalid = 0;
  for (size_t k = 0; k < slabs.size(); ++k) {
    MetaballSlab& slab = slabs[k];
    // The vertices a slab numbered past its own are the next slab's first slice, all made.
    if (slab.numbered != (k + 1 < slabs.size() ? slabs[k + 1].firstSlice : 0)) {
      Unjoin(slabs);
      ClearLists(out);
      join.mode = MetaballCellJoin::Mode::kRefused;
      return;
    }
    slab.firstVertex = vertices;
    slab.firstEntry = allEntries;
    vertices += static_cast<size_t>(slab.owned);
    allEntries += slab.triangleEntries;
    invalid += slab.invalidWeights;
  }
  // A single sweep keeps no triangles for fewer than four vertices.
  const size_t entries = vertices < 4 ? 0 : allEntries;
  if (vertices >= static_cast<size_t>(options.vertexCap)) {
    join.mode = MetaballCellJoin::Mode::kSplice;
    return;
  }
  join.vertices = vertices;
  join.entries = entries;
  join.invalidWeights = invalid;
  // Lists that have to grow are filled anew, one list per thread (see FillAnew): copied into
  // in place, each would be zeroed first by the one thread that sizes it.
  const bool grows = out.positions.size() < vertices || (withColor && out.colors.size() < vertices) ||
                     (withSkin && out.weights.size() < vertices) || out.triangles.size() < entries;
  if (grows) {
    join.mode = MetaballCellJoin::Mode::kGrown;
    return;
  }
  Unjoin(slabs);
  out.positions.resize(vertices);
  out.uvs.resize(vertices);
  out.normals.resize(vertices);
  out.colors.resize(withColor ? vertices : 0);
  out.weights.resize(withSkin ? vertices : 0);
  out.triangles.resize(entries);
  join.mode = MetaballCellJoin::Mode::kCopied;
}

// A slab's part of the joined lists laid out by PlanJoin.
void CopySlab(const MetaballSlab& slab, size_t entries, const MetaballMeshOptions& options, MetaballSweepOutput& out) {
  const size_t count = static_cast<size_t>(slab.owned), at = slab.firstVertex;
  CopyPart(slab.out.positions, count, out.positions, at);
  CopyPart(slab.out.uvs, count, out.uvs, at);
  CopyPart(slab.out.normals, count, out.normals, at);
  if (options.withColor) CopyPart(slab.out.colors, count, out.colors, at);
  if (options.withSkin) CopyPart(slab.out.weights, count, out.weights, at);
  if (entries > 0) CopyTriangles(slab, entries, options.bReverse, out.triangles.data());
}

#ifndef SLIMEGATE_NO_THREAD_POOL
// Brings a new arena's worker threads to life, then lets them fall asleep. A thread starts on a
// core the system picks from how busy the cores were lately, often the busy one of the thread
// that made it, and stays there while it spins between loops; the system puts one it wakes
// from sleep on an idle core. Without this, loops repeated back to back ran on one thread fewer
// than they asked for in most of their first hundreds (an arena of two on one, of four on
// three: a 125k blob built on all cores took 0.2 ms where it takes 0.15, on two threads as long
// as on one).
void WakeWorkers(tbb::task_arena& arena, int threads) {
  // Jobs long enough for every worker to join; a sleep longer than the workers spin for.
  constexpr auto kBusy = std::chrono::microseconds(20), kSleep = std::chrono::microseconds(500);
  arena.execute([&] {
    tbb::parallel_for(
        tbb::blocked_range<int>(0, 2 * threads, 1),
        [&](const tbb::blocked_range<int>&) {
          const auto start = std::chrono::steady_clock::now();
          while (std::chrono::steady_clock::now() - start < kBusy) MetaballWait::Pause(0);
        },
        tbb::simple_partitioner());
  });
  std::this_thread::sleep_for(kSleep);
}

// The calling thread's arena of the given size, made (and its workers woken) on first use:
// kept between calls, one per size, since making one costs about as much as a small update's
// work and waking its workers more.
tbb::task_arena& ArenaOf(int threads) {
  thread_local std::vector<std::unique_ptr<tbb::task_arena>> kept;
  for (const std::unique_ptr<tbb::task_arena>& arena : kept)
    if (arena->max_concurrency() == threads) return *arena;
  kept.push_back(std::make_unique<tbb::task_arena>(threads));
  WakeWorkers(*kept.back(), threads);
  return *kept.back();
}
#endif

}  // namespace

int ThreadsFor(int threadCount) {
#ifdef SLIMEGATE_NO_THREAD_POOL
  // A build without a thread pool (the web) takes the one-thread path: the same mesh bytes.
  static_cast<void>(threadCount);
  return 1;
#else
  return threadCount > 0 ? threadCount : std::max(1, tbb::info::default_concurrency());
#endif
}

int WorkerIndex(int threads) {
  // Within the loop's arena every running thread has its own index below threads; elsewhere
  // (a loop run on the calling thread) one index is as good as any.
#ifdef SLIMEGATE_NO_THREAD_POOL
  static_cast<void>(threads);
  return 0;
#else
  const int index = tbb::this_task_arena::current_thread_index();
  return index >= 0 && index < threads ? index : 0;
#endif
}

void ForEachIndex(int threads, int count, const std::function<void(int)>& job) {
  if (count == 1 || threads <= 1) {
    for (int k = 0; k < count; ++k) job(k);
    return;
  }
#ifdef SLIMEGATE_NO_THREAD_POOL
  for (int k = 0; k < count; ++k) job(k);
#else
  ArenaOf(threads).execute([&] {
    tbb::parallel_for(
        tbb::blocked_range<int>(0, count, 1),
        [&](const tbb::blocked_range<int>& r) {
          for (int k = r.begin(); k < r.end(); ++k) job(k);
        },
        tbb::simple_partitioner());
  });
#endif
}

bool Splice(std::vector<MetaballSlab>& slabs, int threads, const MetaballMeshOptions& options, bool bKept,
            MetaballSweepOutput& out) {
  const int vertexCap = options.vertexCap;
  size_t vertices = 0, allEntries = 0, copied = 0;
  int invalid = 0;
  for (MetaballSlab& slab : slabs) {
    slab.firstVertex = vertices;
    slab.firstEntry = allEntries;
    if (!KeepsVertices(slab, bKept)) copied += static_cast<size_t>(slab.owned);
    vertices += static_cast<size_t>(slab.owned);
    allEntries += slab.triangleEntries;
    invalid += slab.invalidWeights;
  }
  if (!bKept || vertices >= static_cast<size_t>(vertexCap)) ClearLists(out);
  if (!options.withColor) out.colors.clear();
  if (!options.withSkin) out.weights.clear();
  if (vertices >= static_cast<size_t>(vertexCap)) {
    Unjoin(slabs);
    return false;
  }
  // Logged here, on the calling thread, as often as a single sweep logs it.
  for (int i = 0; i < invalid; ++i) Debug::LogError("invalid boneweight");

  // A single sweep keeps no triangles for fewer than four vertices.
  const size_t entries = vertices < 4 ? 0 : allEntries;
  // One task per list: growing a new list touches its pages for the first time, which costs
  // about as much as filling it, so the lists grow side by side.
  auto join = [&](auto member, bool wanted) {
    if (!wanted) return;
    auto& to = out.*member;
    to.resize(vertices);
    for (size_t k = 0; k < slabs.size(); ++k)
      if (!KeepsVertices(slabs[k], bKept))
        CopyPart(slabs[k].out.*member, static_cast<size_t>(slabs[k].owned), to, slabs[k].firstVertex);
  };
  ForEach(copied < kMinParallelJoinVertices ? 1 : threads, 6, [&](int list) {
    switch (list) {
      case 0:
        join(&MetaballSweepOutput::positions, true);
        break;
      case 1:
        join(&MetaballSweepOutput::uvs, true);
        break;
      case 2:
        join(&MetaballSweepOutput::normals, true);
        break;
      case 3:
        join(&MetaballSweepOutput::colors, options.withColor);
        break;
      case 4:
        join(&MetaballSweepOutput::weights, options.withSkin);
        break;
      default:
        JoinTriangles(slabs, entries, options.bReverse, bKept, out.triangles);
        break;
    }
  });
  MarkJoined(slabs, entries);
  return true;
}

void JoinSwept(std::vector<MetaballSlab>& slabs, int k, MetaballCellJoin& join, const MetaballMeshOptions& options,
               MetaballSweepOutput& out) {
  const int count = static_cast<int>(slabs.size());
  if (join.swept.fetch_add(1, std::memory_order_acq_rel) + 1 == count) {
    if (join.failed.load(std::memory_order_acquire))
      join.mode = MetaballCellJoin::Mode::kRefused;
    else
      PlanJoin(slabs, options, join, out);
    join.planned.store(true, std::memory_order_release);
  } else if (join.started.load(std::memory_order_acquire) == count) {
    for (int spins = 0; !join.planned.load(std::memory_order_acquire); ++spins) MetaballWait::Pause(spins);
  } else {
    return;
  }
  if (join.mode == MetaballCellJoin::Mode::kGrown) {
    constexpr int kLists = static_cast<int>(GrownList::kCount);
    for (int list; (list = join.nextList.fetch_add(1, std::memory_order_relaxed)) < kLists;)
      FillListAnew(slabs, static_cast<GrownList>(list), join.vertices, join.entries, options, out);
    return;
  }
  if (join.mode != MetaballCellJoin::Mode::kCopied) return;
  // The slab's own part first (its lists are still in this core's cache), then any other.
  for (int i = 0; i < count; ++i) {
    const size_t j = static_cast<size_t>((k + i) % count);
    if (!join.taken[j].exchange(true, std::memory_order_acq_rel)) CopySlab(slabs[j], join.entries, options, out);
  }
}

void AbandonSweep(MetaballCellJoin& join) {
  join.failed.store(true, std::memory_order_release);
  if (join.swept.fetch_add(1, std::memory_order_acq_rel) + 1 == static_cast<int>(join.slabCount)) {
    join.mode = MetaballCellJoin::Mode::kRefused;
    join.planned.store(true, std::memory_order_release);
  }
}

bool FinishJoin(std::vector<MetaballSlab>& slabs, const MetaballCellJoin& join, int threads,
                const MetaballMeshOptions& options, MetaballSweepOutput& out) {
  switch (join.mode) {
    case MetaballCellJoin::Mode::kRefused:
      return false;
    case MetaballCellJoin::Mode::kSplice:
      return Splice(slabs, threads, options, false, out);
    case MetaballCellJoin::Mode::kGrown:
      MarkJoined(slabs, join.entries);
      break;
    case MetaballCellJoin::Mode::kCopied:
      break;
  }
  // Logged here, on the calling thread, as often as a single sweep logs it.
  for (int i = 0; i < join.invalidWeights; ++i) Debug::LogError("invalid boneweight");
  return true;
}

void ReserveGrowing(const MetaballMeshOptions& options, size_t vertices, size_t entries, MetaballSweepOutput& out) {
  const auto reserve = [](auto& list, size_t count) {
    if (list.size() >= count) return;
    list.clear();
    list.reserve(count);
  };
  reserve(out.positions, vertices);
  reserve(out.uvs, vertices);
  reserve(out.normals, vertices);
  if (options.withColor) reserve(out.colors, vertices);
  if (options.withSkin) reserve(out.weights, vertices);
  reserve(out.triangles, entries);
}

void SwapArrays(Mesh& mesh, const MetaballMeshOptions& options, MetaballSweepOutput& out) {
  out.positions.swap(mesh.MutableVertices());
  out.uvs.swap(mesh.MutableUv());
  if (options.withColor) out.colors.swap(mesh.MutableColors());
  out.normals.swap(mesh.MutableNormals());
  out.triangles.swap(mesh.MutableTriangles());
  if (options.withSkin) out.weights.swap(mesh.MutableBoneWeights());
}

}  // namespace sg::MetaballSlabs

namespace sg {

void MetaballCellJoin::Reset(size_t slabs, std::span<const int> takeOrder, size_t firstSlabs) {
  ++generation;
  const bool given = takeOrder.size() == slabs;
  order.resize(slabs);
  for (size_t k = 0; k < slabs; ++k) order[k] = given ? takeOrder[k] : static_cast<int>(k);
  firstRound = given ? std::min(firstSlabs, slabs) : slabs;
  if (slabCount != slabs) {
    sweeping = std::make_unique<std::atomic<bool>[]>(slabs);
    taken = std::make_unique<std::atomic<bool>[]>(slabs);
    slabCount = slabs;
  }
  for (size_t k = 0; k < slabs; ++k) {
    sweeping[k].store(false, std::memory_order_relaxed);
    taken[k].store(false, std::memory_order_relaxed);
  }
  started.store(0, std::memory_order_relaxed);
  swept.store(0, std::memory_order_relaxed);
  planned.store(false, std::memory_order_relaxed);
  nextList.store(0, std::memory_order_relaxed);
  failed.store(false, std::memory_order_relaxed);
  mode = Mode::kRefused;
  vertices = entries = 0;
  invalidWeights = 0;
}

int MetaballCellJoin::TakeSlab(int preferred) {
  const auto firstEnd = order.begin() + static_cast<std::ptrdiff_t>(firstRound);
  if (preferred >= 0 && std::find(order.begin(), firstEnd, preferred) != firstEnd &&
      !sweeping[static_cast<size_t>(preferred)].exchange(true, std::memory_order_relaxed))
    return preferred;
  for (const int k : order)
    if (!sweeping[static_cast<size_t>(k)].exchange(true, std::memory_order_relaxed)) return k;
  return 0;  // not reached: as many tasks as slabs
}

}  // namespace sg
