/*
 * Builds a scene in a World from JSON text and writes a scene back as JSON. Loader turns the
 * "objects" array into entries and takes them through passes whose order matters, since each
 * relies on what the earlier ones set up. Saver numbers the objects first and then writes them,
 * leaving out what matches the defaults. Both are the RefCodec for the field code, which calls
 * back into them whenever it meets a reference or a template. CheckRoundTrip runs both twice and
 * compares the two saved texts.
 */
#include "engine/io/SceneFile.h"

#include <algorithm>
#include <unordered_map>

#include "engine/core/Instantiate.h"
#include "engine/core/Layers.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/io/JsonText.h"
#include "engine/io/TemplateLibrary.h"
#include "engine/math/Rotation.h"

namespace sg {
namespace {

// These lists decide what is accepted: a key that the code below starts to read must be added to
// its list too, or files using it are refused as having an unknown key.
constexpr std::string_view kObjectKeys[] = {"id",     "name",     "template", "parent", "layer",     "tag",
                                            "active", "position", "rotation", "scale",  "components"};
constexpr std::string_view kComponentKeys[] = {"type", "enabled", "fields"};
constexpr std::string_view kRefKeys[] = {"object", "template", "type", "index"};

// The first key that is not known, quoted and escaped for a message of one line.
template <size_t N>
std::optional<std::string> UnknownKey(const Json& object, const std::string_view (&known)[N]) {
  for (const auto& [key, value] : object.items())
    if (std::find(std::begin(known), std::end(known), key) == std::end(known)) return JsonText::Excerpt(Json(key));
  return std::nullopt;
}

// Names an object in messages, as in: object 3 "Lamp". The name is quoted and cut, so odd text in
// a file cannot break the line.
std::string Label(std::int64_t id, const std::string& name) {
  return "object " + std::to_string(id) + " " + JsonText::TextExcerpt(name);
}

const SceneObject& OwnerOf(const Object& target) {
  if (const auto* o = dynamic_cast<const SceneObject*>(&target)) return *o;
  // Whatever is not a SceneObject is taken to be a Component without a check, so no other kind of
  // Object may be passed in.
  return static_cast<const Component&>(target).gameObject();
}

// Index of a component among the components of its type on its object.
int IndexAmongType(const Component& c) {
  // Counts the live components of the same type name that come before c. With types A, B, A the
  // second A gets index 1. Loader::ReadRef skips dead components and counts from 0 in the same
  // way; the two must stay in step.
  int index = 0;
  for (const auto& other : c.gameObject().components()) {
    if (other.get() == &c) return index;
    if (other->IsAlive() && other->TypeName() == c.TypeName()) ++index;
  }
  return -1;
}

std::string FieldTypeName(const World& world, const RefField& field) {
  // The cast is there because the registry is reached through a World that is not const; the name
  // is only looked up, for use in messages.
  std::string name = const_cast<World&>(world).componentRegistry().NameOf(*field.ops->type);
  return name.empty() ? std::string("the field's type") : JsonText::TextExcerpt(name);
}

// Builds one document's objects into a scene: headers and ids first, then objects, parents,
// poses and components, and the fields last, so that references may point forwards.
class Loader final : public RefCodec {
 public:
  Loader(World& world, Scene& scene, std::string_view file)
      : _world(world), _scene(scene), _file(file), _templates(world.GetModule<TemplateLibrary>()) {}

  Result<void> Run(std::string_view text) {
    // The entries keep pointers into this document, so it has to live until Build has returned.
    const Result<Json> parsed = JsonText::Parse<Json>(text);
    if (parsed.HasError()) return Failure{_file + ": " + parsed.GetError()};
    const Json& doc = parsed.Get();
    if (!doc.is_object())
      return Failure{_file + ": expected an object with \"objects\", got " + std::string(doc.type_name())};
    for (const auto& [key, value] : doc.items())
      if (key != "objects") return Failure{_file + ": unknown key " + JsonText::Excerpt(Json(key)) + " (a scene file has only \"objects\")"};
    if (!doc.contains("objects") || !doc["objects"].is_array())
      return Failure{_file + ": \"objects\" must be an array"};

    // The checks above come first, so a document of the wrong shape is refused before the world is
    // touched.
    World::Scope scope(_world);
    _world.BeginBuild(&_scene);
    // The result is kept in a variable so that EndBuild also runs when Build reports a failure.
    Result<void> built = Build(doc["objects"]);
    _world.EndBuild();
    return built;
  }

