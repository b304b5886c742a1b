/*
 * Converts a mesh, and a skeleton if one is given, into glTF 2.0 text or its binary form in
 * memory. Encode fills a tinygltf model in a fixed order: vertex streams and indices, then the
 * mesh node, then one node per bone and the skin that lists them. BufferBuilder packs the arrays
 * into a single shared buffer and returns accessor indices, which the primitive and the skin
 * store. Positions, normals, bones and bind matrices all pass through Handedness::MirrorZ, and the
 * triangle winding is turned to match, so these conversions must stay in step.
 */
#include "metaball/io/GltfEncoder.h"

#include "metaball/io/Handedness.h"

#include <tiny_gltf.h>

#include <cmath>
#include <cstring>
#include <sstream>

namespace sg::GltfEncoder {
namespace {

constexpr int kArrayBuffer = TINYGLTF_TARGET_ARRAY_BUFFER;
constexpr int kElementArrayBuffer = TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER;
constexpr int kNoTarget = 0;  // inverse bind matrices are no vertex data

// Builds the one buffer of the file view by view, each view 4-byte aligned as glTF asks.
class BufferBuilder {
 public:
  // Keeps only a reference, so the model has to outlive the builder; the buffer made here is the
  // index 0 that every view names.
  explicit BufferBuilder(tinygltf::Model& model) : _model(model) { _model.buffers.resize(1); }

  /// Appends the bytes of values as a new view and an accessor over it; returns the accessor.
  template <typename T>
  int Add(const std::vector<T>& values, int componentType, int type, int target) {
    // Padding comes before the offset is taken: with 6 bytes present, two zeros are added and the
    // new view starts at 8.
    auto& data = _model.buffers[0].data;
    while (data.size() % 4 != 0) data.push_back(0);
    tinygltf::BufferView view;
    view.buffer = 0;
    view.byteOffset = data.size();
    view.byteLength = values.size() * sizeof(T);
    view.target = target;
    data.resize(data.size() + view.byteLength);
    std::memcpy(data.data() + view.byteOffset, values.data(), view.byteLength);
    _model.bufferViews.push_back(view);

    tinygltf::Accessor accessor;
    accessor.bufferView = static_cast<int>(_model.bufferViews.size()) - 1;
    accessor.componentType = componentType;
    accessor.type = type;
    const size_t elementBytes = static_cast<size_t>(tinygltf::GetComponentSizeInBytes(componentType)) *
                                static_cast<size_t>(tinygltf::GetNumComponentsInType(type));
    // Counted in whole elements, not in entries of values: joints for 3 vertices are 12 uint16_t,
    // 24 bytes, and at 2 * 4 bytes an element give a count of 3.
    accessor.count = view.byteLength / elementBytes;
    _model.accessors.push_back(accessor);
    return static_cast<int>(_model.accessors.size()) - 1;
  }

  // The reference lasts only until the next Add, whose push_back may move the accessors.
  tinygltf::Accessor& Accessor(int index) { return _model.accessors[static_cast<size_t>(index)]; }

