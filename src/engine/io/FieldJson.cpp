/*
 * Turns live fields into JSON values and reads them back. A field arrives as a name with a variant
 * of pointers and handles; Reader and Writer visit that variant, and overload resolution picks the
 * code for the type it holds. Records recurse through CollectFields, while references and
 * templates go to the caller's RefCodec, which alone knows about ids and assets. Both sides carry
 * a path along for messages: Reader writes straight into the fields and keeps its error in a
 * member, Writer hands errors up inside its Result. The functions at the end make a new Reader or
 * Writer per call.
 */
#include "engine/io/FieldJson.h"

#include "engine/io/JsonText.h"

#include <fmt/format.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "engine/math/Rotation.h"

namespace sg {
namespace {

constexpr double kEulerStep = 1000.0;  // Euler angles are written to 0.001 degree: a rotation
                                       // read back and written again gives the same text

std::string Describe(const Json& v) { return std::string(v.type_name()) + " " + JsonText::Excerpt(v); }

Json EulerJson(const Quaternion& q) {
  const Vector3 e = Rot::EulerAngles(q);
  Json out = Json::array();
  for (int i = 0; i < 3; ++i) {
    // Done in double, so the quotient is the double nearest to a decimal of three places and
    // prints short: 12.34567 gives round(12345.67) / 1000 = 12.346.
    double d = std::round(static_cast<double>(e[i]) * kEulerStep) / kEulerStep;
    // Rounding can carry an angle up to a full turn: 359.9996 becomes 360000 / 1000 = 360.0, which
    // is the same rotation as 0 and is written so.
    if (d >= 360.0) d -= 360.0;
    // Negative zero compares equal to 0.0 and is replaced here; -0.0002 rounds to -0.0 and would
    // otherwise print with its sign.
    out.push_back(d == 0.0 ? 0.0 : d);
  }
  return out;
}

// Reads n floats that lie one after the other from v. Callers pass the address of a first member
// (x or r), so the members of those types must stay adjacent and in this order.
Json Numbers(const float* v, int n) {
  Json out = Json::array();
  for (int i = 0; i < n; ++i) out.push_back(FloatJson(v[i]));
  return out;
}

// Reads with a path to the part being read, so that errors name it ("steps[1].mode"). The
// first failure stops the read and keeps its message.
class Reader {
 public:
  explicit Reader(RefCodec& refs) : _refs(refs) {}

  // The callers pass the read itself as the argument, so it has run, and _error is set, before the
  // body looks at it.
  Result<void> Outcome(bool ok) const {
    if (ok) return {};
    return Failure{_error};
  }

  // Walks the keys of the JSON, not the declared fields, so a field without a key is never touched
  // and keeps its value. Fields read before a failure stay changed.
  bool Fields(const Json& object, const std::vector<NamedField>& fields, const std::string& prefix) {
    if (!object.is_object()) return Fail(prefix, "expected an object of fields, got " + Describe(object));
    for (const auto& [key, value] : object.items()) {
      const NamedField* found = nullptr;
      for (const NamedField& f : fields)
        if (f.name == key) found = &f;
      if (found == nullptr) {  // the key is the file's text; the path so far is of declared names
        _error = (prefix.empty() ? std::string() : "field '" + prefix + "': ") + "unknown field " +
                 JsonText::TextExcerpt(key);
        return false;
      }
      // The path grows with the descent: key "mode" under prefix "steps[1]" gives "steps[1].mode",
      // while an empty prefix gives just "mode".
      const std::string path = prefix.empty() ? key : prefix + "." + key;
      if (!Field(value, found->field, path)) return false;
    }
    return true;
  }

  bool Field(const Json& v, const FieldRef& field, const std::string& path) {
    return std::visit([&](const auto& f) { return Read(v, f, path); }, field);
  }

 private:
  bool Fail(const std::string& path, const std::string& what) {
    _error = "field '" + path + "': " + what;
    return false;
  }

