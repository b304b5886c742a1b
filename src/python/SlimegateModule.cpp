// The Python module `slimegate`: metaball meshes from numpy arrays and grid surfaces from
// strokes, through the same toolkit calls as the metaball tool, so that a mesh and its files
// are the tool's byte for byte and errors raise ValueError with the tool's message. Builds
// release the GIL; one builder serves the process, so builds from several threads take turns.
#include "engine/graphics/Mesh.h"
#include "metaball/builder/MetaballBuilder.h"
#include "metaball/io/CellsFile.h"
#include "metaball/io/CellsMeshBuild.h"
#include "metaball/io/MeshFileWriter.h"
#include "metaball/io/StrokesFile.h"
#include "metaball/io/StrokesSculpt.h"

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <array>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace py = pybind11;

namespace sg {
namespace {

// The builder and its scratch memory are one per process.
std::mutex& BuildLock() {
  // A function-local static is initialised once even when several threads make the first call
  // together.
  static std::mutex lock;
  return lock;
}

// Does not return: pybind11 turns the exception into Python's ValueError at the call boundary, so
// callers can go on as if their check had passed.
void Fail(const std::string& message) { throw py::value_error(message); }

// A C-contiguous copy of an array of shape (n, width) (or (n,) for width 0), as the dtype.
template <typename T>
py::array_t<T, py::array::c_style | py::array::forcecast> Rows(const py::handle& value, const char* name, py::ssize_t n,
                                                               py::ssize_t width) {
  // On a failed conversion ensure clears Python's own error and gives a null handle, which leaves
  // room for a message naming the argument. Lists and other dtypes are converted, so float64 input
  // arrives here as float32.
  auto array = py::array_t<T, py::array::c_style | py::array::forcecast>::ensure(value);
  if (!array) Fail(std::string(name) + " is not an array of numbers");
  // A negative n accepts any number of rows. Positions pass -1 and 3, and a bad shape reports "(N,
  // 3)"; radii for 5 cells pass 5 and 0, and report "(5,)".
  const bool shaped = width == 0 ? array.ndim() == 1 && (n < 0 || array.shape(0) == n)
                                 : array.ndim() == 2 && array.shape(1) == width && (n < 0 || array.shape(0) == n);
  if (!shaped) {
    const std::string rows = n < 0 ? "N" : std::to_string(n);
    Fail(std::string(name) + " must have the shape (" + rows +
         (width == 0 ? ",)" : ", " + std::to_string(width) + ")"));
  }
  return array;
}

// A numpy array of shape (rows, width) holding a copy of count * width values.
template <typename T>
py::array_t<T> Array(const T* data, size_t rows, size_t width) {
  std::vector<py::ssize_t> shape = {static_cast<py::ssize_t>(rows)};
  if (width > 0) shape.push_back(static_cast<py::ssize_t>(width));
  py::array_t<T> out(shape);
  // The array owns its copy, so it outlives the mesh. Ten rows of width 3 copy 10 * 3 * 4 = 120
  // bytes of floats; width 0 counts as one value per row. The guard keeps the null data of an
  // empty list away from memcpy.
  if (rows > 0) std::memcpy(out.mutable_data(), data, rows * std::max<size_t>(width, 1) * sizeof(T));
  return out;
}

// The floats of a list of vectors or colours (null for an empty list).
template <typename V>
const float* Floats(const std::vector<V>& list) {
  // This proves just that V is a whole number of floats. The width handed to Array must equal the
  // floats in one V, or the copy reads the wrong amount.
  static_assert(sizeof(V) % sizeof(float) == 0);
  return reinterpret_cast<const float*>(list.data());
}

// A built mesh as numpy arrays, in the engine's own space (left-handed, y up, clockwise
// front faces), the way the .json dump holds it; the files convert as the tool does.
struct PyMesh {
  // Build and Sculpt hand a PyMesh to Python only after an empty error message, and the methods
  // below rely on that: they use mesh without a null test.
  std::shared_ptr<Mesh> mesh;
  MeshSkeleton skeleton;
  bool skinned = false;
  bool cut = false;
  std::string warning;