  // RefCodec.
  Result<Json> WriteRef(const Object&, const RefField&) const override {
    // Loading uses only the reading half of RefCodec; the writing half is here because the
    // interface demands it.
    return Failure{"cannot be written while loading"};
  }
  Result<Json> WriteTemplate(const ObjectTemplate&) const override {
    return Failure{"cannot be written while loading"};
  }
  Result<ObjectTemplate> ReadTemplate(const Json& value) override {
    if (!value.is_string()) return Failure{"expected a template name, got " + std::string(value.type_name())};
    const Result<SceneObject*> root = Template(value.get<std::string>());
    if (root.HasError()) return Failure{root.GetError()};
    // The name is stored beside the root, so saving can write the template by that name without
    // searching the library.
    return ObjectTemplate{value.get<std::string>(), root.Get()};
  }
  // Takes a bare id or an object: 7 means the same as {"object": 7}, and {"object": 7, "type":
  // "A", "index": 1} picks the second live A on object 7. The target is found first, then narrowed
  // to what the field refers to.
  Result<Object*> ReadRef(const Json& value, const RefField& field) override {
    Result<SceneObject*> found = Failure{};
    const Json* type = nullptr;
    std::int64_t index = 0;
    if (value.is_number_integer()) {
      found = ById(value.get<std::int64_t>());
    } else if (value.is_object()) {
      if (auto key = UnknownKey(value, kRefKeys)) {
        return Failure{"unknown key " + *key + " in a reference"};
      }
      const bool byObject = value.contains("object"), byTemplate = value.contains("template");
      // Equal flags mean that both keys are there or neither is; exactly one is allowed.
      if (byObject == byTemplate) {
        return Failure{"a reference names either \"object\" or \"template\""};
      }
      if (byObject) {
        if (!value["object"].is_number_integer()) {
          return Failure{"\"object\" must be an object id"};
        }
        found = ById(value["object"].get<std::int64_t>());
      } else {
        if (!value["template"].is_string()) {
          return Failure{"\"template\" must be a template name"};
        }
        found = Template(value["template"].get<std::string>());
      }
      if (value.contains("type")) {
        type = &value["type"];
        if (!type->is_string()) {
          return Failure{"\"type\" must be a component type name"};
        }
      }
      if (value.contains("index")) {
        if (!value["index"].is_number_integer() || value["index"].get<std::int64_t>() < 0) {
          return Failure{"\"index\" must be an integer from 0"};
        }
        index = value["index"].get<std::int64_t>();
      }
    } else {
      return Failure{"expected an object id or a reference object, got " + std::string(value.type_name()) + " " +
                     JsonText::Excerpt(value)};
    }
    if (found.HasError()) return found;
    SceneObject* object = found.Get();

    // Objects and transforms are unique on their target, so keys that choose among components are
    // refused instead of ignored.
    if (field.target() != RefTarget::Component) {
      if (type != nullptr || value.contains("index")) {
        return Failure{"a reference to an object or a transform takes no \"type\" or \"index\""};
      }
      if (field.target() == RefTarget::Transform) return &object->transform();
      return object;
    }
    // A component: the index-th of the named type, else of the field's type.
    std::int64_t seen = 0;
    for (const auto& c : object->components()) {
      if (!c->IsAlive()) continue;
      const bool match = type != nullptr ? c->TypeName() == type->get_ref<const std::string&>() : field.Accepts(*c);
      // The count goes up only for a match, as the right side is skipped otherwise. For index 1
      // the first match sees 0 and is passed over, and the second sees 1 and is taken.
      if (!match || seen++ != index) continue;
      // With "type" given, the match was made by name alone, so the component may still be one the
      // field cannot hold.
      if (!field.Accepts(*c)) {
        return Failure{"the " + c->TypeName() + " of " + Describe(*object) + " is not a " +
                       FieldTypeName(_world, field)};
      }
      return c.get();
    }
    const std::string wanted =
        type != nullptr ? JsonText::TextExcerpt(type->get<std::string>()) : FieldTypeName(_world, field);
    return Failure{Describe(*object) + " has no component " + wanted +
                   (index > 0 ? " at index " + std::to_string(index) : "")};
  }

