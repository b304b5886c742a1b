#pragma once
// Builds split into z-slabs that run on several cores. Every slab runs the whole-grid passes
// over its own slices (with its own field slices and buffers, kept between builds); then the
// slabs' vertex counts are summed in order and each slab copies its vertices and triangles into
// its part of the output, its indices offset by the vertices below it. The mesh is the one a
// single sweep makes, bit for bit, whatever the number of slabs or threads.
//
// Where the slabs lie is MetaballSlabLayout's business. The slices next to a cell build's
// slabs' ends, which its neighbours read too, are summed once, by the first slab to need one,
// and read by both; each slab only numbers the vertices of the slice after its own (the next
// slab makes them). Sweeps and copies run in one parallel loop, so that the workers are woken
// once per build: the slab that finishes its sweep last lays out the joined lists, and the
// slabs still running then copy the parts, or fill the lists anew one list each where they
// grow (a mesh made for the build).
#include "metaball/builder/MetaballBuilder.h"
#include "metaball/builder/MetaballFieldSlices.h"
#include "metaball/builder/MetaballSampleGrid.h"
#include "metaball/builder/MetaballSurfaceSweep.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace sg {

class Mesh;

/// One slab's buffers and lists, kept between builds (a cell build keeps only the triangles and
/// crossings in sweep: its slabs sweep on their worker's buffers).
struct MetaballSlab {
  MetaballSweepBuffers sweep;
  MetaballSweepOutput out;
  int owned = 0;               ///< vertices of the slab's own slices
  int firstSlice = 0;          ///< vertices of its first slice
  int numbered = 0;            ///< vertices numbered past its own (those of the next slab's first slice)
  int invalidWeights = 0;      ///< bone weights of those that could not be made
  size_t triangleEntries = 0;  ///< triangle list entries, kept in sweep.triangles
  size_t firstVertex = 0, firstEntry = 0;  ///< where the slab's part starts in the joined lists
  int z0 = 0, z1 = 0;          ///< slices z0 to z1 - 1 are the slab's own
  bool swept = false;          ///< swept since the last join
  double sweepSeconds = 0.0;   ///< how long the slab's last sweep in a cell build took
  /// Where the last join put the slab's part (none after a failed join).
  size_t joinedVertex = kNotJoined, joinedEntry = kNotJoined;
  static constexpr size_t kNotJoined = ~size_t{0};

  /// Bytes of heap scratch held (the object itself aside).
  std::size_t ByteCount() const {
    return sweep.ByteCount() +
           (out.positions.capacity() + out.normals.capacity()) * sizeof(Vector3) + out.uvs.capacity() * sizeof(Vector2) +
           out.colors.capacity() * sizeof(Color) + out.weights.capacity() * sizeof(BoneWeight);
  }
};

/// What the slabs of a cell build share while they sweep and join in one parallel loop (see
/// SweepAndPlaceCells); kept between builds.
struct MetaballCellJoin {
  /// How the slabs' parts join: copied in the loop into lists that keep or shrink their size,
  /// filled anew in the loop one list per thread (a list grows), left to Splice after it (the
  /// vertices reach the budget), or not at all (a refused edge: a single sweep runs).
  enum class Mode { kCopied, kGrown, kSplice, kRefused };
  Mode mode = Mode::kRefused;                     ///< decided by the slab that finishes its sweep last
  size_t vertices = 0;                            ///< vertices of the joined lists
  size_t entries = 0;                             ///< triangle list entries of the joined lists
  int invalidWeights = 0;                         ///< bone weights of the slabs' vertices that could not be made
  std::atomic<int> started{0}, swept{0};          ///< slabs whose sweep has started, has ended
  std::atomic<bool> planned{false};               ///< mode and the slabs' places are known
  std::atomic<int> nextList{0};                   ///< the next list to fill anew (kGrown)
  std::atomic<bool> failed{false};                ///< a slab's sweep threw
  std::unique_ptr<std::atomic<bool>[]> sweeping;  ///< per slab: a thread sweeps it
  std::unique_ptr<std::atomic<bool>[]> taken;     ///< per slab: a thread copies its part
  size_t slabCount = 0;

  std::vector<int> order;        ///< the order the slabs are taken in
  size_t firstRound = 0;         ///< slabs at the head of order that are a thread's first
  std::uint64_t generation = 0;  ///< counts the builds

