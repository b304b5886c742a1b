#include "metaball/model/ImplicitSurface.h"

#include "engine/core/Fields.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/graphics/MeshFilter.h"
#include "engine/math/Mathf.h"
#include "engine/physics/MeshCollider.h"
#include "metaball/builder/MetaballBuilder.h"

#include <fmt/format.h>

#include <cmath>

namespace sg {

sg::MeshFilter* ImplicitSurface::MeshFilter() {
  if (!meshFilter) meshFilter = gameObject().GetComponent<sg::MeshFilter>();
  return meshFilter.get();
}

// Reads only the cached filter and does not search for one, so the result is null until meshFilter
// is set or MeshFilter() has found it.
MeshPtr ImplicitSurface::Mesh() const {
  const sg::MeshFilter* filter = meshFilter.get();
  return filter ? filter->sharedMesh() : nullptr;
}

// Without a cached filter the mesh is dropped silently.
void ImplicitSurface::Mesh(MeshPtr mesh) {
  if (sg::MeshFilter* filter = meshFilter.get()) filter->sharedMesh(std::move(mesh));
}

bool ImplicitSurface::ResetMaps() {
  const Vector3 size = fixedBounds.size();
  float h = gridSize;
  if (bAutoGridSize) {
    const float q = Mathf::Clamp01(autoGridQuarity);
    const int n = static_cast<int>(q * static_cast<float>(MetaballBuilder::MaxGridCellCount()));
    h = std::pow(size.x * size.y * size.z / static_cast<float>(n), 0.33333334f);
  } else if (!(h > 0.0f)) {
    Debug::LogError(fmt::format(
        "ImplicitSurface : gridSize must be positive without bAutoGridSize (gridSize = {}); the maps are kept", h));
    return false;
  }
  if (!(h > 0.0f) || !std::isfinite(h)) {
    Debug::LogError(fmt::format(
        "ImplicitSurface : fixedBounds and autoGridQuarity give no usable grid spacing ({}); the maps are kept", h));
    return false;
  }

  // Samples per axis: 2 (k + 1), k the spacings from the centre to the box face, rounded up.
  int k[3] = {0, 0, 0};
  double samples = 1.0;
  for (int a = 0; a < 3; ++a) {
    const float spacings = std::ceil(fixedBounds.extents[a] / h);
    if (!(spacings >= 0.0f)) {
      Debug::LogError("ImplicitSurface : fixedBounds has a negative or undefined size; the maps are kept");
      return false;
    }
    samples *= 2.0 * (static_cast<double>(spacings) + 1.0);
    if (samples > MetaballBuilder::MaxGridCellCount()) break;
    k[a] = static_cast<int>(spacings);
  }
  if (samples > MetaballBuilder::MaxGridCellCount()) {
    Debug::LogError(fmt::format(
        "ImplicitSurface : the grid needs {} samples, more than {}; the maps are kept. Make fixedBounds smaller or "
        "set a larger gridSize",
        samples, MetaballBuilder::MaxGridCellCount()));
    return false;
  }

  _countX = 2 * (k[0] + 1);
  _countY = 2 * (k[1] + 1);
  _countZ = 2 * (k[2] + 1);
  const size_t n = static_cast<size_t>(_countX) * static_cast<size_t>(_countY) * static_cast<size_t>(_countZ);
  _positionMap.resize(n);
  _powerMap.assign(n, 0.0f);
  _powerMapMask.resize(n);

  const int count[3] = {_countX, _countY, _countZ};
  for (int a = 0; a < 3; ++a) {
    _gridCoordinates[a].resize(static_cast<size_t>(count[a]));
    for (int j = 0; j < count[a]; ++j)
      _gridCoordinates[a][static_cast<size_t>(j)] = fixedBounds.center[a] + h * static_cast<float>(j - (k[a] + 1));
  }
  size_t i = 0;
  for (int z = 0; z < _countZ; ++z) {
    const float pz = _gridCoordinates[2][static_cast<size_t>(z)];
    const bool borderZ = z == 0 || z == _countZ - 1;
    for (int y = 0; y < _countY; ++y) {
      const float py = _gridCoordinates[1][static_cast<size_t>(y)];
      const bool borderY = borderZ || y == 0 || y == _countY - 1;
      for (int x = 0; x < _countX; ++x, ++i) {
        _positionMap[i] = Vector3(_gridCoordinates[0][static_cast<size_t>(x)], py, pz);
        _powerMapMask[i] = borderY || x == 0 || x == _countX - 1 ? 0.0f : 1.0f;
      }
    }
  }
  InitializePowerMap();
  _bMapsDirty = false;
  _changesKnown = false;  // a new map: the next extraction is a whole one
  return true;
}

void ImplicitSurface::InitializePowerMap() { std::fill(_powerMap.begin(), _powerMap.end(), 0.0f); }

void ImplicitSurface::CreateMesh() {
  if (_bMapsDirty) ResetMaps();
  sg::MeshFilter* filter = meshFilter.get();
  if (filter == nullptr) {
    Debug::LogError("ImplicitSurface : meshFilter is not set; no mesh was made");
    return;
  }
  BeforeExtraction();
  Vector3 uDir, vDir, offset;
  GetUVBaseVector(uDir, vDir, offset);
  _builder.threadCount(MetaballBuilder::Instance().threadCount());
  // A surface that tracks its changes refills the mesh it made last in place, while only its
  // filter and collider hold it: a stroke then copies only the parts of the mesh it changed.
  // A mesh anything else holds (a copy of the object, a kept snapshot) stays as it is.
  MeshPtr mesh = filter->sharedMesh();
  MeshCollider* collider = meshCollider.get();
  const long holders = 2 + (collider && collider->sharedMesh() == mesh ? 1 : 0);
  const bool onlyOurs = mesh.use_count() == holders;  // counted before lock() adds a holder
  if (_tracked) {
    // Each extraction is of a new revision of the maps, changed from the last one in _changed
    // (in every sample when the maps are new).
    if (!_changesKnown) {
      _changed = kNoChange;
      const int count[3] = {_countX, _countY, _countZ};
      for (int a = 0; a < 3; ++a) _changed.lo[a] = 0, _changed.hi[a] = count[a] - 1;
    }
    _changed.since = _revision.revision;
    _revision.map = static_cast<std::uint64_t>(GetInstanceID());
    ++_revision.revision;
    // The position map is the grid of the coordinates (ResetMaps lays it out from them).
    const MetaballBuilder::GridAxes axes{{_gridCoordinates[0], _gridCoordinates[1], _gridCoordinates[2]}};
    if (mesh && onlyOurs && mesh == _madeMesh.lock()) {
      _builder.UpdateImplicitSurfaceMesh(*mesh, _countX, _countY, _countZ, _positionMap, _powerMap, bReverse,
                                         powerThreshold, uDir, vDir, offset, _revision, _changed, &axes);
    } else {
      mesh = _builder.UpdateImplicitSurfaceMesh(_countX, _countY, _countZ, _positionMap, _powerMap, bReverse,
                                                powerThreshold, uDir, vDir, offset, _revision, _changed, &axes);
      _madeMesh = mesh;
    }
  } else {
    mesh = _builder.CreateImplicitSurfaceMesh(_countX, _countY, _countZ, _positionMap, _powerMap, bReverse,
                                              powerThreshold, uDir, vDir, offset);
    mesh->RecalculateBounds();  // (an update sets them)
  }
  _changesKnown = true;
  _extractedThreshold = powerThreshold;
  _changed = kNoChange;
  if (collider) collider->sharedMesh(mesh);
  filter->sharedMesh(std::move(mesh));
}

void ImplicitSurface::VisitFields(FieldVisitor& v) {
  ImplicitSurfaceMeshCreaterBase::VisitFields(v);
  v.Field("meshFilter", meshFilter);
  v.Field("meshCollider", meshCollider);
}

}  // namespace sg