 private:
  // One element of the "objects" array, at the same index. The passes of Build fill it step by
  // step: json, id and label first, then parent, object and fields.
  struct Entry {
    const Json* json = nullptr;
    std::int64_t id = 0;
    std::string label;
    std::int64_t parent = -1;  ///< entry index, -1 for a root
    SceneObject* object = nullptr;
    // Noted while components are attached and read in the last pass. The JSON pointers lead into
    // the document held by Run.
    std::vector<std::pair<Component*, const Json*>> fields;
  };

  Failure Fail(const Entry& e, const std::string& what) const { return Failure{_file + ": " + e.label + ": " + what}; }

  std::string Describe(const SceneObject& o) const {
    // A linear search is enough, since this serves messages only. An object without an entry was
    // reached through a template.
    for (const Entry& e : _entries)
      if (e.object == &o) return e.label;
    return "template " + JsonText::TextExcerpt(_templates ? _templates->NameOf(o) : std::string());
  }

  Result<SceneObject*> ById(std::int64_t id) const {
    auto it = _byId.find(id);
    if (it == _byId.end()) return Failure{"refers to object " + std::to_string(id) + ", which is not in the file"};
    // The object is null until Create has run for the entry, so ids may be resolved to objects
    // only in the later passes.
    return _entries[it->second].object;
  }

  Result<SceneObject*> Template(const std::string& name) {
    if (_templates == nullptr)
      return Failure{"template " + JsonText::TextExcerpt(name) + " cannot be loaded: no template library"};
    return _templates->Get(_world, name);
  }

  Result<void> Build(const Json& objects) {
    // Headers and ids.
    _entries.resize(objects.size());
    // The list has its full size before this loop and does not grow later, so references to
    // entries stay valid through all passes.
    for (size_t i = 0; i < objects.size(); ++i) {
      Entry& e = _entries[i];
      e.json = &objects[i];
      // On a const Json, operator[] must not be given a missing key; hence the contains test
      // before each lookup here and below.
      const Json& j = *e.json;
      e.label = "object entry " + std::to_string(i);
      if (!j.is_object()) return Fail(e, "expected an object, got " + std::string(j.type_name()));
      if (!j.contains("id") || !j["id"].is_number_integer()) return Fail(e, "needs an integer \"id\"");
      e.id = j["id"].get<std::int64_t>();
      // This name serves the label only; Create decides the name of the object itself.
      std::string name =
          j.contains("template") && j["template"].is_string() ? j["template"].get<std::string>() : "GameObject";
      if (j.contains("name")) {
        if (!j["name"].is_string()) return Fail(e, "\"name\" must be a string");
        name = j["name"].get<std::string>();
      }
      e.label = Label(e.id, name);
      if (auto key = UnknownKey(j, kObjectKeys)) return Fail(e, "unknown key " + *key);
      // emplace leaves the first entry in place when the id is taken, so on a duplicate it->second
      // is the earlier entry, whose label goes into the message.
      auto [it, inserted] = _byId.emplace(e.id, i);
      if (!inserted)
        return Fail(e, "duplicate id " + std::to_string(e.id) + " (also " + _entries[it->second].label + ")");
    }
    // Parents: known ids, no cycles.
    for (Entry& e : _entries) {
      // A missing parent and a null one both mean a root. All ids are known by now, so a child may
      // stand before its parent in the file.
      if (!e.json->contains("parent") || (*e.json)["parent"].is_null()) continue;
      const Json& p = (*e.json)["parent"];
      if (!p.is_number_integer()) return Fail(e, "\"parent\" must be an object id");
      auto it = _byId.find(p.get<std::int64_t>());
      if (it == _byId.end()) return Fail(e, "parent " + JsonText::Excerpt(p) + " is not in the file");
      e.parent = static_cast<std::int64_t>(it->second);
    }
    // Walks up from each entry. Meeting the entry again is a cycle; the step limit ends the walk
    // when it runs into a loop that the entry is not part of. With parents 0 to 1, 1 to 2 and 2 to
    // 1, the walk from 0 goes 1, 2, 1, 2 and stops as the fourth step exceeds three entries.
    // Without this, code that climbs the parents would never end.
    for (const Entry& e : _entries) {
      std::int64_t at = e.parent;
      for (size_t steps = 0; at >= 0; at = _entries[static_cast<size_t>(at)].parent)
        if (&_entries[static_cast<size_t>(at)] == &e || ++steps > _entries.size())
          return Fail(e, "is its own ancestor");
    }
    // Objects, in file order (template entries are clones).
    for (Entry& e : _entries)
      if (Result<void> done = Create(e); done.HasError()) return done;
    // Needs all objects to exist, as the parent may come later in the file. It runs before Pose,
    // whose local values are meant relative to this parent.
    for (Entry& e : _entries)
      if (e.parent >= 0)
        e.object->transform().SetParent(&_entries[static_cast<size_t>(e.parent)].object->transform(), false);
    for (Entry& e : _entries)
      if (Result<void> done = Pose(e); done.HasError()) return done;
    for (Entry& e : _entries)
      if (Result<void> done = Components(e); done.HasError()) return done;
    // Fields.
    for (const Entry& e : _entries)
      for (const auto& [component, fields] : e.fields) {
        // ReadFields calls back into ReadRef and ReadTemplate through *this. A reference may name
        // a component of any entry, so all of them have to be attached before the first field is
        // read.
        if (Result<void> read = ReadFields(*fields, CollectFields(*component), *this); read.HasError())
          return Fail(e, "component " + component->TypeName() + ": " + read.GetError());
      }
    return {};
  }

