#pragma once
// Builds split into z-slabs that run on several cores. Every slab runs the whole-grid passes
// over its own slices (with its own field slices and buffers, kept between builds); then the
// slabs' vertex counts are summed in order and each slab copies its vertices and triangles into
// its part of the output, its indices offset by the vertices below it. The mesh is the one a
// single sweep makes, bit for bit, whatever the number of slabs or threads.
#include "metaball/builder/MetaballFieldSlices.h"
#include "metaball/builder/MetaballSurfaceSweep.h"

#include <cstddef>
#include <functional>
#include <vector>

namespace sg {

class Mesh;

/// One slab's field, buffers and lists, kept between builds.
struct MetaballSlab {
  MetaballFieldSlices field;  ///< unused by stored-field builds
  MetaballSweepBuffers sweep;
  MetaballSweepOutput out;
  int owned = 0;               ///< vertices of the slab's own slices
  int invalidWeights = 0;      ///< bone weights of those that could not be made
  size_t triangleEntries = 0;  ///< triangle list entries, kept in sweep.triangles
  size_t firstVertex = 0, firstEntry = 0;  ///< where the slab's part starts in the joined lists
  int z0 = 0, z1 = 0;          ///< slices z0 to z1 - 1 are the slab's own
  bool swept = false;          ///< swept since the last join
  /// Where the last join put the slab's part (none after a failed join).
  size_t joinedVertex = kNotJoined, joinedEntry = kNotJoined;
  static constexpr size_t kNotJoined = ~size_t{0};

  /// Bytes of heap scratch held (the object itself aside).
  std::size_t ByteCount() const {
    return field.ByteCount() + sweep.ByteCount() +
           (out.positions.capacity() + out.normals.capacity()) * sizeof(Vector3) + out.uvs.capacity() * sizeof(Vector2) +
           out.colors.capacity() * sizeof(Color) + out.weights.capacity() * sizeof(BoneWeight);
  }
};

namespace MetaballSlabs {

/// Worker threads a thread count asks for: all cores for 0 or less.
int ThreadsFor(int threadCount);
/// Slabs for a grid at a thread count: 1 (serial) for one thread or a grid too small to gain.
int SlabCountFor(int threadCount, int nx, int ny, int nz);
/// Lays slabCount slabs of about equal thickness over nz slices.
void Lay(std::vector<MetaballSlab>& slabs, int slabCount, int nz);
/// ForEach's work; job only refers to the caller's callable, so that wrapping it allocates nothing.
void ForEachIndex(int threads, int count, const std::function<void(int)>& job);
/// Runs job(k) for every slab k on at most threads threads; returns once all are done.
template <class Job>
void ForEach(int threads, int count, const Job& job) {
  ForEachIndex(threads, count, std::cref(job));
}
/// Joins the slabs' lists into out, in slab order; false, leaving out empty, when the vertices
/// reach vertexCap (the budget of a single sweep, which then has to run). When bKept, out holds
/// the last join of these slabs, and the part of a slab neither swept since nor moved stays as
/// it is; otherwise out is filled anew.
bool Splice(std::vector<MetaballSlab>& slabs, int threads, bool withColor, bool withSkin, bool bReverse,
            int vertexCap, bool bKept, MetaballSweepOutput& out);
/// Exchanges the arrays a build writes (colours and weights only when it makes them) between
/// the mesh and the build's output.
void SwapArrays(Mesh& mesh, bool withColor, bool withSkin, MetaballSweepOutput& out);

/// Runs the passes of the slabs listed over the field that fieldOf(slab) readies for it (called once
/// per slab, on the slab's thread).
template <class Field, class FieldOf>
void Sweep(const std::vector<MetaballSlab*>& slabs, int threads, FieldOf fieldOf, int nx, int ny, int nz,
           const MetaballVertexBatch::Params& params, bool withSkin) {
  ForEach(threads, static_cast<int>(slabs.size()), [&](int k) {
    MetaballSlab& slab = *slabs[static_cast<size_t>(k)];
    Field& field = fieldOf(slab);
    // Vertex budget: a slab never stops early; the joined count decides.
    MetaballSurfaceSweep<Field> surface(field, slab.sweep, slab.out, nx, ny, nz, params, withSkin, 0x7fffffff,
                                        slab.out.positions.capacity());
    surface.RunSlab(slab.z0, slab.z1);
    slab.owned = surface.ownedVertexCount();
    slab.invalidWeights = surface.invalidWeightCount();
    slab.triangleEntries = surface.triangleEntryCount();
    slab.swept = true;
  });
}

}  // namespace MetaballSlabs

}  // namespace sg
