/*
 * Keeps GL buffers and textures for CPU meshes and textures, and skips the upload while an entry's
 * owner and version still match. Static and streamed meshes are both packed into the shared
 * _scratch by Fill and then sent to GL by Upload, so each packing overwrites the last. Sweep ends
 * the life of unused entries, so a reference or name obtained before it may be gone afterwards.
 * The uploads and releases need the GL context to be current.
 */
#include "engine/render/GpuCache.h"
#include "engine/render/GlApi.h"

#include <cstring>

namespace sg {
namespace {

// Interleaved vertex: position 3, normal 3, colour 4, uv 2, bone weights 4, bone indices 4.
constexpr int kFloatsPerVertex = 20;

// An attribute whose count differs from the positions' is replaced as a whole by a default: normal
// up, white, uv 0 or a default BoneWeight. Vertex 2 starts at float 40.
void Fill(const Mesh& m, const std::vector<Vector3>& pos, const std::vector<Vector3>& nrm, std::vector<float>& out) {
  const size_t n = pos.size();
  out.resize(n * kFloatsPerVertex);
  const auto& colors = m.colors();
  const auto& uv = m.uv();
  const auto& bw = m.boneWeights();
  const bool hasN = nrm.size() == n, hasC = colors.size() == n, hasUv = uv.size() == n, hasW = bw.size() == n;
  for (size_t i = 0; i < n; ++i) {
    float* f = &out[i * kFloatsPerVertex];
    f[0] = pos[i].x, f[1] = pos[i].y, f[2] = pos[i].z;
    const Vector3 nn = hasN ? nrm[i] : Vector3(0.0f, 1.0f, 0.0f);
    f[3] = nn.x, f[4] = nn.y, f[5] = nn.z;
    const Color c = hasC ? colors[i] : Color::white();
    f[6] = c.r, f[7] = c.g, f[8] = c.b, f[9] = c.a;
    const Vector2 t = hasUv ? uv[i] : Vector2(0.0f);
    f[10] = t.x, f[11] = t.y;
    const BoneWeight w = hasW ? bw[i] : BoneWeight{};
    f[12] = w.weight0, f[13] = w.weight1, f[14] = w.weight2, f[15] = w.weight3;
    // Bone indices travel as floats because Upload declares all its attributes as GL_FLOAT.
    f[16] = static_cast<float>(w.boneIndex0), f[17] = static_cast<float>(w.boneIndex1);
    f[18] = static_cast<float>(w.boneIndex2), f[19] = static_cast<float>(w.boneIndex3);
  }
}

// Resetting the struct as well makes a later Upload see vao 0 and build new objects.
void Release(GpuMesh& g) {
  if (g.vao != 0) glDeleteVertexArrays(1, &g.vao);
  if (g.vbo != 0) glDeleteBuffers(1, &g.vbo);
  if (g.ebo != 0) glDeleteBuffers(1, &g.ebo);
  g = GpuMesh{};
}

void Upload(GpuMesh& g, const Mesh& m, const std::vector<float>& vertices, bool indicesToo, GLenum usage) {
  if (g.vao == 0) {
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ebo);
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    // The VAO records this binding, so it has to be bound before the element buffer is.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
    const GLsizei stride = kFloatsPerVertex * sizeof(float);
    // Must follow the order Fill writes and add up to kFloatsPerVertex. The attributes start at
    // bytes 0, 12, 24, 40, 48 and 64 of an 80-byte stride.
    const int sizes[6] = {3, 3, 4, 2, 4, 4};
    size_t offset = 0;
    for (GLuint a = 0; a < 6; ++a) {
      glEnableVertexAttribArray(a);
      glVertexAttribPointer(a, sizes[a], GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offset));
      offset += static_cast<size_t>(sizes[a]) * sizeof(float);
    }
    // New buffers hold no indices yet, whatever the caller asked for.
    indicesToo = true;
  }
  glBindVertexArray(g.vao);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data(), usage);
  g.vertexCount = m.vertexCount();
  if (indicesToo) {
    // Every submesh's indices in one buffer; indices past the vertices are dropped.
    std::vector<uint32_t> all;
    g.ranges.clear();
    const uint32_t limit = static_cast<uint32_t>(m.vertexCount());
    for (int s = 0; s < m.subMeshCount(); ++s) {
      const auto& idx = m.GetIndices(s);
      const MeshTopology topo = m.GetTopology(s);
      const size_t prim = topo == MeshTopology::Triangles ? 3 : 2;
      GpuMesh::Range r{static_cast<int>(all.size()), 0, topo};
      // A trailing partial primitive is left out: with 8 triangle indices, i takes 0 and 3, then 6
      // + 3 > 8 ends the loop.
      for (size_t i = 0; i + prim <= idx.size(); i += prim) {
        bool ok = true;
        for (size_t k = 0; k < prim; ++k) ok = ok && idx[i + k] < limit;
        // One bad index drops its whole primitive, which keeps the following ones aligned.
        if (!ok) continue;
        all.insert(all.end(), idx.begin() + static_cast<std::ptrdiff_t>(i),
                   idx.begin() + static_cast<std::ptrdiff_t>(i + prim));
      }
      r.count = static_cast<int>(all.size()) - r.offset;
      // Pushed even when empty, so ranges[s] stays submesh s. Submeshes of 6 and 3 valid indices
      // get offsets 0 and 6, counted in indices, not bytes.
      g.ranges.push_back(r);
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(all.size() * sizeof(uint32_t)), all.data(),
                 GL_STATIC_DRAW);
  }
  // Unbound so that a later element buffer binding cannot replace the one this VAO recorded.
  glBindVertexArray(0);
}

}  // namespace

