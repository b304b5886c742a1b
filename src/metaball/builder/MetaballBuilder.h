#pragma once
// Metaball mesher: sums soft-sphere fields on a regular grid and stitches the threshold
// surface cube by cube from 15 primitive corner patterns rotated into all 256 cube cases.
//
// Cube conventions shared by every part of the builder:
//   corner n = x + 2y + 4z for the corner (x, y, z), x, y, z in {0, 1};
//   case number: bit n set when corner n is inside (power at or above the threshold);
//   segment s = 4a + o1 + 2 o2 runs along axis a (0 = x, 1 = y, 2 = z) with offset o1 on
//   axis (a + 1) mod 3 and o2 on axis (a + 2) mod 3.
#include "engine/core/Object.h"
#include "engine/math/Geometry.h"
#include "engine/math/Vector.h"
#include "metaball/builder/MetaballBuildDef.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace sg {

class Mesh;
class MetaballCellClusterInterface;
class MetaballCellObject;
class SkinnedMetaballCell;
class Transform;
struct MetaballBuildScratch;

/// Turns field points (or a sampled field) into triangle meshes; the case table is shared.
class MetaballBuilder {
 public:
  /// Small integer vector of the cube model; arithmetic narrows to signed 8 bits.
  class MB3DCubeVector {
   public:
    std::array<std::int8_t, 3> e{0, 0, 0};  ///< components x, y, z
    std::int8_t axisIdx = -1;               ///< axis of the only non-zero component, -1 otherwise

    /// The vector (0, 0, 0) with no axis.
    constexpr MB3DCubeVector() = default;
    /// Sets the components and works out the axis.
    MB3DCubeVector(std::int8_t x_, std::int8_t y_, std::int8_t z_);

    std::int8_t x() const { return e[0]; }
    std::int8_t y() const { return e[1]; }
    std::int8_t z() const { return e[2]; }
    /// Writing a component leaves axisIdx as it is.
    void x(std::int8_t v) { e[0] = v; }
    void y(std::int8_t v) { e[1] = v; }
    void z(std::int8_t v) { e[2] = v; }

    /// Sets axisIdx from the components; expects axisIdx to be -1 on entry.
    void CalcAxis();
    /// Makes the vector value along axisIdx_ (all zero, no axis, when value is 0).
    void SetAxisVector(std::int8_t axisIdx_, std::int8_t value);

    friend MB3DCubeVector operator+(const MB3DCubeVector& a, const MB3DCubeVector& b);
    friend MB3DCubeVector operator*(const MB3DCubeVector& a, std::int8_t k);
  };

  /// Inside/outside flags of the eight corners of a cube.
  class MB3DCubeInOut {
   public:
    std::int8_t bFill[2][2][2] = {};  ///< [z][y][x]: 1 when that corner is inside, 0 outside
    int inCount = 0;                  ///< number of inside corners

    /// All corners outside.
    constexpr MB3DCubeInOut() = default;
    /// Corner n inside exactly when bit n of the case number's 8-bit pattern is set.
    explicit MB3DCubeInOut(std::int8_t patternIdx);
    /// Flags of corners 0 to 7 (1 inside, 0 outside).
    constexpr MB3DCubeInOut(std::int8_t a0, std::int8_t a1, std::int8_t a2, std::int8_t a3, std::int8_t a4,
                            std::int8_t a5, std::int8_t a6, std::int8_t a7) {
      Init(a0, a1, a2, a3, a4, a5, a6, a7);
    }

    /// Stores the flags of corners 0 to 7 and counts the inside ones.
    constexpr void Init(std::int8_t a0, std::int8_t a1, std::int8_t a2, std::int8_t a3, std::int8_t a4, std::int8_t a5,
                        std::int8_t a6, std::int8_t a7) {
      const std::int8_t a[8] = {a0, a1, a2, a3, a4, a5, a6, a7};
      int count = 0;
      for (int n = 0; n < 8; ++n) {
        bFill[n / 4][(n / 2) % 2][n % 2] = a[n];
        count += a[n];
      }
      inCount = count;
    }
    /// Flag of the corner at point (components 0 or 1).
    std::int8_t At(const MB3DCubeVector& point) const;
  };

  /// One of the 15 primitive corner configurations with its triangles.
  struct MB3DCubePrimitivePattern {
    MB3DCubeInOut InOut;            ///< the primitive's corners
    std::span<const int> IndexBuf;  ///< triangles as segment numbers, three per triangle
    /// Triangulation used instead of IndexBuf for a match with inside and outside swapped;
    /// empty when the primitive has none.
    std::span<const int> IndexBufAlter;

    int IndexCount() const { return static_cast<int>(IndexBuf.size()); }
    int IndexCountAlter() const { return static_cast<int>(IndexBufAlter.size()); }
  };

