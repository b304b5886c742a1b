#pragma once
// A stored-field surface sculpted by brush strokes. A stroke is a sphere or a box placed by
// a transform that adds power inside its shape with a soft edge (or removes it with a
// negative scale); the mesh is rebuilt after every stroke. Strokes are recorded, so that the
// map can be rebuilt by replaying them, and each stroke drawn into the map keeps the old
// values of the samples it changed, so that it can be undone exactly.
#include "engine/core/Fields.h"
#include "metaball/model/ImplicitSurface.h"

#include <bit>
#include <cstdint>
#include <span>
#include <vector>

namespace sg {

class Transform;

/// Brush-sculpted grid surface with a replayable stroke history and undo.
class IncrementalModeling : public ImplicitSurface {
 public:
  /// One stroke: a plain record stored with the scene.
  struct Brush {
    enum class Shape { sphere = 0, box = 1 };

    float fadeRadius = 0.1f;       ///< width of the soft edge, brush-local units
    float powerScale = 1.0f;       ///< power added at full weight; negative removes power
    Matrix4x4 invTransform{0.0f};  ///< surface model space to brush-local space
    float sphereRadius = 0.5f;     ///< brush-local units
    Vector3 boxExtents{0.5f};      ///< half sizes, brush-local units
    Shape shape = Shape::sphere;

    Brush() = default;
    Brush(Shape shape_, const Matrix4x4& invTransformMtx_, float fadeRadius_, float powerScale_, float sphereRadius_,
          const Vector3& boxExtents_);
    // Moves that cannot throw (the matrix's copy does not say so), so that the undo log's
    // steps move when it grows instead of copying their logs.
    Brush(const Brush&) = default;
    Brush(Brush&&) noexcept = default;
    Brush& operator=(const Brush&) = default;
    Brush& operator=(Brush&&) noexcept = default;

    /// Applies the stroke to model's power map (nothing while the maps are not built).
    void Draw(IncrementalModeling& model) const;
    /// Adds w x powerScale (clamped to 0..1, masked) where the sample lies strictly inside
    /// sphereRadius; w ramps from 0 at the radius to 1 at fadeRadius inside it.
    void DrawSphere(IncrementalModeling& model) const;
    /// The same for the box of boxExtents; w is the product of the three per-axis ramps.
    void DrawBox(IncrementalModeling& model) const;

    void VisitFields(FieldVisitor& v);
  };

  bool bSaveBrushHistory = true;  ///< record every stroke in the history

  /// Strokes and undo note the samples they change, so that a mesh update re-meshes only
  /// the part of the grid around them.
  IncrementalModeling() { TrackChanges(); }

  /// A sphere stroke of radius at brushTransform (its placement taken now), then a new mesh.
  void AddSphere(Transform& brushTransform, float radius, float powerScale, float fadeRadius);
  /// A box stroke of half sizes extents at brushTransform, then a new mesh.
  void AddBox(Transform& brushTransform, const Vector3& extents, float powerScale, float fadeRadius);
  /// Starts grid and map over from the current settings and the recorded strokes (each
  /// applied once), then builds the mesh.
  void Rebuild();
  /// Forgets the recorded strokes (and what Undo and Redo could do); map and mesh stay.
  void ClearHistory();
  /// Replays the recorded strokes on the freshly zeroed map.
  void InitializePowerMap() override;

  /// Takes the strokes of the history as authored (a scene's rooms) as the floor of undoing.
  void Awake() override;
  /// Takes the last stroke back: the map returns bit for bit to what it was right before
  /// the stroke, the stroke leaves the history, and the mesh is rebuilt. False when there
  /// is nothing to undo: the strokes the surface came alive with stay, as after ClearHistory.
  bool Undo();
  /// Draws the last undone stroke again (back into the history) and rebuilds the mesh.
  /// False when there is nothing to redo. A new stroke forgets the undone ones.
  bool Redo();
  /// Strokes that Undo can take back, and Redo can put back.
  int UndoCount() const { return static_cast<int>(_undo.size()) - _authoredStrokes; }
  int RedoCount() const { return static_cast<int>(_redo.size()); }
  /// Bytes held for undoing: it grows with the samples the strokes changed, not with the grid.
  std::size_t UndoByteCount() const;

  /// The recorded strokes, oldest first.
  const std::vector<Brush>& BrushHistory() const { return _brushHistory; }

  std::string TypeName() const override { return "IncrementalModeling"; }
  void VisitFields(FieldVisitor& v) override;

 protected:
  void BeforeExtraction() override;

 private:
  /// A sample's value before a change.
  struct SampleChange {
    std::uint32_t index;
    float value;
  };
  /// Everything that changed the map since the stroke was drawn, oldest first.
  struct UndoStep {
    Brush brush;
    bool inHistory = false;
    std::vector<SampleChange> changes;
  };
  struct RedoStep {
    Brush brush;
    bool inHistory = false;
  };

  void ApplyStroke(const Brush& brush, bool save);
  /// Writes a new power of sample i, logging the old one when it changes and a stroke is
  /// being recorded; true when it changed.
  bool SetPower(std::size_t i, float value);
  /// Whether the extraction's nudge at threshold changes power: it raises an inside power less
  /// than 0.001 above the threshold to threshold + 0.001.
  static bool NudgeRaises(float power, float threshold) {
    const float d = power - threshold;
    return d >= 0.0f && d < 0.001f &&
           std::bit_cast<std::uint32_t>(power) != std::bit_cast<std::uint32_t>(threshold + 0.001f);
  }
  /// Notes sample i's new power when the next extraction's nudge raises it.
  void NoteNudge(std::size_t i, float value) {
    if (NudgeRaises(value, powerThreshold)) _nudges.push_back({static_cast<std::uint32_t>(i), value});
  }
  /// Gives every sample i from lo to hi, in increasing index order, the power newPower(i, q,
  /// power) sets (when it returns true), q its place in brush space (toBrush applied to its
  /// position), and notes the changed ones. vectorRow(start, row, slice, first, last) may do
  /// the same for the first samples of the row that starts at sample start (row and slice:
  /// its terms of the sum that places a sample) and returns the first it left.
  template <class NewPower, class VectorRow>
  void DrawSamples(const int lo[3], const int hi[3], const Matrix4x4& toBrush, NewPower newPower, VectorRow vectorRow);

  std::vector<Brush> _brushHistory;
  std::vector<UndoStep> _undo;
  std::vector<RedoStep> _redo;
  std::vector<SampleChange>* _recording = nullptr;  ///< the log of the stroke being drawn
  /// Of the stroke being drawn, per column of its box: x, y and z of its term of the sum.
  std::vector<float> _columnTerms[3];
  /// While a stroke is drawn right after an extraction, the samples it changed that the next
  /// extraction's nudge raises (their new powers), logged after its own changes.
  bool _foldNudges = false;
  std::vector<SampleChange> _nudges;
  int _authoredStrokes = 0;  ///< the history's first strokes, which Undo leaves alone
};

/// Member names of the brush shape, as scene files store it.
inline std::span<const EnumName> FieldEnumNames(IncrementalModeling::Brush::Shape) {
  static constexpr EnumName names[] = {{"sphere", 0}, {"box", 1}};
  return names;
}

}  // namespace sg
