#include "metaball/builder/MetaballSlabs.h"

#include "engine/core/Log.h"
#include "engine/graphics/Mesh.h"

#include <oneapi/tbb/info.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>

#include <algorithm>
#include <cstdint>
#include <memory>

namespace sg::MetaballSlabs {

namespace {

// Below these a build stays serial: a slab re-samples up to three slices of its neighbours,
// and starting the tasks costs about as much as a small grid's build.
constexpr std::int64_t kMinParallelSamples = 48 * 48 * 48;
constexpr int kMinSlabSlices = 8;

// Vertices below which a join copies on the calling thread: waking the workers costs more.
constexpr size_t kMinParallelJoinVertices = 32768;

template <class T>
void CopyPart(const std::vector<T>& from, size_t count, std::vector<T>& to, size_t at) {
  std::copy(from.begin(), from.begin() + static_cast<std::ptrdiff_t>(count),
            to.begin() + static_cast<std::ptrdiff_t>(at));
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
    const std::uint32_t offset = static_cast<std::uint32_t>(slab.firstVertex);
    const std::uint32_t* from = slab.sweep.triangles.data();
    const size_t count = slab.triangleEntries, first = slab.firstEntry;
    if (bReverse) {
      for (size_t i = 0; i < count; ++i) out[entries - 1 - (first + i)] = from[i] + offset;
    } else {
      for (size_t i = 0; i < count; ++i) out[first + i] = from[i] + offset;
    }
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

}  // namespace

int ThreadsFor(int threadCount) {
  return threadCount > 0 ? threadCount : std::max(1, tbb::info::default_concurrency());
}

int SlabCountFor(int threadCount, int nx, int ny, int nz) {
  const int threads = ThreadsFor(threadCount);
  const std::int64_t samples = static_cast<std::int64_t>(nx) * ny * nz;
  if (threads <= 1 || samples < kMinParallelSamples) return 1;
  return std::max(1, std::min(2 * threads, nz / kMinSlabSlices));
}

void Lay(std::vector<MetaballSlab>& slabs, int slabCount, int nz) {
  if (slabs.size() < static_cast<size_t>(slabCount)) slabs.resize(static_cast<size_t>(slabCount));
  slabs.resize(static_cast<size_t>(slabCount));
  for (int k = 0; k < slabCount; ++k) {
    MetaballSlab& slab = slabs[static_cast<size_t>(k)];
    slab.z0 = static_cast<int>(static_cast<std::int64_t>(nz) * k / slabCount);
    slab.z1 = static_cast<int>(static_cast<std::int64_t>(nz) * (k + 1) / slabCount);
  }
}

void ForEachIndex(int threads, int count, const std::function<void(int)>& job) {
  if (count == 1 || threads <= 1) {
    for (int k = 0; k < count; ++k) job(k);
    return;
  }
  // Kept between calls (per calling thread): making an arena costs about as much as a small
  // update's work.
  thread_local std::unique_ptr<tbb::task_arena> kept;
  if (!kept || kept->max_concurrency() != threads) kept = std::make_unique<tbb::task_arena>(threads);
  kept->execute([&] {
    tbb::parallel_for(
        tbb::blocked_range<int>(0, count, 1),
        [&](const tbb::blocked_range<int>& r) {
          for (int k = r.begin(); k < r.end(); ++k) job(k);
        },
        tbb::simple_partitioner());
  });
}

bool Splice(std::vector<MetaballSlab>& slabs, int threads, bool withColor, bool withSkin, bool bReverse,
            int vertexCap, bool bKept, MetaballSweepOutput& out) {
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
  if (!withColor) out.colors.clear();
  if (!withSkin) out.weights.clear();
  if (vertices >= static_cast<size_t>(vertexCap)) {
    for (MetaballSlab& slab : slabs) {
      slab.swept = false;
      slab.joinedVertex = slab.joinedEntry = MetaballSlab::kNotJoined;
    }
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
        join(&MetaballSweepOutput::colors, withColor);
        break;
      case 4:
        join(&MetaballSweepOutput::weights, withSkin);
        break;
      default:
        JoinTriangles(slabs, entries, bReverse, bKept, out.triangles);
        break;
    }
  });
  for (MetaballSlab& slab : slabs) {
    slab.swept = false;
    slab.joinedVertex = slab.firstVertex;
    slab.joinedEntry = entries == 0 ? MetaballSlab::kNotJoined : slab.firstEntry;
  }
  return true;
}

void SwapArrays(Mesh& mesh, bool withColor, bool withSkin, MetaballSweepOutput& out) {
  out.positions.swap(mesh.MutableVertices());
  out.uvs.swap(mesh.MutableUv());
  if (withColor) out.colors.swap(mesh.MutableColors());
  out.normals.swap(mesh.MutableNormals());
  out.triangles.swap(mesh.MutableTriangles());
  if (withSkin) out.weights.swap(mesh.MutableBoneWeights());
}

}  // namespace sg::MetaballSlabs