  /// Which primitive, inversion and rotation of the cube give one case.
  class MB3DPatternMatchingInfo {
   public:
    int PrimaryPatternIndex = 0;           ///< matched primitive, -1 while none matches
    bool bFlipInOut = false;               ///< matched with inside and outside swapped
    MB3DCubeVector Origin;                 ///< case corner holding the primitive's corner (0, 0, 0)
    std::array<MB3DCubeVector, 3> Axis{};  ///< case directions of the primitive's x, y, z axes

    /// Finds the first primitive and the first of the 24 rotations that give src.
    void Match(const MB3DCubeInOut& src);
    /// The primitive's own list that this case uses (its length is the case's entry count).
    std::span<const int> GetTargetPrimitiveIndexBuffer() const;
    /// Case corner of the primitive corner primaryPos under the matched frame.
    MB3DCubeVector SampleVertex(const MB3DCubeVector& primaryPos) const;
    /// Maps a primitive segment to the case cube: its axis and its two offsets.
    void SampleSegment(std::int8_t primarySegmentID, std::int8_t& out_axis, std::int8_t& out_a_1,
                       std::int8_t& out_a_2) const;
  };

  /// One of the 256 cube cases: its triangles as case segment numbers.
  class MB3DCubePattern {
   public:
    int PatternIdx = 0;                    ///< the case number
    MB3DPatternMatchingInfo MatchingInfo;  ///< how the case was derived
    std::array<int, 15> IndexBuf{};        ///< segment numbers, three per triangle; the rest 0

    /// Matches the case and writes its triangles (reversed for a swapped match).
    void Init(int patternIdx);
  };

  /// One field point: a soft sphere whose field falls from density at the centre to 0 at radius.
  struct MetaballPointInfo {
    Vector3 center{0.0f};     ///< model space
    float radius = 0.0f;      ///< model units; the field is 0 beyond it
    float density = 0.0f;     ///< field at the centre; negative carves
    Vector3 baseColor{0.0f};  ///< red, green, blue
  };

  /// True once the 256 cases are built (at start-up, before any mesh is built).
  static bool __bCubePatternsInitialized;
  /// The case table, indexed by case number; filled once, read-only afterwards.
  static std::array<MB3DCubePattern, 256> __cubePatterns;
  static constexpr int MB3D_PATTERN_COUNT = 15;
  /// The primitive table, indexed by primitive number.
  static const std::array<MB3DCubePrimitivePattern, MB3D_PATTERN_COUNT> __primitivePatterns;

  /// Builds all 256 cases from the primitives and sets __bCubePatternsInitialized.
  static void __InitCubePatterns();

  MetaballBuilder();
  ~MetaballBuilder();
  MetaballBuilder(MetaballBuilder&&) noexcept;
  MetaballBuilder& operator=(MetaballBuilder&&) noexcept;

  /// Field of one point at the offset relativePos from its centre.
  static float CalcPower(const Vector3& relativePos, float radius, float density);

  /// Samples the points' field on the grid over the box (center, extent) with spacing cellSize
  /// and fills mesh with the surface at powerThreshold: positions, texture coordinates
  /// ((position + uvOffset) projected on uDir and vDir), colours (withColor), normals,
  /// triangles and two-bone weights (withSkin, bone index = point index). bReverse turns
  /// the surface inside out. At most 299,999 vertices are made; a triangle that would use an
  /// edge left without a vertex is left out, so every index names a vertex. Scratch buffers
  /// are kept for the next call, and mesh's arrays are refilled in place (a mesh rebuilt
  /// every step keeps their memory).
  void BuildMetaballMesh(Mesh& mesh, const Vector3& center, const Vector3& extent, float cellSize,
                         std::span<const MetaballPointInfo> points, float powerThreshold, bool bReverse,
                         const Vector3& uDir, const Vector3& vDir, const Vector3& uvOffset, bool withSkin,
                         bool withColor);

  /// Extracts the surface at threshold from a stored field with the same cube cases: sample
  /// (x, y, z) is entry x + countX * (y + countY * z) of positionMap and powerMap. Inside
  /// powers less than 0.001 above threshold are raised to threshold + 0.001 in powerMap.
  /// Returns a new mesh: positions, texture coordinates, normals (outwards unless bReverse)
  /// and triangles. Maps shorter than the grid give an empty mesh.
  std::shared_ptr<Mesh> CreateImplicitSurfaceMesh(int countX, int countY, int countZ,
                                                  std::span<const Vector3> positionMap, std::span<float> powerMap,
                                                  bool bReverse, float threshold, const Vector3& uDir,
                                                  const Vector3& vDir, const Vector3& uvOffset);