  // The three strings are the ones FloatJson writes for values that JSON has no number for. Any
  // other string is refused, even one that spells a number such as "1.5".
  bool Float(const Json& v, float& out, const std::string& path) {
    if (v.is_string()) {
      const std::string& s = v.get_ref<const std::string&>();
      if (s == "Infinity")
        out = std::numeric_limits<float>::infinity();
      else if (s == "-Infinity")
        out = -std::numeric_limits<float>::infinity();
      else if (s == "NaN")
        out = std::numeric_limits<float>::quiet_NaN();
      else
        return Fail(path, "expected a number, got " + Describe(v));
      return true;
    }
    if (!v.is_number()) return Fail(path, "expected a number, got " + Describe(v));
    const double d = v.get<double>();
    if (std::fabs(d) > FLT_MAX) return Fail(path, "number " + JsonText::Excerpt(v) + " is out of the float range");
    out = static_cast<float>(d);
    return true;
  }

  // Writes into out as it goes, so out needs room for count floats and a bad element leaves the
  // ones before it changed. Elements the array does not have keep what out held, which is how
  // Color can leave out its last number.
  bool Floats(const Json& v, float* out, int minCount, int count, const std::string& path) {
    if (!v.is_array() || static_cast<int>(v.size()) < minCount || static_cast<int>(v.size()) > count) {
      const std::string n = minCount == count ? std::to_string(count) : fmt::format("{} or {}", minCount, count);
      return Fail(path, "expected an array of " + n + " numbers, got " + Describe(v));
    }
    for (size_t i = 0; i < v.size(); ++i)
      if (!Float(v[i], out[i], path + "[" + std::to_string(i) + "]")) return false;
    return true;
  }