GpuCache::~GpuCache() {
  for (auto& [k, e] : _meshes) Release(e.gpu);
  for (auto& [k, e] : _streams) Release(e.gpu);
  for (auto& [k, e] : _textures) glDeleteTextures(1, &e.name);
}

// The reference survives the adding of other entries, since unordered_map does not move its
// elements.
const GpuMesh& GpuCache::Mesh(const MeshPtr& mesh) {
  MeshEntry& e = _meshes[mesh.get()];
  // A new object at the address of a deleted one is a different mesh.
  const bool same = !e.owner.expired() && e.owner.lock() == mesh;
  if (same && e.version == mesh->version() && e.gpu.vao != 0) return e.gpu;
  // An edited mesh keeps its GL objects and only refills them; a different owner starts over.
  if (!same) Release(e.gpu);
  e.owner = mesh;
  e.version = mesh->version();
  Fill(*mesh, mesh->vertices(), mesh->normals(), _scratch);
  Upload(e.gpu, *mesh, _scratch, true, GL_STATIC_DRAW);
  ++meshUploads;
  return e.gpu;
}

// Uploads on each call, with no version to compare. positions needs one entry per vertex of mesh,
// because Upload checks indices against mesh.vertexCount().
const GpuMesh& GpuCache::Streamed(std::int64_t key, const sg::Mesh& mesh, const std::vector<Vector3>& positions,
                                  const std::vector<Vector3>& normals) {
  StreamEntry& e = _streams[key];
  e.used = true;
  Fill(mesh, positions, normals, _scratch);
  Upload(e.gpu, mesh, _scratch, true, GL_STREAM_DRAW);
  return e.gpu;
}

// An entry from before the last sweep can still exist with used false; its positions are old, so
// it counts as absent.
const GpuMesh* GpuCache::StreamedSinceSweep(std::int64_t key) const {
  const auto it = _streams.find(key);
  return it != _streams.end() && it->second.used ? &it->second.gpu : nullptr;
}

// A hit returns without binding, while an upload leaves the texture bound to the active unit, so
// callers should not rely on the binding.
unsigned GpuCache::Texture(const Texture2DPtr& texture) {
  TextureEntry& e = _textures[texture.get()];
  const bool same = !e.owner.expired() && e.owner.lock() == texture;
  if (same && e.version == texture->version() && e.name != 0) return e.name;
  // An existing name is reused even for a different texture, because the image and parameters set
  // below replace the old ones.
  if (e.name == 0) glGenTextures(1, &e.name);
  e.owner = texture;
  e.version = texture->version();
  glBindTexture(GL_TEXTURE_2D, e.name);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture->width(), texture->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
               texture->appliedPixels().data());
  const bool mips = texture->mipChain();
  if (mips) glGenerateMipmap(GL_TEXTURE_2D);
  const bool point = texture->filterMode == FilterMode::Point;
  // Without mip levels a mipmap filter would leave the texture incomplete, so plain GL_LINEAR is
  // used then.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                  point ? GL_NEAREST : (mips ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, point ? GL_NEAREST : GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  ++textureUploads;
  return e.name;
}

void GpuCache::Sweep() {
  for (auto it = _meshes.begin(); it != _meshes.end();) {
    if (it->second.owner.expired()) {
      Release(it->second.gpu);
      it = _meshes.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = _textures.begin(); it != _textures.end();) {
    if (it->second.owner.expired()) {
      glDeleteTextures(1, &it->second.name);
      it = _textures.erase(it);
    } else {
      ++it;
    }
  }
  // A stream outlives the first sweep after its upload, which clears used; the next one releases
  // it unless Streamed ran in between.
  for (auto it = _streams.begin(); it != _streams.end();) {
    if (!it->second.used) {
      Release(it->second.gpu);
      it = _streams.erase(it);
    } else {
      it->second.used = false;
      ++it;
    }
  }
}

}  // namespace sg
