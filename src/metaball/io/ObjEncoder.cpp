/*
 * Builds the whole OBJ text in one string: header comments, then positions with optional colours,
 * texture coordinates, normals and last the faces. AppendFloats writes each numeric line, while
 * the corner lambda formats the face references. An empty optional stream drops both its lines and
 * its slot in the face corners, so a face refers only to streams that were written.
 */
#include "metaball/io/ObjEncoder.h"

#include "metaball/io/FloatText.h"
#include "metaball/io/Handedness.h"

#include <fmt/format.h>

namespace sg::ObjEncoder {
namespace {

void AppendFloats(std::string& out, const char* key, std::initializer_list<float> values) {
  out += key;
  for (float v : values) {
    out += ' ';
    FloatText::Append(out, v);
  }
  out += '\n';
}

}  // namespace

std::string Encode(const Mesh& mesh) {
  const auto& vertices = mesh.vertices();
  const auto& normals = mesh.normals();
  const auto& uvs = mesh.uv();
  const auto& colors = mesh.colors();
  const auto& triangles = mesh.triangles();
  const bool hasNormals = !normals.empty();
  const bool hasUvs = !uvs.empty();

  std::string out;
  out.reserve(vertices.size() * 96 + triangles.size() * 12);
  out += fmt::format("# metaball mesh: {} vertices, {} triangles\n", vertices.size(), triangles.size() / 3);
  out += "# right-handed, y up: model z negated, triangle winding reversed\n";
  for (size_t i = 0; i < vertices.size(); ++i) {
    const Vector3 p = Handedness::MirrorZ(vertices[i]);
    if (colors.empty()) {
      AppendFloats(out, "v", {p.x, p.y, p.z});
    } else {
      // Colours are looked up by vertex index, so a non-empty colour stream must be as long as the
      // positions. Alpha is not written.
      const Color& c = colors[i];
      AppendFloats(out, "v", {p.x, p.y, p.z, c.r, c.g, c.b});
    }
  }
  for (const Vector2& t : uvs) AppendFloats(out, "vt", {t.x, t.y});
  for (const Vector3& n : normals) {
    const Vector3 m = Handedness::MirrorZ(n);
    AppendFloats(out, "vn", {m.x, m.y, m.z});
  }
  // OBJ indices count from 1; position, texture and normal share the vertex index.
  const auto corner = [&](uint32_t index) {
    const uint32_t k = index + 1;
    if (hasUvs && hasNormals) return fmt::format(" {0}/{0}/{0}", k);
    if (hasUvs) return fmt::format(" {0}/{0}", k);
    if (hasNormals) return fmt::format(" {0}//{0}", k);
    return fmt::format(" {}", k);
  };
  // Mirroring z turns a triangle inside out, so its second and third corners are swapped: 0, 1, 2
  // becomes 1, 3, 2 in the file. The t + 2 bound leaves out an incomplete triple at the end.
  for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
    out += 'f';
    out += corner(triangles[t]);
    out += corner(triangles[t + 2]);
    out += corner(triangles[t + 1]);
    out += '\n';
  }
  return out;
}

}  // namespace sg::ObjEncoder