  /// Names one state of a stored field's maps for updates: map is the caller's name for its
  /// maps, revision counts their states. A caller never gives one pair to maps that differ (a
  /// new map, at whatever address, takes a new name or a new revision), so an update can tell
  /// the maps its kept lists were made from.
  struct MapRevision {
    std::uint64_t map = 0;
    std::uint64_t revision = 0;
    bool operator==(const MapRevision&) const = default;
  };

  /// A stored field's sample coordinates along x, y and z when its position map is their grid
  /// (sample (x, y, z) holds exactly (axis[0][x], axis[1][y], axis[2][z])): an update then reads
  /// the positions from these few floats instead of the map (the same positions).
  struct GridAxes {
    std::span<const float> axis[3];
  };

  /// Samples whose powers changed since revision since of the same map: x, y and z from lo to
  /// hi (inclusive; none when lo > hi).
  struct ChangedSamples {
    int lo[3] = {0, 0, 0};
    int hi[3] = {-1, -1, -1};
    std::uint64_t since = 0;
  };

  /// CreateImplicitSurfaceMesh for the maps named by current, whose powers changed only in the
  /// samples changed since this builder's previous call, when that call extracted revision
  /// changed.since of the same map with the same arguments: only the slabs of slices that read
  /// them are meshed again and joined with the others' kept lists. After any other previous
  /// call, the whole map is extracted. Either way the mesh is the one CreateImplicitSurfaceMesh
  /// makes, bit for bit, with its bounds set (Mesh::RecalculateBounds'; a patch finds them
  /// again for the slices it changed alone). axes, when given and of the grid's counts, are
  /// the position map's grid.
  std::shared_ptr<Mesh> UpdateImplicitSurfaceMesh(int countX, int countY, int countZ,
                                                  std::span<const Vector3> positionMap, std::span<float> powerMap,
                                                  bool bReverse, float threshold, const Vector3& uDir,
                                                  const Vector3& vDir, const Vector3& uvOffset,
                                                  const MapRevision& current, const ChangedSamples& changed,
                                                  const GridAxes* axes = nullptr);

  /// UpdateImplicitSurfaceMesh that refills mesh's arrays in place rather than making a new
  /// mesh. When mesh is the one this builder's previous call filled, unchanged since (its
  /// version tells), a small change re-meshes only the part of the grid around the changed
  /// samples, on the calling thread, and splices it into the mesh's lists; otherwise the parts
  /// of the slabs not meshed again and not moved are left as they are.
  void UpdateImplicitSurfaceMesh(Mesh& mesh, int countX, int countY, int countZ, std::span<const Vector3> positionMap,
                                 std::span<float> powerMap, bool bReverse, float threshold, const Vector3& uDir,
                                 const Vector3& vDir, const Vector3& uvOffset, const MapRevision& current,
                                 const ChangedSamples& changed, const GridAxes* axes = nullptr);

  /// Bytes of scratch memory this builder keeps between builds.
  std::size_t ScratchByteCount() const;

  /// Threads a build may use: 0 for all cores, 1 for a serial build. Grids too small to gain
  /// stay serial, and a cell build takes a thread per 30,000 samples at most; the mesh is the
  /// same at every count. The call still returns the finished mesh.
  int threadCount() const { return _threadCount; }
  void threadCount(int threads) { _threadCount = threads; }

  /// The builder every caller of the current engine context shares, made on first use (main
  /// thread only); the process's default context keeps its builder for the process.
  static MetaballBuilder& Instance();
  /// Largest number of grid cells a build accepts.
  static constexpr int MaxGridCellCount() { return _maxGridCellCount; }
  /// Vertex budget of a build; it makes at most one vertex less.
  static constexpr int MaxVertexCount() { return _maxVertexCount; }
  /// Whether a mesh of vertexCount vertices reached the budget (its surface was cut short).
  static bool ReachedBudget(std::size_t vertexCount, int budget = _maxVertexCount) {
    return vertexCount + 1 >= static_cast<std::size_t>(budget);
  }

