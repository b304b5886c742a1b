#pragma once
// Field values in JSON, as scene and template files hold them:
//   float, int, bool, string   as themselves (non-finite floats as "Infinity", "-Infinity", "NaN")
//   enum                       its member name, "sphere"
//   Vector2/3/4                [x, y], [x, y, z], [x, y, z, w]
//   Quaternion                 Euler degrees [x, y, z] (z, then x, then y), to 0.001 degree
//   Color                      [r, g, b, a] (a may be left out: 1)
//   Bounds                     {"center": [x, y, z], "size": [x, y, z]}
//   Matrix4x4                  four rows of four numbers
//   object template            its asset name, "HitEffect"
//   reference                  null, or what the RefCodec makes of it (object ids in scenes)
//   list of references         [ref, ...]
//   record                     {"field": value, ...}; fields it leaves out keep their defaults
//   list of records            [{...}, ...]
#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/Fields.h"
#include "engine/core/Result.h"

namespace sg {

using Json = nlohmann::ordered_json;

/// Turns references and template handles into JSON and back; a scene file resolves them
/// through its object ids and the template library.
class RefCodec {
 public:
  virtual ~RefCodec() = default;
  /// JSON for a live target of field; an error when it cannot be written.
  virtual Result<Json> WriteRef(const Object& target, const RefField& field) const = 0;
  /// The target that JSON names (never null JSON, never a null target); an error when there
  /// is none or it is not of the field's type.
  virtual Result<Object*> ReadRef(const Json& value, const RefField& field) = 0;
  virtual Result<Json> WriteTemplate(const ObjectTemplate& value) const = 0;
  virtual Result<ObjectTemplate> ReadTemplate(const Json& value) = 0;
};

/// The JSON of a float: the shortest text that reads back as the same float.
Json FloatJson(float f);

/// The JSON of a field's value; an error (naming the part of the field) on failure.
Result<Json> WriteField(const NamedField& field, const RefCodec& refs);
/// What a field's value changes from initial (the same field of a new object): a record holds
/// only its members that differ, at any depth, since a reader keeps the others at their
/// defaults; anything else is written whole. A discarded value when nothing differs.
Result<Json> WriteFieldChange(const NamedField& field, const NamedField& initial, const RefCodec& refs);
/// Reads a field's value from JSON; an error ("field 'steps[1].shape': expected one of
/// sphere, box, got string "cube"") when the value does not fit. A failed read may leave the
/// field partly changed.
Result<void> ReadField(const Json& value, const NamedField& field, RefCodec& refs);
/// Reads the named members of a JSON object into fields; a name without a field is an error.
Result<void> ReadFields(const Json& object, const std::vector<NamedField>& fields, RefCodec& refs);

}  // namespace sg