  // Each access to an array property makes a fresh copy. Changing it in Python alters neither the
  // mesh nor what Write saves, and a loop should fetch it once.
  py::array_t<float> Vertices() const { return Array(Floats(mesh->vertices()), mesh->vertices().size(), 3); }
  py::array_t<float> Normals() const { return Array(Floats(mesh->normals()), mesh->normals().size(), 3); }
  py::array_t<float> Uvs() const { return Array(Floats(mesh->uv()), mesh->uv().size(), 2); }
  py::array_t<float> Colors() const { return Array(Floats(mesh->colors()), mesh->colors().size(), 4); }
  // The flat index list becomes one row per triangle: 36 indices give the shape (12, 3).
  py::array_t<uint32_t> Triangles() const { return Array(mesh->triangles().data(), mesh->triangles().size() / 3, 3); }
  py::array_t<float> BoneWeights() const {
    std::vector<float> w;
    for (const BoneWeight& b : mesh->boneWeights()) w.insert(w.end(), {b.weight0, b.weight1, b.weight2, b.weight3});
    return Array(w.data(), mesh->boneWeights().size(), 4);
  }
  // Keeps the same vertex and slot order as BoneWeights, so entry [i, j] here names the bone that
  // weight [i, j] belongs to.
  py::array_t<int32_t> BoneIndices() const {
    std::vector<int32_t> j;
    for (const BoneWeight& b : mesh->boneWeights())
      j.insert(j.end(), {b.boneIndex0, b.boneIndex1, b.boneIndex2, b.boneIndex3});
    return Array(j.data(), mesh->boneWeights().size(), 4);
  }
  /// Bind poses as (k, 4, 4) matrices in rows and columns (m[row][column]).
  py::array_t<float> Bindposes() const {
    // The engine's matrices are indexed column first, numpy's result row first, hence the swapped
    // c and r: poses[k][3][0] lands in out[k, 0, 3]. The unchecked view skips bounds tests, so the
    // loops must stay within the shape made here.
    const auto& poses = mesh->bindposes();
    py::array_t<float> out({static_cast<py::ssize_t>(poses.size()), py::ssize_t{4}, py::ssize_t{4}});
    auto m = out.mutable_unchecked<3>();
    for (size_t k = 0; k < poses.size(); ++k)
      for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m(static_cast<py::ssize_t>(k), r, c) = poses[k][c][r];
    return out;
  }
  std::vector<int> BoneParents() const {
    std::vector<int> parents;
    for (const MeshSkeleton::Bone& b : skeleton.bones) parents.push_back(b.parent);
    return parents;
  }
  void Write(const std::string& path) const {
    Result<void> written;
    {
      // Writing touches C++ objects alone, so other Python threads may run meanwhile. The result
      // is declared outside the scope so that the error is raised with the GIL held again.
      py::gil_scoped_release release;
      written = MeshFileWriter::Write(path, *mesh, skinned ? &skeleton : nullptr);
    }
    if (written.HasError()) Fail(written.GetError());
  }
};

void Warn(const std::string& warning) {
  // A non-zero return means that Python's warning filter turned the warning into an exception,
  // which is already set and has to be passed on. The caller then gets that exception instead of
  // the mesh.
  if (!warning.empty() && PyErr_WarnEx(PyExc_UserWarning, warning.c_str(), 1) != 0) throw py::error_already_set();
}

template <size_t N>
std::optional<std::array<float, N>> FixedList(const std::optional<std::vector<float>>& values, const char* option) {
  // An option left at None stays empty, which is distinct from a list of the wrong length: five
  // numbers for fixed_bounds raise "fixed_bounds needs 6 numbers".
  if (!values) return std::nullopt;
  if (values->size() != N) Fail(std::string(option) + " needs " + std::to_string(N) + " numbers");
  std::array<float, N> out;
  std::copy(values->begin(), values->end(), out.begin());
  return out;
}

// Copies the arrays into a cell list, checks it, then builds without the GIL. Everything that
// reads Python objects has to come before the release, and raising or warning after it.
PyMesh Build(const py::handle& positions, const py::handle& radii, const py::object& densities,
             const py::object& colors, const py::object& parents, float grid, std::optional<float> autoQuality,
             float threshold, bool reverse, bool noColor, const std::optional<std::vector<float>>& fixedBounds,
             const std::optional<std::vector<float>>& uvGuide, std::optional<double> maxCells,
             std::optional<double> maxVertices, bool allowCut) {
  const auto p = Rows<float>(positions, "positions", -1, 3);
  // The positions set the cell count; every other array given must have exactly this many rows.
  const py::ssize_t n = p.shape(0);
  const auto r = Rows<float>(radii, "radii", n, 0);
  // Cells start with their default density, colour and parent, so an omitted array needs no
  // handling of its own.
  std::vector<CellsFile::Cell> cells(static_cast<size_t>(n));
  for (py::ssize_t i = 0; i < n; ++i) {
    CellsFile::Cell& c = cells[static_cast<size_t>(i)];
    c.position = Vector3(p.at(i, 0), p.at(i, 1), p.at(i, 2));
    c.radius = r.at(i);
  }
  if (!densities.is_none()) {
    const auto d = Rows<float>(densities, "densities", n, 0);
    for (py::ssize_t i = 0; i < n; ++i) cells[static_cast<size_t>(i)].density = d.at(i);
  }
  if (!colors.is_none()) {
    const auto k = Rows<float>(colors, "colors", n, 3);
    for (py::ssize_t i = 0; i < n; ++i)
      cells[static_cast<size_t>(i)].color = Vector3(k.at(i, 0), k.at(i, 1), k.at(i, 2));
  }
  const bool skin = !parents.is_none();
  if (skin) {
    const auto t = Rows<int64_t>(parents, "parents", n, 0);
    for (py::ssize_t i = 0; i < n; ++i) {
      const int64_t parent = t.at(i);
      // Compared as 64-bit before narrowing, since 4294967296 cast straight to int would usually
      // become 0, a valid index. With n = 3, -1 and 2 pass unchanged, while 3 and -5 become -2,
      // which is neither the root mark nor an index.
      cells[static_cast<size_t>(i)].parent = parent < -1 || parent >= n ? -2 : static_cast<int>(parent);
    }
  }
  if (const Result<void> checked = CellsFile::Check(cells, "cells"); checked.HasError()) Fail(checked.GetError());

  CellsMeshBuild::Options options;
  options.grid = grid;
  options.autoQuality = autoQuality;
  options.threshold = threshold;
  options.reverse = reverse;
  options.noColor = noColor;
  options.skin = skin;
  options.fixedBounds = FixedList<6>(fixedBounds, "fixed_bounds");
  options.uvGuide = FixedList<8>(uvGuide, "uv_guide");
  options.maxCells = maxCells;
  options.maxVertices = maxVertices;
  options.allowCut = allowCut;

  PyMesh result;
  std::string message;
  {
    // The GIL is released before the lock is taken, and scope exit reverses this: the lock is
    // freed before the GIL is reacquired. In the other order, a thread waiting for the lock with
    // the GIL could block the one that holds the lock and needs the GIL.
    py::gil_scoped_release release;
    std::lock_guard<std::mutex> lock(BuildLock());
    CellsMeshBuild::Cells set;
    Result<void> made = CellsMeshBuild::FromList(cells, skin, "cells", set);
    CellsMeshBuild::Output output;
    // Runs only on a valid cell set; otherwise made still holds FromList's error, and that becomes
    // the message.
    if (made.IsValid()) made = CellsMeshBuild::Build(set, options, output);
    message = made.GetError();
    result.mesh = output.mesh;
    result.skeleton = std::move(output.skeleton);
    result.cut = output.cut;
    result.warning = output.warning;
  }
  if (!message.empty()) Fail(message);
  result.skinned = skin;
  Warn(result.warning);
  return result;
}

// Shares the builder lock with Build. The result is left unskinned and uncut, so Write passes no
// skeleton for it.
PyMesh Sculpt(const py::object& strokes) {
  // A dict or a list takes the strokes file's form through json; a text is that form.
  const std::string text = py::isinstance<py::str>(strokes)
                               ? strokes.cast<std::string>()
                               : py::module_::import("json").attr("dumps")(strokes).cast<std::string>();
  PyMesh result;
  std::string message;
  {
    py::gil_scoped_release release;
    // Parsing happens before the lock is taken, so a long text does not hold up builds in other
    // threads.
    const Result<StrokesFile::Contents> parsed = StrokesFile::Parse(text, "strokes");
    if (parsed.HasError()) {
      message = parsed.GetError();
    } else {
      std::lock_guard<std::mutex> lock(BuildLock());
      message = StrokesSculpt::Run(parsed.Get(), result.mesh).GetError();
    }
  }
  if (!message.empty()) Fail(message);
  // Read only after the message test, because a failed parse leaves the mesh null. A surface
  // without vertices is a warning, not an error.
  if (result.mesh->vertices().empty()) result.warning = CellsMeshBuild::EmptyWarning();
  Warn(result.warning);
  return result;
}

}  // namespace
}  // namespace sg

