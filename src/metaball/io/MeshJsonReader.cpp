/*
 * Parses the JSON mesh dump into local lists, checks them against each other and only then fills
 * the mesh. ReadFloatLists handles the streams made of plain float lists, while bone weights and
 * triangles have their own loops because they mix in integers. Errors thrown by the helpers are
 * caught at the end of Parse and returned as a Failure, just like those it returns directly. The
 * vertices must be read before the triangles and the length checks, which both compare with the
 * vertex count.
 */
#include "metaball/io/MeshJsonReader.h"

#include "metaball/io/JsonFields.h"

#include <fmt/format.h>

#include <cmath>

namespace sg::MeshJsonReader {
namespace {

// Reads the list under key, each item a list of count finite floats handed to store.
template <typename F>
void ReadFloatLists(const nlohmann::json& root, std::string_view name, const char* key, size_t count, F&& store) {
  const auto it = root.find(key);
  // A missing key is no error: store is never called and the caller's list stays empty.
  if (it == root.end()) return;
  if (!it->is_array()) throw JsonFields::Error(fmt::format("{}: {} is not a list", name, key));
  // Sized for the largest item, the 16 values of a matrix, so count must not exceed 16. The array
  // is reused for each item, and store has to copy what it needs before returning.
  float v[16] = {};
  for (size_t i = 0; i < it->size(); ++i) {
    const nlohmann::json& item = (*it)[i];
    bool ok = item.is_array() && item.size() == count;
    // Having ok in the condition stops at the first bad value and skips the loop altogether when
    // the item is not a list of the right length.
    for (size_t k = 0; ok && k < count; ++k) {
      // The value is stored before it is tested, so a number too large for a float is caught as
      // infinite.
      ok = item[k].is_number() && std::isfinite(v[k] = item[k].get<float>());
    }
    if (!ok) throw JsonFields::Error(fmt::format("{}: {}[{}] is not a list of {} finite numbers", name, key, i, count));
    store(v);
  }
}

}  // namespace

Result<void> Parse(std::string_view text, std::string_view name, Mesh& mesh) {
  const Result<nlohmann::json> parsed = JsonFields::Parse(text, name);
  if (parsed.HasError()) return Failure{parsed.GetError()};
  const nlohmann::json& root = parsed.Get();
  try {
    const JsonFields top(root, std::string(name));
    top.OnlyKeys({"vertices", "normals", "uvs", "colors", "boneWeights", "bindposes", "triangles"});
    std::vector<Vector3> vertices, normals;
    std::vector<Vector2> uvs;
    std::vector<Color> colors;
    std::vector<BoneWeight> weights;
    std::vector<Matrix4x4> bindposes;
    std::vector<uint32_t> triangles;
    ReadFloatLists(root, name, "vertices", 3, [&](const float* v) { vertices.emplace_back(v[0], v[1], v[2]); });
    ReadFloatLists(root, name, "normals", 3, [&](const float* v) { normals.emplace_back(v[0], v[1], v[2]); });
    ReadFloatLists(root, name, "uvs", 2, [&](const float* v) { uvs.emplace_back(v[0], v[1]); });
    ReadFloatLists(root, name, "colors", 4, [&](const float* v) { colors.push_back({v[0], v[1], v[2], v[3]}); });
    ReadFloatLists(root, name, "bindposes", 16, [&](const float* v) {
      Matrix4x4 m;
      // glm indexes by column first. The value at row 0, column 3 is v[3] and lands in m[3][0].
      for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m[c][r] = v[r * 4 + c];  // the dump lists rows
      bindposes.push_back(m);
    });
    if (const auto it = root.find("boneWeights"); it != root.end()) {
      if (!it->is_array()) return Failure{fmt::format("{}: boneWeights is not a list", name)};
      for (size_t i = 0; i < it->size(); ++i) {
        // The constructor throws when the item is not an object, so the key lookups below can
        // assume one.
        const JsonFields f((*it)[i], fmt::format("{}: boneWeights[{}]", name, i));
        f.OnlyKeys({"weights", "indices"});
        // A missing list reads as null, which the check below refuses.
        static const nlohmann::json kMissing;
        const nlohmann::json& item = (*it)[i];
        const nlohmann::json& w = item.contains("weights") ? item["weights"] : kMissing;
        const nlohmann::json& j = item.contains("indices") ? item["indices"] : kMissing;
        // Both lengths are settled before the loop indexes w and j up to 3.
        if (!w.is_array() || w.size() != 4 || !j.is_array() || j.size() != 4) {
          f.Fail("weights and indices", "must be lists of 4");
        }
        BoneWeight b;
        // These pointers let one loop fill the separately named fields, with list position k going
        // to weight and index k.
        float* ws[4] = {&b.weight0, &b.weight1, &b.weight2, &b.weight3};
        int* js[4] = {&b.boneIndex0, &b.boneIndex1, &b.boneIndex2, &b.boneIndex3};
        for (size_t k = 0; k < 4; ++k) {
          if (!w[k].is_number() || !std::isfinite(*ws[k] = w[k].get<float>())) f.Fail("weights", "has a value that is not finite");
          if (!j[k].is_number_integer()) f.Fail("indices", "has a value that is not an integer");
          *js[k] = j[k].get<int>();
        }
        weights.push_back(b);
      }
    }
    if (const auto it = root.find("triangles"); it != root.end()) {
      if (!it->is_array()) return Failure{fmt::format("{}: triangles is not a list", name)};
      for (size_t i = 0; i < it->size(); ++i) {
        const nlohmann::json& t = (*it)[i];
        // The unsigned test refuses negative numbers and fractions. The range is compared in 64
        // bits before narrowing, since 4294967296 would turn into 0 as a 32-bit value and pass as
        // a valid index.
        if (!t.is_number_unsigned() || t.get<uint64_t>() >= vertices.size()) {
          return Failure{fmt::format("{}: triangles[{}] is not a vertex index (of {})", name, i, vertices.size())};
        }
        triangles.push_back(t.get<uint32_t>());
      }
      if (triangles.size() % 3 != 0)
        return Failure{fmt::format("{}: triangles has {} entries, not a multiple of 3", name, triangles.size())};
    }
    // Length 0 stands for a stream that is absent or empty, which is allowed whatever the vertex
    // count. The bind poses are left out, as they are counted per bone.
    const auto sameLength = [&](size_t n, const char* key) {
      if (n != 0 && n != vertices.size()) throw JsonFields::Error(fmt::format("{}: {} has {} items for {} vertices", name, key, n, vertices.size()));
    };
    sameLength(normals.size(), "normals");
    sameLength(uvs.size(), "uvs");
    sameLength(colors.size(), "colors");
    sameLength(weights.size(), "boneWeights");
    // Every check lies before this point, so a rejected file leaves the caller's mesh with its
    // former content. The lists are moved and must not be used afterwards.
    mesh.Clear();
    mesh.vertices(std::move(vertices));
    mesh.normals(std::move(normals));
    mesh.uv(std::move(uvs));
    mesh.colors(std::move(colors));
    mesh.boneWeights(std::move(weights));
    mesh.bindposes(std::move(bindposes));
    mesh.triangles(std::move(triangles));
    // This has to follow the vertices, since the bounds depend on them.
    mesh.RecalculateBounds();
  } catch (const JsonFields::Error& e) {
    return Failure{e.what()};
  }
  return {};
}

}  // namespace sg::MeshJsonReader
