#pragma once
// Declared fields of components and records. Each class declares its fields once, as a
// visitor over name and member:
//
//   void VisitFields(FieldVisitor& v) override {
//     Base::VisitFields(v);  // inherited fields first
//     v.Field("speed", speed);
//     v.Field("target", target);
//     v.Field("gateList", gateList);
//   }
//
// and that one list serves scene loading and saving, cloning and the inspector. A record
// (a plain serialisable struct, not a component) declares a non-virtual
// `void VisitFields(FieldVisitor& v)` the same way. An enum is stored by member name, from
// the name table it declares as an EnumNames specialisation (engine/core/EnumNames.h).
//
// Define VisitFields in the .cpp, where the classes behind Ref<T> members are complete.
#include <array>
#include <concepts>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <variant>
#include <vector>

#include "engine/core/EnumNames.h"
#include "engine/core/Object.h"
#include "engine/core/ObjectTemplate.h"
#include "engine/math/Geometry.h"
#include "engine/math/Vector.h"

namespace sg {

class Component;
class FieldVisitor;
class SceneObject;
class Transform;

/// One member of an enum stored by name.
struct EnumName {
  std::string_view name;
  int value;
};

/// The EnumNames table of E as the field code reads it (int values).
template <NamedEnum E>
std::span<const EnumName> FieldEnumNames(E) {
  static const auto table = [] {
    constexpr std::size_t n = std::size(EnumNames<E>::members);
    std::array<EnumName, n> names{};
    for (std::size_t i = 0; i < n; ++i)
      names[i] = {EnumNames<E>::members[i].name, static_cast<int>(EnumNames<E>::members[i].value)};
    return names;
  }();
  return table;
}

/// What a reference field points at.
enum class RefTarget { SceneObject, Transform, Component };

/// Type-erased access to a Ref<T> member.
struct RefOps {
  RefTarget target;
  const std::type_info* type;             ///< T
  Object* (*get)(const void* ref);        ///< null when unset or destroyed
  bool (*set)(void* ref, Object* value);  ///< false (unchanged) when value is not a T
  bool (*accepts)(const Object& value);   ///< value is a T
};

/// An enum member: read and written as int, named through its table.
struct EnumField {
  void* member;
  std::span<const EnumName> names;
  int (*get)(const void* member);
  void (*set)(void* member, int value);

  int Get() const { return get(member); }
  void Set(int value) const { set(member, value); }
  /// Member name of the current value; empty when the value has none.
  std::string_view Name() const;
  /// Sets the member by name; false when the table has no such name.
  bool SetName(std::string_view name) const;
};

/// A Ref<SceneObject>, Ref<Transform> or Ref<T> member for a component type T.
struct RefField {
  void* member;
  const RefOps* ops;

  Object* Get() const { return ops->get(member); }
  bool Set(Object* value) const { return ops->set(member, value); }
  bool Accepts(const Object& value) const { return ops->accepts(value); }
  RefTarget target() const { return ops->target; }
};

/// A std::vector<Ref<T>> member.
struct RefListField {
  struct Ops {
    const RefOps* element;
    std::size_t (*size)(const void* list);
    void (*resize)(void* list, std::size_t n);
    void* (*at)(void* list, std::size_t i);
  };
  void* member;
  const Ops* ops;

  std::size_t size() const { return ops->size(member); }
  void resize(std::size_t n) const { ops->resize(member, n); }
  RefField at(std::size_t i) const { return {ops->at(member, i), ops->element}; }
  RefTarget target() const { return ops->element->target; }
};

/// A record member: a plain struct that declares its own fields.
struct RecordField {
  void* member;
  void (*visit)(void* record, FieldVisitor& v);

  void Visit(FieldVisitor& v) const { visit(member, v); }
};

/// A std::vector of records.
struct RecordListField {
  struct Ops {
    std::size_t (*size)(const void* list);
    /// Replaces the list by n records as a new record starts (its in-class defaults).
    void (*reset)(void* list, std::size_t n);
    void* (*at)(void* list, std::size_t i);
    void (*visit)(void* record, FieldVisitor& v);
  };
  void* member;
  const Ops* ops;

