// Builds a metaball mesh from three cells and writes it as an OBJ file.
//   mesh-from-cells OUTPUT.obj
#include <slimegate/engine/graphics/Mesh.h>
#include <slimegate/metaball/builder/MetaballBuildDef.h>
#include <slimegate/metaball/builder/MetaballBuilder.h>
#include <slimegate/metaball/cells/MetaballCellCluster.h>
#include <slimegate/metaball/io/MeshFileWriter.h>

#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mesh-from-cells OUTPUT.obj\n");
    return 2;
  }

  // Three overlapping cells in a row, the middle one larger; a minimum distance of 0 keeps all.
  sg::MetaballCellCluster cells;
  cells.AddCell(sg::Vector3(-0.6f, 0.0f, 0.0f), 0.0f, 0.5f, sg::Color{1.0f, 0.3f, 0.3f, 1.0f});
  cells.AddCell(sg::Vector3(0.0f, 0.0f, 0.0f), 0.0f, 0.7f, sg::Color{0.3f, 1.0f, 0.3f, 1.0f});
  cells.AddCell(sg::Vector3(0.6f, 0.0f, 0.0f), 0.0f, 0.5f, sg::Color{0.3f, 0.3f, 1.0f, 1.0f});

  // The builder's defaults, with a finer grid; no scene or objects are needed.
  sg::MetaballBuildDef def;
  def.gridCellSize = 0.1f;
  std::vector<sg::MetaballBuilder::MetaballPointInfo> points;
  const sg::Bounds box = sg::MetaballBuilder::CollectCellPoints(cells, points);
  sg::Mesh mesh;
  if (std::string error = sg::MetaballBuilder::Instance().CreateMeshFromPoints(points, box, def, false, mesh);
      !error.empty()) {
    std::fprintf(stderr, "mesh-from-cells: %s\n", error.c_str());
    return 1;
  }

  if (const sg::Result<void> written = sg::MeshFileWriter::Write(argv[1], mesh); written.HasError()) {
    std::fprintf(stderr, "mesh-from-cells: %s\n", written.GetError().c_str());
    return 1;
  }
  std::printf("%s: %d vertices, %zu triangles\n", argv[1], mesh.vertexCount(), mesh.triangles().size() / 3);
  return 0;
}