 private:
  tinygltf::Model& _model;
};

// The sRGB transfer function undone, for one channel in [0, 1].
float SrgbToLinear(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }

}  // namespace

// Non-empty vertex streams need an entry for each vertex, and bindposes one for each bone, because
// the loops below index them that way. A mesh with no vertices still gets its node, and the bones
// if given.
Result<std::string> Encode(const Mesh& mesh, const MeshSkeleton* skeleton, bool binary) {
  tinygltf::Model model;
  model.asset.version = "2.0";
  model.asset.generator = "slimegate metaball";
  BufferBuilder buffer(model);
  const size_t n = mesh.vertices().size();

  tinygltf::Node meshNode;
  meshNode.name = mesh.name.empty() ? "metaball" : mesh.name;
  model.scenes.resize(1);
  model.defaultScene = 0;

  // Only a mesh with vertices gets a primitive: glTF accessors may not be empty.
  if (n > 0) {
    tinygltf::Primitive primitive;
    primitive.mode = TINYGLTF_MODE_TRIANGLES;

    std::vector<Vector3> positions(n);
    // Start values are inverted so that the first vertex sets both ends. glTF requires these
    // bounds on POSITION, and they must describe the stored, mirrored values.
    Vector3 lo(std::numeric_limits<float>::max()), hi(std::numeric_limits<float>::lowest());
    for (size_t i = 0; i < n; ++i) {
      positions[i] = Handedness::MirrorZ(mesh.vertices()[i]);
      lo = glm::min(lo, positions[i]);
      hi = glm::max(hi, positions[i]);
    }
    const int position = buffer.Add(positions, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, kArrayBuffer);
    buffer.Accessor(position).minValues = {lo.x, lo.y, lo.z};
    buffer.Accessor(position).maxValues = {hi.x, hi.y, hi.z};
    primitive.attributes["POSITION"] = position;

    if (!mesh.normals().empty()) {
      std::vector<Vector3> normals(n);
      for (size_t i = 0; i < n; ++i) normals[i] = Handedness::MirrorZ(mesh.normals()[i]);
      primitive.attributes["NORMAL"] =
          buffer.Add(normals, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, kArrayBuffer);
    }
    if (!mesh.uv().empty()) {
      std::vector<Vector2> uvs(n);
      // glTF puts the texture origin at the top left, so v is flipped: 0.25 becomes 0.75.
      for (size_t i = 0; i < n; ++i) uvs[i] = {mesh.uv()[i].x, 1.0f - mesh.uv()[i].y};
      primitive.attributes["TEXCOORD_0"] = buffer.Add(uvs, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC2, kArrayBuffer);
    }
    if (!mesh.colors().empty()) {
      // The engine's colours are display (sRGB) values; glTF's COLOR_0 is linear.
      std::vector<Color> colors(n);
      for (size_t i = 0; i < n; ++i) {
        const Color& c = mesh.colors()[i];
        colors[i] = {SrgbToLinear(c.r), SrgbToLinear(c.g), SrgbToLinear(c.b), c.a};
      }
      primitive.attributes["COLOR_0"] =
          buffer.Add(colors, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC4, kArrayBuffer);
    }
    if (skeleton != nullptr && !mesh.boneWeights().empty()) {
      std::vector<uint16_t> joints(n * 4);
      std::vector<float> weights(n * 4);
      for (size_t i = 0; i < n; ++i) {
        const BoneWeight& w = mesh.boneWeights()[i];
        const float ws[4] = {w.weight0, w.weight1, w.weight2, w.weight3};
        // JOINTS_0 indexes skin.joints, not the nodes, so bone k stays k here although its node is
        // k + 1.
        const int js[4] = {w.boneIndex0, w.boneIndex1, w.boneIndex2, w.boneIndex3};
        for (int k = 0; k < 4; ++k) {
          weights[i * 4 + k] = ws[k];
          // An unused weight names joint 0: validators flag a weightless non-zero joint.
          joints[i * 4 + k] = ws[k] == 0.0f ? 0 : static_cast<uint16_t>(js[k]);
        }
      }
      primitive.attributes["JOINTS_0"] =
          buffer.Add(joints, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT, TINYGLTF_TYPE_VEC4, kArrayBuffer);
      primitive.attributes["WEIGHTS_0"] =
          buffer.Add(weights, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC4, kArrayBuffer);
    }
    const auto& triangles = mesh.triangles();
    if (!triangles.empty()) {
      std::vector<uint32_t> indices(triangles.size());
      for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
        // Mirroring one axis reverses the winding; swapping the last two corners, (0, 1, 2) to (0,
        // 2, 1), keeps the same side in front.
        indices[t] = triangles[t];
        indices[t + 1] = triangles[t + 2];
        indices[t + 2] = triangles[t + 1];
      }
      primitive.indices = buffer.Add(indices, TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT, TINYGLTF_TYPE_SCALAR,
                                     kElementArrayBuffer);
    }
    tinygltf::Mesh gltfMesh;
    gltfMesh.name = meshNode.name;
    gltfMesh.primitives.push_back(std::move(primitive));
    model.meshes.push_back(std::move(gltfMesh));
    meshNode.mesh = 0;
  }
  // Added even without a mesh, so node 0 is taken and the bone numbering below holds.
  model.nodes.push_back(meshNode);
  model.scenes[0].nodes.push_back(0);

  if (skeleton != nullptr && !skeleton->bones.empty()) {
    // Node 0 is the mesh; bone k is node k + 1.
    tinygltf::Skin skin;
    skin.name = "skeleton";
    const auto& bones = skeleton->bones;
    for (size_t k = 0; k < bones.size(); ++k) {
      const MeshSkeleton::Bone& bone = bones[k];
      tinygltf::Node node;
      node.name = bone.name;
      const Vector3 t = Handedness::MirrorZ(bone.localPosition);
      const Quaternion r = Handedness::MirrorZ(bone.localRotation);
      node.translation = {t.x, t.y, t.z};
      node.rotation = {r.x, r.y, r.z, r.w};
      node.scale = {bone.localScale.x, bone.localScale.y, bone.localScale.z};
      model.nodes.push_back(std::move(node));
      const int index = static_cast<int>(k) + 1;
      skin.joints.push_back(index);
      if (bone.parent < 0) {
        model.scenes[0].nodes.push_back(index);
        if (skin.skeleton < 0) skin.skeleton = index;
      } else {
        // Needs parents listed before children, since the parent's node must already exist: bone 2
        // with parent 0 is node 3 and joins the children of node 1.
        model.nodes[static_cast<size_t>(bone.parent) + 1].children.push_back(index);
      }
    }
    std::vector<Matrix4x4> inverseBinds(bones.size());
    // Same order as skin.joints, since glTF pairs matrix k with joint k.
    for (size_t k = 0; k < bones.size(); ++k) inverseBinds[k] = Handedness::MirrorZ(mesh.bindposes()[k]);
    skin.inverseBindMatrices = buffer.Add(inverseBinds, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_MAT4, kNoTarget);
    model.skins.push_back(std::move(skin));
    // glTF allows a skin only on a node that has a mesh, which an empty surface lacks.
    if (model.nodes[0].mesh >= 0) model.nodes[0].skin = 0;
  }

  // An empty surface with no skin has no data: a buffer of no bytes is invalid glTF.
  if (model.buffers[0].data.empty()) model.buffers.clear();

  tinygltf::TinyGLTF writer;
  std::ostringstream stream;
  if (!writer.WriteGltfSceneToStream(&model, stream, /*prettyPrint=*/!binary, binary)) {
    return Failure{"the glTF writer failed"};
  }
  return std::move(stream).str();
}

}  // namespace sg::GltfEncoder