  bool Read(const Json& v, float* f, const std::string& path) { return Float(v, *f, path); }
  bool Read(const Json& v, int* f, const std::string& path) {
    // A number written with a fraction or an exponent is held as floating point, so 1.0 is refused
    // here although its value is whole.
    if (!v.is_number_integer()) return Fail(path, "expected an integer, got " + Describe(v));
    // Each kind is compared in its own type before any conversion. Taken as signed at once, the
    // unsigned value 18446744073709551615 would turn into -1 and pass the range test.
    if (v.is_number_unsigned() ? v.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<int>::max())
                               : (v.get<std::int64_t>() < std::numeric_limits<int>::min() ||
                                  v.get<std::int64_t>() > std::numeric_limits<int>::max()))
      return Fail(path, "integer " + JsonText::Excerpt(v) + " is out of the int range");
    *f = static_cast<int>(v.get<std::int64_t>());
    return true;
  }
  bool Read(const Json& v, bool* f, const std::string& path) {
    if (!v.is_boolean()) return Fail(path, "expected true or false, got " + Describe(v));
    *f = v.get<bool>();
    return true;
  }
  bool Read(const Json& v, std::string* f, const std::string& path) {
    if (!v.is_string()) return Fail(path, "expected a string, got " + Describe(v));
    *f = v.get<std::string>();
    return true;
  }
  bool Read(const Json& v, Vector2* f, const std::string& path) { return Floats(v, &f->x, 2, 2, path); }
  bool Read(const Json& v, Vector3* f, const std::string& path) { return Floats(v, &f->x, 3, 3, path); }
  bool Read(const Json& v, Vector4* f, const std::string& path) { return Floats(v, &f->x, 4, 4, path); }
  // The angles go into a local first, so a failed read leaves the rotation as it was, unlike the
  // vectors above, which are filled in place.
  bool Read(const Json& v, Quaternion* f, const std::string& path) {
    Vector3 e;
    if (!Floats(v, &e.x, 3, 3, path)) return false;
    *f = Rot::Euler(e);
    return true;
  }
  bool Read(const Json& v, Color* f, const std::string& path) {
    // A fresh Color supplies the alpha when the array has three numbers; the alpha the field held
    // before is not kept.
    Color c;
    if (!Floats(v, &c.r, 3, 4, path)) return false;
    *f = c;
    return true;
  }
  // Either part may be missing and then keeps its value. JSON holds the full size but the field
  // holds half of it: a size of [4, 2, 6] is stored as extents (2, 1, 3).
  bool Read(const Json& v, Bounds* f, const std::string& path) {
    if (!v.is_object()) return Fail(path, "expected {\"center\": [x, y, z], \"size\": [x, y, z]}, got " + Describe(v));
    for (const auto& [key, part] : v.items()) {
      Vector3 value;
      if (key != "center" && key != "size") return Fail(path + "." + key, "a bounds has only center and size");
      if (!Floats(part, &value.x, 3, 3, path + "." + key)) return false;
      if (key == "center")
        f->center = value;
      else
        f->extents = value * 0.5f;
    }
    return true;
  }
  bool Read(const Json& v, Matrix4x4* f, const std::string& path) {
    if (!v.is_array() || v.size() != 4) return Fail(path, "expected four rows of four numbers, got " + Describe(v));
    for (int row = 0; row < 4; ++row) {
      float r[4];
      if (!Floats(v[static_cast<size_t>(row)], r, 4, 4, path + "[" + std::to_string(row) + "]")) return false;
      // JSON lists rows while the matrix is indexed by column first, so the last number of the
      // first row lands in (*f)[3][0]. Write for a matrix has to swap the same way.
      for (int col = 0; col < 4; ++col) (*f)[col][row] = r[col];
    }
    return true;
  }
  bool Read(const Json& v, ObjectTemplate* f, const std::string& path) {
    if (v.is_null()) {
      *f = ObjectTemplate{};
      return true;
    }
    Result<ObjectTemplate> read = _refs.ReadTemplate(v);
    if (read.HasError()) return Fail(path, read.GetError());
    *f = std::move(read).Get();
    return true;
  }
  // SetName both tests the name and stores it. The list of allowed names is put together only
  // after it refuses, or when the value is no string at all.
  bool Read(const Json& v, const EnumField& f, const std::string& path) {
    if (v.is_string() && f.SetName(v.get_ref<const std::string&>())) return true;
    std::string names;
    for (const EnumName& n : f.names) names += (names.empty() ? "" : ", ") + std::string(n.name);
    return Fail(path, "expected one of " + names + ", got " + Describe(v));
  }
  bool Read(const Json& v, const RefField& f, const std::string& path) {
    // Null is settled before the codec is asked, because RefCodec::ReadRef is promised a value
    // that is not null.
    if (v.is_null()) return f.Set(nullptr);
    const Result<Object*> target = _refs.ReadRef(v, f);
    if (target.HasError()) return Fail(path, target.GetError());
    // The codec may be any implementation, so the field itself has the last word on whether the
    // object fits.
    if (!f.Set(target.Get())) return Fail(path, "refers to an object of the wrong type");
    return true;
  }
  bool Read(const Json& v, const RefListField& f, const std::string& path) {
    if (!v.is_array()) return Fail(path, "expected an array of references, got " + Describe(v));
    // Sized to the JSON before the elements are read: an empty array empties the list, and at(i)
    // is valid for each index in the loop.
    f.resize(v.size());
    for (size_t i = 0; i < v.size(); ++i)
      if (!Read(v[i], f.at(i), path + "[" + std::to_string(i) + "]")) return false;
    return true;
  }
  // The recursion follows the nesting of the JSON value, so it goes no deeper than the document
  // does.
  bool Read(const Json& v, const RecordField& f, const std::string& path) { return Fields(v, CollectFields(f), path); }
  bool Read(const Json& v, const RecordListField& f, const std::string& path) {
    if (!v.is_array()) return Fail(path, "expected an array of records, got " + Describe(v));
    // The list gets its new length before any record is read. What an element leaves out then
    // keeps the value reset gave it.
    f.reset(v.size());
    for (size_t i = 0; i < v.size(); ++i)
      if (!Fields(v[i], CollectFields(f.at(i)), path + "[" + std::to_string(i) + "]")) return false;
    return true;
  }

