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
#include <optional>
#include <string>

#include "engine/core/Fields.h"

namespace sg {

using Json = nlohmann::ordered_json;

/// Turns references and template handles into JSON and back; a scene file resolves them
/// through its object ids and the template library.
class RefCodec {
 public:
  virtual ~RefCodec() = default;
  /// JSON for a live target of field; none with error when it cannot be written.
  virtual std::optional<Json> WriteRef(const Object& target, const RefField& field, std::string& error) const = 0;
  /// The target that JSON names (never null JSON); null with error when there is none or it
  /// is not of the field's type.
  virtual Object* ReadRef(const Json& value, const RefField& field, std::string& error) = 0;
  virtual std::optional<Json> WriteTemplate(const ObjectTemplate& value, std::string& error) const = 0;
  virtual bool ReadTemplate(const Json& value, ObjectTemplate& out, std::string& error) = 0;
};

/// The JSON of a float: the shortest text that reads back as the same float.
Json FloatJson(float f);

/// The JSON of a field's value; none with error (naming the part of the field) on failure.
std::optional<Json> WriteField(const NamedField& field, const RefCodec& refs, std::string& error);
/// What a field's value changes from initial (the same field of a new object): a record holds
/// only its members that differ, at any depth, since a reader keeps the others at their
/// defaults; anything else is written whole. A discarded value when nothing differs.
std::optional<Json> WriteFieldChange(const NamedField& field, const NamedField& initial, const RefCodec& refs,
                                     std::string& error);
/// Reads a field's value from JSON; false with error ("field 'steps[1].shape': expected one
/// of sphere, box, got string "cube"") when the value does not fit. A failed read may leave
/// the field partly changed.
bool ReadField(const Json& value, const NamedField& field, RefCodec& refs, std::string& error);
/// Reads the named members of a JSON object into fields; a name without a field is an error.
bool ReadFields(const Json& object, const std::vector<NamedField>& fields, RefCodec& refs, std::string& error);

}  // namespace sg