PYBIND11_MODULE(slimegate, m) {
  using sg::PyMesh;
  m.doc() = "slimegate's metaball toolkit: meshes from cells given as numpy arrays, grid surfaces from strokes";
  m.attr("__version__") = SLIMEGATE_VERSION;
  sg::MetaballBuilder::Instance();  // made on the importing thread

  // No constructor is bound, so Python code gets a Mesh from build or sculpt and cannot make an
  // empty one.
  py::class_<PyMesh>(m, "Mesh", "A built mesh: numpy arrays in the engine's own space, and write()")
      .def_property_readonly("vertices", &PyMesh::Vertices, "(n, 3) float32 positions")
      .def_property_readonly("normals", &PyMesh::Normals, "(n, 3) float32 unit normals")
      .def_property_readonly("uvs", &PyMesh::Uvs, "(n, 2) float32 texture coordinates (a planar projection)")
      .def_property_readonly("colors", &PyMesh::Colors, "(n, 4) float32 display (sRGB) colours; (0, 4) without")
      .def_property_readonly("triangles", &PyMesh::Triangles, "(m, 3) uint32 vertex indices")
      .def_property_readonly("bone_weights", &PyMesh::BoneWeights, "(n, 4) float32 skin weights; (0, 4) unskinned")
      .def_property_readonly("bone_indices", &PyMesh::BoneIndices, "(n, 4) int32 bones of the skin weights")
      .def_property_readonly("bindposes", &PyMesh::Bindposes, "(k, 4, 4) float32 bind pose of each bone")
      .def_property_readonly("bone_parents", &PyMesh::BoneParents, "parent of each bone, -1 for the root")
      .def_readonly("cut", &PyMesh::cut, "the mesh reached the vertex budget (only with allow_cut)")
      .def_readonly("warning", &PyMesh::warning, "the warning of a cut or empty mesh, else ''")
      .def("write", &PyMesh::Write, py::arg("path"),
           "Writes the mesh; the extension picks the format (.obj .ply .glb .gltf .json), as metaball build does")
      .def("__repr__", [](const PyMesh& p) {
        return "<slimegate.Mesh " + std::to_string(p.mesh->vertices().size()) + " vertices, " +
               std::to_string(p.mesh->triangles().size() / 3) + " triangles>";
      });

  // The py::arg entries match Build's parameters by position, so a new option goes in the same
  // place in both. All after radii are keyword-only, and the defaults here overwrite those of
  // CellsMeshBuild::Options on each call.
  m.def("build", &sg::Build, py::arg("positions"), py::arg("radii"), py::kw_only(), py::arg("densities") = py::none(),
        py::arg("colors") = py::none(), py::arg("parents") = py::none(), py::arg("grid") = 0.2f,
        py::arg("auto") = py::none(), py::arg("threshold") = 0.15f, py::arg("reverse") = false,
        py::arg("no_color") = false, py::arg("fixed_bounds") = py::none(), py::arg("uv_guide") = py::none(),
        py::arg("max_cells") = py::none(), py::arg("max_vertices") = py::none(), py::arg("allow_cut") = false,
        "Builds a metaball mesh from cells, as `metaball build` does with the same options: positions (n, 3), "
        "radii (n,), densities (n,) (default 1), colors (n, 3) (default white); parents (n,) (-1 for the root, "
        "cells[0]) makes a skinned mesh with one bone per cell. Raises ValueError with the tool's message.");
  m.def("sculpt", &sg::Sculpt, py::arg("strokes"),
        "Draws strokes into a grid surface, as `metaball sculpt` does: a dict {'surface': {...}, 'strokes': [...]} "
        "in the strokes file's form, or its JSON text. Raises ValueError with the tool's message.");
}