  Result<void> Create(Entry& e) {
    const Json& j = *e.json;
    if (j.contains("template")) {
      if (!j["template"].is_string()) return Fail(e, "\"template\" must be a template name");
      const Result<SceneObject*> root = Template(j["template"].get<std::string>());
      if (root.HasError()) return Fail(e, root.GetError());
      e.object = Instantiate(*root.Get());
      if (e.object == nullptr)
        return Fail(e, "template " + JsonText::TextExcerpt(j["template"].get<std::string>()) + " cannot be cloned");
      // Without "name" the clone keeps the name it came with, which need not be the template name
      // shown in the label.
      if (j.contains("name")) e.object->name = j["name"].get<std::string>();
    } else {
      // value() would throw on a name of another type, but Build has already refused names that
      // are not strings.
      e.object = &_world.CreateObject(j.value("name", std::string("GameObject")));
    }
    SceneObject& o = *e.object;
    if (j.contains("layer")) {
      const Json& l = j["layer"];
      // A string is looked up by name and an integer must lie in 0 to 31. Anything else, such as
      // 32 or true, becomes -1 and so shares the error for an unknown name.
      const int layer = l.is_string() ? LayerMask::NameToLayer(l.get<std::string>())
                        : l.is_number_integer() && l.get<std::int64_t>() >= 0 && l.get<std::int64_t>() < 32
                            ? static_cast<int>(l.get<std::int64_t>())
                            : -1;
      if (layer < 0) return Fail(e, "unknown layer " + JsonText::Excerpt(l));
      o.layer = layer;
    }
    if (j.contains("tag")) {
      if (!j["tag"].is_string()) return Fail(e, "\"tag\" must be a string");
      o.tag = j["tag"].get<std::string>();
    }
    if (j.contains("active")) {
      if (!j["active"].is_boolean()) return Fail(e, "\"active\" must be true or false");
      o.SetActive(j["active"].get<bool>());
    }
    return {};
  }

  Result<void> Pose(const Entry& e) {
    Transform& t = e.object->transform();
    // Starts from the pose the object has now, so a clone keeps the parts of its template's pose
    // that the entry does not give. The fields below point at these locals, and the transform is
    // set only after all of them were read.
    Vector3 position = t.localPosition(), scale = t.localScale();
    Quaternion rotation = t.localRotation();
    const NamedField pose[] = {{"position", &position}, {"rotation", &rotation}, {"scale", &scale}};
    for (const NamedField& f : pose) {
      if (!e.json->contains(f.name)) continue;
      if (Result<void> read = ReadField((*e.json)[f.name], f, *this); read.HasError()) return Fail(e, read.GetError());
    }
    t.localPosition(position);
    t.localRotation(rotation);
    t.localScale(scale);
    return {};
  }

