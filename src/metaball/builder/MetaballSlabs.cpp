#include "metaball/builder/MetaballSlabs.h"

#include "engine/core/Log.h"

#include <oneapi/tbb/info.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>

#include <algorithm>
#include <cstdint>

namespace sg::MetaballSlabs {

namespace {

// Below these a build stays serial: a slab re-samples up to three slices of its neighbours,
// and starting the tasks costs about as much as a small grid's build.
constexpr std::int64_t kMinParallelSamples = 48 * 48 * 48;
constexpr int kMinSlabSlices = 4;

template <class T>
void CopyPart(const std::vector<T>& from, size_t count, std::vector<T>& to, size_t at) {
  std::copy(from.begin(), from.begin() + static_cast<std::ptrdiff_t>(count),
            to.begin() + static_cast<std::ptrdiff_t>(at));
}

}  // namespace

int ThreadsFor(int threadCount) {
  return threadCount > 0 ? threadCount : std::max(1, tbb::info::default_concurrency());
}

int SlabCountFor(int threadCount, int nx, int ny, int nz) {
  const int threads = ThreadsFor(threadCount);
  const std::int64_t samples = static_cast<std::int64_t>(nx) * ny * nz;
  if (threads <= 1 || samples < kMinParallelSamples) return 1;
  return std::max(1, std::min(threads, nz / kMinSlabSlices));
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

void ForEach(int threads, int count, const std::function<void(int)>& job) {
  tbb::task_arena arena(std::max(1, threads));
  arena.execute([&] {
    tbb::parallel_for(
        tbb::blocked_range<int>(0, count, 1),
        [&](const tbb::blocked_range<int>& r) {
          for (int k = r.begin(); k < r.end(); ++k) job(k);
        },
        tbb::simple_partitioner());
  });
}

bool Splice(std::vector<MetaballSlab>& slabs, int threads, bool withColor, bool withSkin, bool bReverse,
            int vertexCap, MetaballSweepOutput& out) {
  std::vector<size_t> vertexBase(slabs.size() + 1, 0), entryBase(slabs.size() + 1, 0);
  int invalid = 0;
  for (size_t k = 0; k < slabs.size(); ++k) {
    vertexBase[k + 1] = vertexBase[k] + static_cast<size_t>(slabs[k].owned);
    entryBase[k + 1] = entryBase[k] + slabs[k].triangleEntries;
    invalid += slabs[k].invalidWeights;
  }
  const size_t vertices = vertexBase.back();
  out.positions.clear();
  out.uvs.clear();
  out.normals.clear();
  out.colors.clear();
  out.weights.clear();
  out.triangles.clear();
  if (vertices >= static_cast<size_t>(vertexCap)) return false;
  // Logged here, on the calling thread, as often as a single sweep logs it.
  for (int i = 0; i < invalid; ++i) Debug::LogError("invalid boneweight");

  // A single sweep keeps no triangles for fewer than four vertices.
  const size_t entries = vertices < 4 ? 0 : entryBase.back();
  out.positions.resize(vertices);
  out.uvs.resize(vertices);
  out.normals.resize(vertices);
  if (withColor) out.colors.resize(vertices);
  if (withSkin) out.weights.resize(vertices);
  out.triangles.resize(entries);
  ForEach(threads, static_cast<int>(slabs.size()), [&](int k) {
    const MetaballSlab& slab = slabs[static_cast<size_t>(k)];
    const size_t n = static_cast<size_t>(slab.owned), at = vertexBase[static_cast<size_t>(k)];
    CopyPart(slab.out.positions, n, out.positions, at);
    CopyPart(slab.out.uvs, n, out.uvs, at);
    CopyPart(slab.out.normals, n, out.normals, at);
    if (withColor) CopyPart(slab.out.colors, n, out.colors, at);
    if (withSkin) CopyPart(slab.out.weights, n, out.weights, at);
    if (entries == 0) return;
    const std::uint32_t offset = static_cast<std::uint32_t>(at);
    const std::uint32_t* from = slab.sweep.triangles.data();
    const size_t count = slab.triangleEntries, first = entryBase[static_cast<size_t>(k)];
    std::uint32_t* to = out.triangles.data();
    if (bReverse) {
      // The whole list reversed: this slab's part lands mirrored from the end.
      for (size_t i = 0; i < count; ++i) to[entries - 1 - (first + i)] = from[i] + offset;
    } else {
      for (size_t i = 0; i < count; ++i) to[first + i] = from[i] + offset;
    }
  });
  return true;
}

}  // namespace sg::MetaballSlabs