  RefCodec& _refs;
  std::string _error;
};

class Writer {
 public:
  explicit Writer(const RefCodec& refs) : _refs(refs) {}

  Result<Json> Field(const FieldRef& field, const std::string& path) {
    return std::visit([&](const auto& f) { return Write(f, path); }, field);
  }

  /// What field changes from initial: a record only with its members that differ, anything
  /// else whole; a discarded value when nothing differs.
  Result<Json> Change(const FieldRef& field, const FieldRef& initial, const std::string& path) {
    // Members are compared one by one only when both sides are records. Everything else, lists of
    // records included, falls through to a comparison of the whole value.
    const auto* record = std::get_if<RecordField>(&field);
    const auto* initialRecord = std::get_if<RecordField>(&initial);
    if (record != nullptr && initialRecord != nullptr) {
      const std::vector<NamedField> members = CollectFields(*record);
      const std::vector<NamedField> defaults = CollectFields(*initialRecord);
      Json out = Json::object();
      for (size_t i = 0; i < members.size(); ++i) {
        const std::string at = path + "." + members[i].name;
        // Members pair up by index, so both lists must come from the same type in the same order.
        // One past the end of the defaults has nothing to be compared with and is written whole.
        Result<Json> v = i < defaults.size() ? Change(members[i].field, defaults[i].field, at)
                                             : Field(members[i].field, at);
        if (v.HasError()) return v;
        if (!v.Get().is_discarded()) out[members[i].name] = std::move(v).Get();
      }
      // An empty object would say that something changed. The discarded value tells the caller to
      // leave the key out, so a nested record without changes vanishes at each level.
      return out.empty() ? Json(Json::value_t::discarded) : out;
    }
    Result<Json> v = Field(field, path);
    if (v.HasError()) return v;
    const Result<Json> initialValue = Writer(_refs).Field(initial, path);
    // What is compared is the JSON, not the memory: rotations that round to the same 0.001 degree
    // count as equal, and so do two NaN floats, since both are the string "NaN". If the initial
    // value cannot be written, the field is written whole.
    if (initialValue.IsValid() && initialValue.Get() == v.Get()) return Json(Json::value_t::discarded);
    return v;
  }

 private:
  static Failure Fail(const std::string& path, const std::string& what) {
    return Failure{"field '" + path + "': " + what};
  }
  // Writes all members, changed or not. List elements come this way too, since they have no
  // initial element to be compared with.
  Result<Json> Record(const RecordField& r, const std::string& path) {
    Json out = Json::object();
    for (const NamedField& f : CollectFields(r)) {
      Result<Json> v = Field(f.field, path + "." + f.name);
      if (v.HasError()) return v;
      out[f.name] = std::move(v).Get();
    }
    return out;
  }
  Result<Json> Ref(const RefField& r, const std::string& path) {
    const Object* target = r.Get();
    // WriteRef takes its target by reference, so an empty field has to be answered here.
    if (target == nullptr) return Json(nullptr);
    Result<Json> out = _refs.WriteRef(*target, r);
    if (out.HasError()) return Fail(path, out.GetError());
    return out;
  }