  /// Builds a plain mesh from the cells (positions in root's space) into a new mesh, which
  /// out_mesh receives also on failure. Makes one object per cell below root (a clone of
  /// cellObjPrefab's object when given), whatever the outcome. The sampling box is the cells'
  /// box (holding root's origin) or fixedBounds; the spacing is gridCellSize, or derived from
  /// autoGridQuarity (0 to 1) with bAutoGridSize. Returns an empty text on success, else the
  /// message: a grid of more than MaxGridCellCount() cells is refused, and so is a spacing
  /// that is not a positive finite number.
  std::string CreateMesh(const MetaballCellClusterInterface& rootCell, Transform& root, float powerThreshold,
                         float gridCellSize, const Vector3& uDir, const Vector3& vDir, const Vector3& uvOffset,
                         std::shared_ptr<Mesh>& out_mesh, const MetaballCellObject* cellObjPrefab = nullptr,
                         bool bReverse = false, const std::optional<Bounds>& fixedBounds = std::nullopt,
                         bool bAutoGridSize = false, float autoGridQuarity = 0.2f, bool withColor = true);
  /// The same with the settings in one definition.
  std::string CreateMesh(const MetaballCellClusterInterface& rootCell, Transform& root, const MetaballBuildDef& def,
                         std::shared_ptr<Mesh>& out_mesh, const MetaballCellObject* cellObjPrefab = nullptr);
  /// CreateMesh for a cell tree, with skin weights: one bone per cell in pre-order (out_bones,
  /// also on failure), the mesh's bind poses set also on failure.
  std::string CreateMeshWithSkeleton(const SkinnedMetaballCell& rootCell, Transform& root, float powerThreshold,
                                     float gridCellSize, const Vector3& uDir, const Vector3& vDir,
                                     const Vector3& uvOffset, std::shared_ptr<Mesh>& out_mesh,
                                     std::vector<Ref<Transform>>& out_bones,
                                     const MetaballCellObject* cellObjPrefab = nullptr, bool bReverse = false,
                                     const std::optional<Bounds>& fixedBounds = std::nullopt,
                                     bool bAutoGridSize = false, float autoGridQuarity = 0.2f,
                                     bool withColor = true);
  /// The same with the settings in one definition.
  std::string CreateMeshWithSkeleton(const SkinnedMetaballCell& rootCell, Transform& root, const MetaballBuildDef& def,
                                     std::shared_ptr<Mesh>& out_mesh, std::vector<Ref<Transform>>& out_bones,
                                     const MetaballCellObject* cellObjPrefab = nullptr);

  /// The core of both entry points, with no scene, world or transform: samples inside
  /// def.fixedBounds, or else cellBounds, at the spacing def gives (refusing grids of more than
  /// def.maxGridCellCount, or else MaxGridCellCount(), cells with the same message) and fills mesh, with skin weights
  /// when withSkin (bone index = point index), stopping one vertex short of def.maxVertexCount, or else
  /// MaxVertexCount(). Returns an empty text on success.
  std::string CreateMeshFromPoints(std::span<const MetaballPointInfo> points, const Bounds& cellBounds,
                                   const MetaballBuildDef& def, bool withSkin, Mesh& mesh);
  /// One point per cell in walking order, and the cells' box as the entry points grow it
  /// (holding the origin and every cell's cube of side 2 radius); makes no objects.
  static Bounds CollectCellPoints(const MetaballCellClusterInterface& cellCluster,
                                  std::vector<MetaballPointInfo>& ballPoints);

  /// One point per cell in walking order and one object per cell below root, placed at the
  /// cell; bounds holds root's origin and every cell's cube of side 2 radius.
  static void AnalyzeCellCluster(const MetaballCellClusterInterface& cellCluster, Transform& root, Bounds& bounds,
                                 std::vector<MetaballPointInfo>& ballPoints,
                                 const MetaballCellObject* cellObjPrefab = nullptr);
  /// The same for a tree, whose cell objects are its bones: each bone sits at its parent
  /// cell's position turned by its own cell's rotation and hangs below the parent's bone; the
  /// bind pose k carries root's space into bone k's.
  static void AnalyzeCellClusterWithSkeleton(const SkinnedMetaballCell& rootCell, Transform& root,
                                             Bounds& bounds, std::vector<Ref<Transform>>& bones,
                                             std::vector<Matrix4x4>& bindPoses,
                                             std::vector<MetaballPointInfo>& ballPoints,
                                             const MetaballCellObject* cellObjPrefab = nullptr);

 private:
  static constexpr int _maxGridCellCount = 1000000;
  /// Vertex budget; a build makes at most one vertex less.
  static constexpr int _maxVertexCount = 300000;

  /// Both stored-field extractions; current and changed for an update, null for a whole one.
  void ExtractStoredField(Mesh& mesh, int countX, int countY, int countZ, std::span<const Vector3> positionMap,
                          std::span<float> powerMap, bool bReverse, float threshold, const Vector3& uDir,
                          const Vector3& vDir, const Vector3& uvOffset, const MapRevision* current,
                          const ChangedSamples* changed, const GridAxes* axes);

  std::unique_ptr<MetaballBuildScratch> _scratch;
  int _threadCount = 0;
  int _vertexBudget = _maxVertexCount;  ///< of the build under way: CreateMeshFromPoints may raise it for one build
};

}  // namespace sg