  /// Readies it for a build of slabs slabs taken in takeOrder (z order unless it lists them
  /// all), the first firstSlabs of it being a thread's first.
  void Reset(size_t slabs, std::span<const int> takeOrder, size_t firstSlabs);
  /// Takes a slab to sweep: preferred when it is a thread's first and no other thread has
  /// taken it, else the first one in order not taken. There are as many tasks as slabs, so
  /// each task finds one.
  int TakeSlab(int preferred);
};

/// The field and buffers a worker thread sweeps a cell build's slabs on, one slab after the
/// other; kept between builds, so that they stay in the thread's cache.
struct MetaballSlabWorker {
  MetaballFieldSlices field;
  MetaballSweepBuffers sweep;
  /// The slab the worker swept first last build: it takes the same one first next time when it
  /// can, so that the slab's lists (written again at the same place) are still in its core's cache.
  int lastSlab = -1;
  std::uint64_t generation = 0;  ///< the build whose slabs it swept last

  /// Bytes of heap scratch held (the object itself aside).
  std::size_t ByteCount() const { return field.ByteCount() + sweep.ByteCount(); }
};

namespace MetaballSlabs {

/// Worker threads a thread count asks for: all cores for 0 or less.
int ThreadsFor(int threadCount);
/// Slab k's part of a cell build's join, run on its thread once its sweep is done: the last
/// slab to finish lays out the joined lists; then, when they can be filled in place, the slab
/// copies its part and any part not yet taken; when they grow, it fills the lists not yet
/// taken anew, one after the other. It waits for the last only when every slab's sweep has
/// started (so that each ends without waiting on this one); otherwise the slabs still running
/// copy its part.
void JoinSwept(std::vector<MetaballSlab>& slabs, int k, MetaballCellJoin& join, const MetaballMeshOptions& options,
               MetaballSweepOutput& out);
/// A slab's sweep threw: counts it as swept, so that no thread waits for it, and leaves the
/// join undone (the exception reaches the caller).
void AbandonSweep(MetaballCellJoin& join);
/// Finishes a cell build's join on the calling thread once the loop is done; false, leaving out
/// empty, when the vertices reach options.vertexCap or a slab numbered vertices that the next one did
/// not make (a refused edge): a single sweep then has to run.
bool FinishJoin(std::vector<MetaballSlab>& slabs, const MetaballCellJoin& join, int threads,
                const MetaballMeshOptions& options, MetaballSweepOutput& out);
/// The index, below threads, of the worker thread running a ForEach job (0 on the calling thread).
int WorkerIndex(int threads);
/// ForEach's work; job only refers to the caller's callable, so that wrapping it allocates nothing.
void ForEachIndex(int threads, int count, const std::function<void(int)>& job);
/// Runs job(k) for every slab k on at most threads threads; returns once all are done.
template <class Job>
void ForEach(int threads, int count, const Job& job) {
  ForEachIndex(threads, count, std::cref(job));
}
/// Joins the slabs' lists into out, in slab order; false, leaving out empty, when the vertices
/// reach options.vertexCap (the budget of a single sweep, which then has to run). When bKept, out holds
/// the last join of these slabs, and the part of a slab neither swept since nor moved stays as
/// it is; otherwise out is filled anew.
bool Splice(std::vector<MetaballSlab>& slabs, int threads, const MetaballMeshOptions& options, bool bKept,
            MetaballSweepOutput& out);
/// Makes room, on the calling thread, in each list of out shorter than it will be (vertices or
/// entries, as the last build made): a join fills such a list anew, and a list a worker thread
/// allocates comes from that thread's heap, which grows by new pages, where the calling
/// thread's has the memory of the mesh it freed.
void ReserveGrowing(const MetaballMeshOptions& options, size_t vertices, size_t entries, MetaballSweepOutput& out);
/// Exchanges the arrays a build writes (colours and weights only when it makes them) between
/// the mesh and the build's output.
void SwapArrays(Mesh& mesh, const MetaballMeshOptions& options, MetaballSweepOutput& out);

/// Runs the passes of the slabs listed over the field that fieldOf(slab) readies for it (called once
/// per slab, on the slab's thread).
template <FieldSource Field, class FieldOf>
void Sweep(const std::vector<MetaballSlab*>& slabs, int threads, FieldOf fieldOf, int nx, int ny, int nz,
           const MetaballVertexBatch::Params& params) {
  // Vertex budget: a slab never stops early; the joined count decides.
  MetaballVertexBatch::Params slabParams = params;
  slabParams.mesh = params.mesh.Uncapped();
  ForEach(threads, static_cast<int>(slabs.size()), [&](int k) {
    MetaballSlab& slab = *slabs[static_cast<size_t>(k)];
    Field& field = fieldOf(slab);
    MetaballSurfaceSweep<Field> surface(field, slab.sweep, slab.out, nx, ny, nz, slabParams,
                                        slab.out.positions.capacity());
    surface.RunSlab(slab.z0, slab.z1);
    slab.owned = surface.ownedVertexCount();
    slab.invalidWeights = surface.invalidWeightCount();
    slab.triangleEntries = surface.triangleEntryCount();
    slab.swept = true;
  });
}

/// Runs the passes of a cell build's slabs, each only numbering the vertices of the slice after
/// its own, on the field and buffers of the worker that takes it (workers has one per thread;
/// slabs are taken in order, the first firstRound of it being a thread's first), and joins
/// them into out; begin(field) readies a worker's field for the build. Returns false like
/// FinishJoin.
template <class Begin>
bool SweepAndPlaceCells(std::vector<MetaballSlab>& slabs, std::span<const int> order, size_t firstRound,
                        std::vector<MetaballSlabWorker>& workers, MetaballCellJoin& join, int threads,
                        const Begin& begin, int nx, int ny, int nz, const MetaballVertexBatch::Params& params,
                        MetaballSweepOutput& out) {
  MetaballVertexBatch::Params slabParams = params;
  slabParams.mesh = params.mesh.Uncapped();
  if (workers.size() < static_cast<size_t>(threads)) workers.resize(static_cast<size_t>(threads));
  // Every worker's buffers are readied for the grid here, whichever threads take slabs this
  // time, so that a build like the last one allocates nothing.
  for (MetaballSlabWorker& worker : workers) {
    if (worker.field.nx() == nx && worker.field.ny() == ny && worker.sweep.Fits(nx, ny)) continue;
    begin(worker.field);
    worker.sweep.Ready(nx, ny);
  }
  join.Reset(slabs.size(), order, firstRound);
  ForEach(threads, static_cast<int>(slabs.size()), [&](int) {
    join.started.fetch_add(1, std::memory_order_acq_rel);
    MetaballSlabWorker& worker = workers[static_cast<size_t>(WorkerIndex(threads))];
    const bool first = worker.generation != join.generation;
    worker.generation = join.generation;
    const int k = join.TakeSlab(first ? worker.lastSlab : -1);
    if (first) worker.lastSlab = k;
    try {
      MetaballSlab& slab = slabs[static_cast<size_t>(k)];
      const std::chrono::steady_clock::time_point sweepStart = std::chrono::steady_clock::now();
      begin(worker.field);
      // The slab's triangles (and crossings, whose number grows with the slab's) are made in the
      // worker's buffers, then handed back: each list keeps the size its slab needs.
      worker.sweep.triangles.swap(slab.sweep.triangles);
      worker.sweep.crossings.swap(slab.sweep.crossings);
      MetaballSurfaceSweep<MetaballFieldSlices> surface(worker.field, worker.sweep, slab.out, nx, ny, nz, slabParams,
                                                        slab.out.positions.capacity());
      surface.RunSlab(slab.z0, slab.z1, slab.z1 < nz);
      worker.sweep.triangles.swap(slab.sweep.triangles);
      worker.sweep.crossings.swap(slab.sweep.crossings);
      slab.owned = surface.ownedVertexCount();
      slab.firstSlice = surface.firstSliceVertexCount();
      slab.numbered = surface.vertexCount() - slab.owned;
      slab.invalidWeights = surface.invalidWeightCount();
      slab.triangleEntries = surface.triangleEntryCount();
      slab.swept = true;
      slab.sweepSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - sweepStart).count();
    } catch (...) {
      AbandonSweep(join);
      throw;
    }
    JoinSwept(slabs, k, join, params.mesh, out);
  });
  return FinishJoin(slabs, join, threads, params.mesh, out);
}

}  // namespace MetaballSlabs

}  // namespace sg