  Result<Json> Write(float* f, const std::string&) { return FloatJson(*f); }
  Result<Json> Write(int* f, const std::string&) { return Json(*f); }
  Result<Json> Write(bool* f, const std::string&) { return Json(*f); }
  Result<Json> Write(std::string* f, const std::string&) { return Json(*f); }
  Result<Json> Write(Vector2* f, const std::string&) { return Numbers(&f->x, 2); }
  Result<Json> Write(Vector3* f, const std::string&) { return Numbers(&f->x, 3); }
  Result<Json> Write(Vector4* f, const std::string&) { return Numbers(&f->x, 4); }
  Result<Json> Write(Quaternion* f, const std::string&) { return EulerJson(*f); }
  Result<Json> Write(Color* f, const std::string&) { return Numbers(&f->r, 4); }
  Result<Json> Write(Bounds* f, const std::string&) {
    // size() is copied to a local because Numbers needs floats in memory to point at.
    const Vector3 size = f->size();
    return Json{{"center", Numbers(&f->center.x, 3)}, {"size", Numbers(&size.x, 3)}};
  }
  Result<Json> Write(Matrix4x4* f, const std::string&) {
    Json out = Json::array();
    for (int row = 0; row < 4; ++row) {
      const float r[4] = {(*f)[0][row], (*f)[1][row], (*f)[2][row], (*f)[3][row]};
      out.push_back(Numbers(r, 4));
    }
    return out;
  }
  Result<Json> Write(ObjectTemplate* f, const std::string& path) {
    // A handle with a name but no object is not empty: it still goes to the codec, which can write
    // the name.
    if (f->get() == nullptr && f->assetName.empty()) return Json(nullptr);
    Result<Json> out = _refs.WriteTemplate(*f);
    if (out.HasError()) return Fail(path, out.GetError());
    return out;
  }
  Result<Json> Write(const EnumField& f, const std::string& path) {
    const std::string_view name = f.Name();
    // Read accepts enum values by name alone, so a value without a name is an error here instead
    // of a number that could not be loaded again.
    if (name.empty()) return Fail(path, "value " + std::to_string(f.Get()) + " has no member name");
    return Json(std::string(name));
  }
  Result<Json> Write(const RefField& f, const std::string& path) { return Ref(f, path); }
  Result<Json> Write(const RefListField& f, const std::string& path) {
    Json out = Json::array();
    for (size_t i = 0; i < f.size(); ++i) {
      Result<Json> v = Ref(f.at(i), path + "[" + std::to_string(i) + "]");
      if (v.HasError()) return v;
      out.push_back(std::move(v).Get());
    }
    return out;
  }
  Result<Json> Write(const RecordField& f, const std::string& path) { return Record(f, path); }
  Result<Json> Write(const RecordListField& f, const std::string& path) {
    Json out = Json::array();
    for (size_t i = 0; i < f.size(); ++i) {
      Result<Json> v = Record(f.at(i), path + "[" + std::to_string(i) + "]");
      if (v.HasError()) return v;
      out.push_back(std::move(v).Get());
    }
    return out;
  }

  const RefCodec& _refs;
};

}  // namespace

// Goes through text to keep files short: 0.1f cast to double would print as 0.10000000149011612,
// while the text "0.1" gives the double that prints as 0.1. NaN and the infinities become strings,
// as JSON has no numbers for them.
Json FloatJson(float f) {
  if (std::isnan(f)) return "NaN";
  if (std::isinf(f)) return f > 0 ? "Infinity" : "-Infinity";
  if (f == 0.0f) return 0.0;  // no "-0.0"
  // The shortest decimal that reads back as f, kept as the double nearest to that decimal.
  return std::strtod(fmt::format("{}", f).c_str(), nullptr);
}

Result<Json> WriteField(const NamedField& field, const RefCodec& refs) {
  return Writer(refs).Field(field.field, field.name);
}

// Both arguments must stand for the same field of the same type. The caller has to test the result
// for the discarded value and leave the key out.
Result<Json> WriteFieldChange(const NamedField& field, const NamedField& initial, const RefCodec& refs) {
  return Writer(refs).Change(field.field, initial.field, field.name);
}

Result<void> ReadField(const Json& value, const NamedField& field, RefCodec& refs) {
  Reader reader(refs);
  return reader.Outcome(reader.Field(value, field.field, field.name));
}

// The empty prefix makes paths start at the key itself, so messages name fields relative to this
// object.
Result<void> ReadFields(const Json& object, const std::vector<NamedField>& fields, RefCodec& refs) {
  Reader reader(refs);
  return reader.Outcome(reader.Fields(object, fields, ""));
}

}  // namespace sg