  std::size_t size() const { return ops->size(member); }
  void reset(std::size_t n) const { ops->reset(member, n); }
  RecordField at(std::size_t i) const { return {ops->at(member, i), ops->visit}; }
};

/// What a field holds; the order is that of the FieldRef alternatives. The kinds are named
/// after the types they hold, which GCC's -Wshadow takes for shadowing.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
enum class FieldKind {
  Float,
  Int,
  Bool,
  String,
  Vector2,
  Vector3,
  Vector4,
  Quaternion,  ///< written as Euler degrees in files and the inspector
  Color,
  Bounds,
  Matrix4x4,
  Template,
  Enum,
  Ref,
  RefList,
  Record,
  RecordList,
};
#pragma GCC diagnostic pop

/// A live, typed view of one declared member.
using FieldRef =
    std::variant<float*, int*, bool*, std::string*, Vector2*, Vector3*, Vector4*, Quaternion*, Color*, Bounds*,
                 Matrix4x4*, ObjectTemplate*, EnumField, RefField, RefListField, RecordField, RecordListField>;
static_assert(std::variant_size_v<FieldRef> == static_cast<std::size_t>(FieldKind::RecordList) + 1);

inline FieldKind KindOf(const FieldRef& f) { return static_cast<FieldKind>(f.index()); }
/// "float", "Vector3", "reference list", ... for messages and the inspector.
std::string_view KindName(FieldKind kind);

/// A struct that declares its fields with a non-virtual VisitFields (components are not records).
template <class R>
concept FieldRecord =
    std::is_default_constructible_v<R> && !std::is_base_of_v<Object, R> && requires(R & r, FieldVisitor& v) {
  r.VisitFields(v);
};

namespace detail {

template <class T>
struct RefOpsOf {
  static_assert(std::is_base_of_v<Object, T>, "Ref fields point at scene objects or components");
  static Object* Get(const void* ref) { return static_cast<const Ref<T>*>(ref)->get(); }
  static bool Set(void* ref, Object* value) {
    if (value == nullptr) {
      *static_cast<Ref<T>*>(ref) = nullptr;
      return true;
    }
    T* typed = dynamic_cast<T*>(value);
    if (typed == nullptr) return false;
    *static_cast<Ref<T>*>(ref) = Ref<T>(typed);
    return true;
  }
  static bool Accepts(const Object& value) { return dynamic_cast<const T*>(&value) != nullptr; }
  static constexpr RefTarget Target() {
    if constexpr (std::is_same_v<T, SceneObject>)
      return RefTarget::SceneObject;
    else if constexpr (std::is_same_v<T, Transform>)
      return RefTarget::Transform;
    else
      return RefTarget::Component;
  }
  inline static const RefOps ops{Target(), &typeid(T), &Get, &Set, &Accepts};
};

template <class T>
struct RefListOpsOf {
  using List = std::vector<Ref<T>>;
  static std::size_t Size(const void* l) { return static_cast<const List*>(l)->size(); }
  static void Resize(void* l, std::size_t n) { static_cast<List*>(l)->resize(n); }
  static void* At(void* l, std::size_t i) { return &(*static_cast<List*>(l))[i]; }
  inline static const RefListField::Ops ops{&RefOpsOf<T>::ops, &Size, &Resize, &At};
};

template <class R>
struct RecordOpsOf {
  using List = std::vector<R>;
  static void Visit(void* r, FieldVisitor& v) { static_cast<R*>(r)->VisitFields(v); }
  static std::size_t Size(const void* l) { return static_cast<const List*>(l)->size(); }
  static void Reset(void* l, std::size_t n) { static_cast<List*>(l)->assign(n, R()); }
  static void* At(void* l, std::size_t i) { return &(*static_cast<List*>(l))[i]; }
  inline static const RecordListField::Ops listOps{&Size, &Reset, &At, &Visit};
};

template <class E>
struct EnumOpsOf {
  static int Get(const void* m) { return static_cast<int>(*static_cast<const E*>(m)); }
  static void Set(void* m, int value) { *static_cast<E*>(m) = static_cast<E>(value); }
};

}  // namespace detail

/// Walks the declared fields of a component or record. Implement Visit; declare with Field.
class FieldVisitor {
 public:
  virtual ~FieldVisitor() = default;
  /// Called once per declared field, in declaration order.
  virtual void Visit(std::string_view name, const FieldRef& field) = 0;

  void Field(std::string_view name, float& v) { Visit(name, &v); }
  void Field(std::string_view name, int& v) { Visit(name, &v); }
  void Field(std::string_view name, bool& v) { Visit(name, &v); }
  void Field(std::string_view name, std::string& v) { Visit(name, &v); }
  void Field(std::string_view name, Vector2& v) { Visit(name, &v); }
  void Field(std::string_view name, Vector3& v) { Visit(name, &v); }
  void Field(std::string_view name, Vector4& v) { Visit(name, &v); }
  void Field(std::string_view name, Quaternion& v) { Visit(name, &v); }
  void Field(std::string_view name, Color& v) { Visit(name, &v); }
  void Field(std::string_view name, Bounds& v) { Visit(name, &v); }
  void Field(std::string_view name, Matrix4x4& v) { Visit(name, &v); }
  void Field(std::string_view name, ObjectTemplate& v) { Visit(name, &v); }

  /// An enum by member name; needs an EnumNames<E> table.
  template <class E>
  requires std::is_enum_v<E>
  void Field(std::string_view name, E& v) {
    Visit(name, EnumField{&v, FieldEnumNames(E{}), &detail::EnumOpsOf<E>::Get, &detail::EnumOpsOf<E>::Set});
  }
  /// A reference to a scene object, a transform or a component of type T.
  template <class T>
  void Field(std::string_view name, Ref<T>& v) {
    Visit(name, RefField{&v, &detail::RefOpsOf<T>::ops});
  }
  template <class T>
  void Field(std::string_view name, std::vector<Ref<T>>& v) {
    Visit(name, RefListField{&v, &detail::RefListOpsOf<T>::ops});
  }
  template <FieldRecord R>
  void Field(std::string_view name, R& v) {
    Visit(name, RecordField{&v, &detail::RecordOpsOf<R>::Visit});
  }
  template <FieldRecord R>
  void Field(std::string_view name, std::vector<R>& v) {
    Visit(name, RecordListField{&v, &detail::RecordOpsOf<R>::listOps});
  }
};

/// A declared field by name.
struct NamedField {
  std::string name;
  FieldRef field;
};

/// Every declared field of a component, in declaration order (live views into it).
std::vector<NamedField> CollectFields(Component& component);
/// Every declared field of a record.
std::vector<NamedField> CollectFields(const RecordField& record);

/// The value as the inspector shows it: numbers in shortest form, vectors "(x, y, z)",
/// rotations as Euler degrees, references by object name ("None" when unset).
std::string FieldText(const FieldRef& field);

}  // namespace sg
