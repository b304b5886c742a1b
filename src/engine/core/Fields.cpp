/*
 * Turns declared fields into lists of live views and into display text. CollectFields runs a
 * class's VisitFields with a visitor that stores each name and view; FieldText then picks a
 * formatter by the view's type. Records recurse: their text is built by collecting their fields
 * and calling FieldText on each. The views point into the component or record, so they must not
 * outlive it.
 */
#include "engine/core/Fields.h"

#include <fmt/format.h>

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/math/Rotation.h"

namespace sg {
namespace {

// Copies each name, so the result does not depend on the string_view passed to Visit, but keeps
// the field as a view.
class Collector final : public FieldVisitor {
 public:
  std::vector<NamedField> fields;
  void Visit(std::string_view name, const FieldRef& field) override { fields.push_back({std::string(name), field}); }
};

std::string Num(float f) { return fmt::format("{}", f == 0.0f ? 0.0f : f); }  // no "-0"
// Reads n floats in a row from the first member's address, so the vector types must store their
// components contiguously. {0.5, -1.5, 2.5} gives "(0.5, -1.5, 2.5)".
std::string Vec(const float* v, int n) {
  std::string s = "(";
  for (int i = 0; i < n; ++i) s += (i ? ", " : "") + Num(v[i]);
  return s + ")";
}
std::string Vec(const Vector3& v) { return Vec(&v.x, 3); }

std::string RefText(const RefField& r) {
  const Object* o = r.Get();
  // Get() is null for a destroyed target as well as an unset one, so both read "None".
  if (o == nullptr) return "None";
  // The target kind, fixed by the field's declared type, tells which static_cast is valid here.
  if (r.target() == RefTarget::Component) {
    const auto* c = static_cast<const Component*>(o);
    return c->gameObject().name + " (" + c->TypeName() + ")";
  }
  if (r.target() == RefTarget::Transform) return static_cast<const Component*>(o)->gameObject().name;
  return o->name;
}

template <class Item>
std::string ListText(std::size_t n, const Item& item) {
  std::string s = "[";
  for (std::size_t i = 0; i < n; ++i) s += (i ? ", " : "") + item(i);
  return s + "]";
}

std::string RecordText(const RecordField& r) {
  std::string s = "{";
  bool first = true;
  // A record with size 0.5 and on = true gives "{size: 0.5, on: true}"; nested records come back
  // here through FieldText.
  for (const NamedField& f : CollectFields(r)) {
    s += (first ? "" : ", ") + f.name + ": " + FieldText(f.field);
    first = false;
  }
  return s + "}";
}

}  // namespace

std::string_view KindName(FieldKind kind) {
  // Indexed by FieldKind.
  static constexpr std::string_view names[] = {
      "float",   "int",        "bool",           "string", "Vector2",    "Vector3",
      "Vector4", "Quaternion", "Color",          "Bounds", "Matrix4x4",  "object template",
      "enum",    "reference",  "reference list", "record", "record list"};
  // Catches a kind added without a name, which would make the lookup below read past the table.
  static_assert(std::size(names) == std::variant_size_v<FieldRef>);
  return names[static_cast<std::size_t>(kind)];
}

std::string_view EnumField::Name() const {
  const int v = Get();
  // The first entry wins when several names share a value.
  for (const EnumName& n : names)
    if (n.value == v) return n.name;
  return {};
}

// Needs an exact match; an unknown name leaves the member unchanged.
bool EnumField::SetName(std::string_view name) const {
  for (const EnumName& n : names)
    if (n.name == name) {
      Set(n.value);
      return true;
    }
  return false;
}

std::vector<NamedField> CollectFields(Component& component) {
  Collector c;
  component.VisitFields(c);
  // A member of a local is not moved implicitly, so without std::move the vector would be copied.
  return std::move(c.fields);
}

std::vector<NamedField> CollectFields(const RecordField& record) {
  Collector c;
  record.Visit(c);
  return std::move(c.fields);
}

std::string FieldText(const FieldRef& field) {
  struct Text {
    std::string operator()(float* v) const { return Num(*v); }
    std::string operator()(int* v) const { return std::to_string(*v); }
    std::string operator()(bool* v) const { return *v ? "true" : "false"; }
    std::string operator()(std::string* v) const { return *v; }
    std::string operator()(Vector2* v) const { return Vec(&v->x, 2); }
    std::string operator()(Vector3* v) const { return Vec(*v); }
    std::string operator()(Vector4* v) const { return Vec(&v->x, 4); }
    std::string operator()(Quaternion* v) const { return Vec(Rot::EulerAngles(*v)); }
    std::string operator()(Color* v) const { return "RGBA" + Vec(&v->r, 4); }
    std::string operator()(Bounds* v) const { return "Center: " + Vec(v->center) + ", Extents: " + Vec(v->extents); }
    std::string operator()(Matrix4x4* m) const {
      std::string s;
      for (int row = 0; row < 4; ++row) {
        // The first index is the column, so a row is gathered across all four: row 1 reads [0][1],
        // [1][1], [2][1] and [3][1].
        const float r[4] = {(*m)[0][row], (*m)[1][row], (*m)[2][row], (*m)[3][row]};
        s += (row ? " " : "") + Vec(r, 4);
      }
      return s;
    }
    std::string operator()(ObjectTemplate* t) const {
      // The asset name takes precedence over the name of the template's object.
      if (!t->assetName.empty()) return t->assetName;
      return t->get() != nullptr ? t->get()->name : "None";
    }
    std::string operator()(const EnumField& e) const {
      const std::string_view n = e.Name();
      // A value outside the name table is shown as its number.
      return n.empty() ? std::to_string(e.Get()) : std::string(n);
    }
    std::string operator()(const RefField& r) const { return RefText(r); }
    std::string operator()(const RefListField& l) const {
      return ListText(l.size(), [&](std::size_t i) { return RefText(l.at(i)); });
    }
    std::string operator()(const RecordField& r) const { return RecordText(r); }
    std::string operator()(const RecordListField& l) const {
      return ListText(l.size(), [&](std::size_t i) { return RecordText(l.at(i)); });
    }
  };
  return std::visit(Text{}, field);
}

}  // namespace sg
