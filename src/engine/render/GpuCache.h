#pragma once
// GPU copies of meshes and textures, keyed by the CPU object and uploaded again only when
// its version changed. Entries of deleted objects are released by Sweep.
#include "engine/graphics/Mesh.h"
#include "engine/graphics/Texture2D.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace sg {

struct GpuMesh {
  unsigned vao = 0;
  unsigned vbo = 0;
  unsigned ebo = 0;
  struct Range {
    int offset = 0;  ///< first index
    int count = 0;
    MeshTopology topology = MeshTopology::Triangles;
  };
  std::vector<Range> ranges;  ///< one per submesh
  int vertexCount = 0;
};

class GpuCache {
 public:
  GpuCache() = default;
  ~GpuCache();
  GpuCache(const GpuCache&) = delete;
  GpuCache& operator=(const GpuCache&) = delete;

  /// The GPU copy of a mesh, uploaded when new or changed.
  const GpuMesh& Mesh(const MeshPtr& mesh);
  /// Uploads a mesh's streams with replaced positions and normals into a per-key buffer
  /// (skinning on the CPU); the buffers are reused from frame to frame.
  const GpuMesh& Streamed(std::int64_t key, const sg::Mesh& mesh, const std::vector<Vector3>& positions,
                          const std::vector<Vector3>& normals);
  /// The streamed buffer of key when it was uploaded since the last sweep (this frame), else null.
  const GpuMesh* StreamedSinceSweep(std::int64_t key) const;
  /// The GL name of a texture, uploaded when new or applied again.
  unsigned Texture(const Texture2DPtr& texture);
  /// Releases the copies of deleted meshes and textures, and streamed buffers not used
  /// since the last sweep.
  void Sweep();

  int meshUploads = 0;     ///< meshes uploaded (counts re-uploads)
  int textureUploads = 0;

 private:
  struct MeshEntry {
    std::weak_ptr<sg::Mesh> owner;
    std::uint64_t version = 0;
    GpuMesh gpu;
  };
  struct TextureEntry {
    std::weak_ptr<Texture2D> owner;
    std::uint64_t version = 0;
    unsigned name = 0;
  };
  struct StreamEntry {
    GpuMesh gpu;
    bool used = false;
  };
  std::unordered_map<const sg::Mesh*, MeshEntry> _meshes;
  std::unordered_map<const Texture2D*, TextureEntry> _textures;
  std::unordered_map<std::int64_t, StreamEntry> _streams;
  std::vector<float> _scratch;
};

}  // namespace sg