  // Adds to what the object has: on a clone the template's own components stay and these come
  // after them. There is no way here to change or remove a cloned one.
  Result<void> Components(Entry& e) {
    if (!e.json->contains("components")) return {};
    const Json& list = (*e.json)["components"];
    if (!list.is_array()) return Fail(e, "\"components\" must be an array");
    const ComponentRegistry& registry = _world.componentRegistry();
    for (size_t i = 0; i < list.size(); ++i) {
      const Json& c = list[i];
      const std::string at = "component " + std::to_string(i);
      if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
        return Fail(e, at + ": needs a \"type\" name");
      const std::string type = c["type"].get<std::string>();
      if (auto key = UnknownKey(c, kComponentKeys))
        return Fail(e, "component " + type + ": unknown key " + *key);
      // Creating one would give the object a second transform, so the pose is taken from keys of
      // the object instead.
      if (type == "Transform")
        return Fail(e, "component Transform: every object has one; give \"position\", \"rotation\" and \"scale\"");
      std::unique_ptr<Component> made = registry.Create(type);
      if (made == nullptr) return Fail(e, "unknown component type " + JsonText::TextExcerpt(type));
      // Ownership passes to the object, and made is empty from here on; added is what the rest of
      // the loop works with.
      Component& added = e.object->AttachComponent(std::move(made));
      if (c.contains("enabled")) {
        if (!c["enabled"].is_boolean()) return Fail(e, "component " + type + ": \"enabled\" must be true or false");
        added.enabled(c["enabled"].get<bool>());
      }
      if (c.contains("fields")) {
        if (!c["fields"].is_object()) return Fail(e, "component " + type + ": \"fields\" must be an object");
        // Not read yet: these fields may refer to components that are still to be attached.
        e.fields.emplace_back(&added, &c["fields"]);
      }
    }
    return {};
  }

  World& _world;
  Scene& _scene;
  std::string _file;
  // Null when the world has no template library. Files without templates still load then.
  TemplateLibrary* _templates;
  std::vector<Entry> _entries;
  // From the id in the file to the index in _entries. Ids need not be in order or without gaps.
  std::unordered_map<std::int64_t, size_t> _byId;
};

// Writes a scene's live objects, depth first from the roots, numbered from 1.
class Saver final : public RefCodec {
 public:
  explicit Saver(World& world) : _world(world), _templates(world.GetModule<TemplateLibrary>()) {}

  Result<Json> Run(const Scene& scene) {
    // All objects are numbered before the first is written, so a reference to one further down
    // already has its id.
    for (SceneObject* root : scene.GetRootGameObjects()) Number(*root);
    Json objects = Json::array();
    for (const SceneObject* o : _order) {
      Result<Json> entry = WriteObject(*o);
      if (entry.HasError()) return entry;
      objects.push_back(std::move(entry).Get());
    }
    return Json{{"objects", std::move(objects)}};
  }

  // RefCodec.
  Result<Json> WriteRef(const Object& target, const RefField& field) const override {
    // Looks for the owner among the numbered objects, then among generated ones, then among
    // template roots. An object target in the file becomes a bare id, one in a template
    // {"template": name}; components go on below to say which one is meant.
    const SceneObject& owner = OwnerOf(target);
    Json where;
    if (auto it = _ids.find(&owner); it != _ids.end()) {
      if (field.target() != RefTarget::Component) return Json(it->second);
      where["object"] = it->second;
    } else if (Generated(owner)) {
      return Json(nullptr);  // its maker makes it again
    } else if (std::string name = _templates ? _templates->NameOf(owner) : std::string(); !name.empty()) {
      where["template"] = name;
      if (field.target() != RefTarget::Component) return where;
    } else {
      return Failure{"refers to " + JsonText::TextExcerpt(owner.name) +
                     ", which is neither in this scene nor a template's root"};
    }
    // Targets of the other kinds have returned by now, so this one is a component.
    const auto& c = static_cast<const Component&>(target);
    if (!_world.componentRegistry().IsRegistered(c))
      return Failure{"refers to a component of an unregistered type on " + JsonText::TextExcerpt(owner.name)};
    // The first component of the field's type needs no more than its object.
    for (const auto& other : owner.components())
      if (other->IsAlive() && field.Accepts(*other)) {
        // Only the first component the field accepts may use the short form, since a reader given
        // no type takes exactly that one. On object 4 it is written as 4; a second one of the same
        // type A becomes {"object": 4, "type": "A", "index": 1}.
        if (other.get() == &c) return where.contains("object") ? where["object"] : where;
        break;
      }
    where["type"] = c.TypeName();
    // Index 0 is left out because ReadRef starts from 0 when the key is missing.
    if (const int index = IndexAmongType(c); index > 0) where["index"] = index;
    return where;
  }
  Result<Object*> ReadRef(const Json&, const RefField&) override { return Failure{"cannot be read while saving"}; }
  Result<Json> WriteTemplate(const ObjectTemplate& value) const override {
    if (!value.assetName.empty()) return Json(value.assetName);
    // The object can be used here without a test: the field writer answers an empty handle without
    // a name with null and does not ask the codec.
    if (std::string name = _templates ? _templates->NameOf(*value.get()) : std::string(); !name.empty())
      return Json(name);
    return Failure{"holds the live object " + JsonText::TextExcerpt(value.get()->name) + ", not a template asset"};
  }
  Result<ObjectTemplate> ReadTemplate(const Json&) override { return Failure{"cannot be read while saving"}; }

 private:
  static bool Generated(const SceneObject& o) {
    // An object below a generated one counts as generated too. That matches Number, which stops at
    // a generated object and so never reaches its children.
    for (const Transform* t = &o.transform(); t != nullptr; t = t->parent())
      if (t->gameObject().generated) return true;
    return false;
  }

  // A parent is numbered before its children, and a skipped object takes its whole subtree with
  // it. Root A with children B and C, and D below B, gives A 1, B 2, D 3, C 4. The id is the
  // position in _order plus one, so both containers must be filled together.
  void Number(const SceneObject& o) {
    if (!o.IsAlive() || o.generated) return;
    _ids[&o] = static_cast<std::int64_t>(_order.size()) + 1;
    _order.push_back(&o);
    for (const Transform* child : o.transform().children()) Number(child->gameObject());
  }

  Result<Json> WriteObject(const SceneObject& o) {
    const std::string label = Label(_ids.at(&o), o.name);
    // No "template" key is ever written: an object that was cloned from a template is saved in
    // full, like any other.
    Json j;
    j["id"] = _ids.at(&o);
    j["name"] = o.name;
    // The lookup finds the parent, because Number gets to a child only through a parent it has
    // numbered.
    if (const Transform* p = o.transform().parent()) j["parent"] = _ids.at(&p->gameObject());
    if (o.layer != 0) {
      const std::string name = LayerMask::LayerToName(o.layer);
      // Loading takes a name or a number, so a layer without a name survives as its number.
      j["layer"] = name.empty() ? Json(o.layer) : Json(name);
    }
    if (!o.tag.empty()) j["tag"] = o.tag;
    if (!o.activeSelf()) j["active"] = false;
    const Transform& t = o.transform();
    Vector3 position = t.localPosition(), scale = t.localScale();
    Quaternion rotation = t.localRotation();
    const NamedField pose[] = {{"position", &position}, {"rotation", &rotation}, {"scale", &scale}};
    // The pose of a new object in the form WriteField gives, in the order of pose above. The
    // comparison is between JSON values, so a rotation that rounds to zero degrees is left out as
    // well.
    const Json rest[] = {Json::array({0.0, 0.0, 0.0}), Json::array({0.0, 0.0, 0.0}), Json::array({1.0, 1.0, 1.0})};
    for (size_t i = 0; i < std::size(pose); ++i) {
      Result<Json> v = WriteField(pose[i], *this);
      if (v.HasError()) return v;
      if (v.Get() != rest[i]) j[pose[i].name] = std::move(v).Get();
    }
    Json components = Json::array();
    for (const auto& c : o.components()) {
      // The transform is already covered by the pose keys, and Loader refuses a component of type
      // Transform.
      if (c.get() == &t || !c->IsAlive()) continue;
      Result<Json> cj = WriteComponent(*c);
      if (cj.HasError()) return Failure{label + ": " + cj.GetError()};
      components.push_back(std::move(cj).Get());
    }
    if (!components.empty()) j["components"] = std::move(components);
    return j;
  }

  Result<Json> WriteComponent(Component& c) {
    const std::string type = c.TypeName();
    const Component* defaults = _world.componentRegistry().Defaults(type);
    // Loader makes components through the registry by name, so one that is not registered could be
    // written but not read back.
    if (type.empty() || defaults == nullptr || !_world.componentRegistry().IsRegistered(c))
      return Failure{"a component of an unregistered type" + (type.empty() ? std::string() : " '" + type + "'")};
    Json j;
    j["type"] = type;
    if (!c.enabled()) j["enabled"] = false;
    // Only what differs from a new component, inside records too: the file overrides only
    // what it names.
    const std::vector<NamedField> fields = CollectFields(c);
    // CollectFields hands out pointers that could be written through, hence the cast. The field
    // writer only reads them, and the shared defaults must stay unchanged.
    const std::vector<NamedField> initial = CollectFields(const_cast<Component&>(*defaults));
    Json values = Json::object();
    for (size_t i = 0; i < fields.size(); ++i) {
      Result<Json> v =
          i < initial.size() ? WriteFieldChange(fields[i], initial[i], *this) : WriteField(fields[i], *this);
      if (v.HasError()) return Failure{"component " + type + ": " + v.GetError()};
      // A discarded value means no difference from the default. It is no JSON value and must not
      // get into the document.
      if (v.Get().is_discarded()) continue;
      values[fields[i].name] = std::move(v).Get();
    }
    if (!values.empty()) j["fields"] = std::move(values);
    return j;
  }

  World& _world;
  TemplateLibrary* _templates;
  std::vector<const SceneObject*> _order;
  // Keyed by address, so the scene must not lose or gain objects while a Saver runs.
  std::unordered_map<const SceneObject*, std::int64_t> _ids;
};

}  // namespace

// A Loader keeps the entries and ids of one file, so each load makes its own.
Result<void> SceneFile::Load(World& world, Scene& scene, std::string_view text, std::string_view fileName) {
  return Loader(world, scene, fileName).Run(text);
}

Result<Json> SceneFile::Save(World& world, const Scene& scene) { return Saver(world).Run(scene); }

// Json keeps keys in the order they were added, so equal steps in saving give equal text, which
// CheckRoundTrip relies on.
std::string SceneFile::ToText(const Json& document) { return document.dump(2) + "\n"; }

// Compares the first saved text with the second, not with the input: the input may spell out
// defaults, use templates or order its keys differently, and all that is evened out by the first
// save.
Result<void> SceneFile::CheckRoundTrip(World& world, std::string_view text, std::string_view fileName) {
  std::string saved[2];
  std::string input(text);
  for (std::string& out : saved) {
    Scene scratch(std::string(fileName), -1);  // never the active scene: nothing wakes
    // Load opens and closes a build of its own inside this one, so the calls nest. This outer one
    // also spans the save.
    world.BeginBuild(&scratch);
    const Result<void> loaded = Load(world, scratch, input, fileName);
    // The empty failure only fills the place of a document. It is never reported, because the load
    // error is returned first, after EndBuild.
    const Result<Json> doc = loaded.HasError() ? Result<Json>(Failure{}) : Save(world, scratch);
    world.EndBuild();
    if (loaded.HasError()) return loaded;
    if (doc.HasError()) return Failure{std::string(fileName) + ": cannot be saved: " + doc.GetError()};
    out = ToText(doc.Get());
    // The second round loads what the first one saved.
    input = out;
  }
  if (saved[0] == saved[1]) return {};
  size_t line = 1;
  for (size_t i = 0; i < std::min(saved[0].size(), saved[1].size()) && saved[0][i] == saved[1][i]; ++i)
    if (saved[0][i] == '\n') ++line;
  return Failure{std::string(fileName) + ": saved again after reloading, it differs from line " + std::to_string(line)};
}

}  // namespace sg
