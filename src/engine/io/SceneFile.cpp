#include "engine/io/SceneFile.h"

#include <algorithm>
#include <unordered_map>

#include "engine/core/Instantiate.h"
#include "engine/core/Layers.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/io/TemplateLibrary.h"
#include "engine/math/Rotation.h"

namespace sg {
namespace {

constexpr std::string_view kObjectKeys[] = {"id",     "name",     "template", "parent", "layer",     "tag",
                                            "active", "position", "rotation", "scale",  "components"};
constexpr std::string_view kComponentKeys[] = {"type", "enabled", "fields"};
constexpr std::string_view kRefKeys[] = {"object", "template", "type", "index"};

template <size_t N>
std::optional<std::string> UnknownKey(const Json& object, const std::string_view (&known)[N]) {
  for (const auto& [key, value] : object.items())
    if (std::find(std::begin(known), std::end(known), key) == std::end(known)) return key;
  return std::nullopt;
}

std::string Label(std::int64_t id, const std::string& name) {
  return "object " + std::to_string(id) + " \"" + name + "\"";
}

const SceneObject& OwnerOf(const Object& target) {
  if (const auto* o = dynamic_cast<const SceneObject*>(&target)) return *o;
  return static_cast<const Component&>(target).gameObject();
}

// Index of a component among the components of its type on its object.
int IndexAmongType(const Component& c) {
  int index = 0;
  for (const auto& other : c.gameObject().components()) {
    if (other.get() == &c) return index;
    if (other->IsAlive() && other->TypeName() == c.TypeName()) ++index;
  }
  return -1;
}

std::string FieldTypeName(const World& world, const RefField& field) {
  std::string name = const_cast<World&>(world).componentRegistry().NameOf(*field.ops->type);
  return name.empty() ? std::string("the field's type") : "'" + name + "'";
}

// Builds one document's objects into a scene: headers and ids first, then objects, parents,
// poses and components, and the fields last, so that references may point forwards.
class Loader final : public RefCodec {
 public:
  Loader(World& world, Scene& scene, std::string_view file)
      : _world(world), _scene(scene), _file(file), _templates(world.GetModule<TemplateLibrary>()) {}

  std::optional<std::string> Run(std::string_view text) {
    Json doc;
    try {
      doc = Json::parse(text);
    } catch (const Json::parse_error& e) {
      return _file + ": malformed JSON: " + e.what();
    }
    if (!doc.is_object()) return _file + ": expected an object with \"objects\", got " + std::string(doc.type_name());
    for (const auto& [key, value] : doc.items())
      if (key != "objects") return _file + ": unknown key \"" + key + "\" (a scene file has only \"objects\")";
    if (!doc.contains("objects") || !doc["objects"].is_array()) return _file + ": \"objects\" must be an array";

    World::Scope scope(_world);
    _world.BeginBuild(&_scene);
    std::optional<std::string> error = Build(doc["objects"]);
    _world.EndBuild();
    return error;
  }

  // RefCodec.
  std::optional<Json> WriteRef(const Object&, const RefField&, std::string& error) const override {
    error = "cannot be written while loading";
    return std::nullopt;
  }
  std::optional<Json> WriteTemplate(const ObjectTemplate&, std::string& error) const override {
    error = "cannot be written while loading";
    return std::nullopt;
  }
  bool ReadTemplate(const Json& value, ObjectTemplate& out, std::string& error) override {
    if (!value.is_string()) {
      error = "expected a template name, got " + std::string(value.type_name());
      return false;
    }
    SceneObject* root = Template(value.get<std::string>(), error);
    if (root == nullptr) return false;
    out = ObjectTemplate{value.get<std::string>(), root};
    return true;
  }
  Object* ReadRef(const Json& value, const RefField& field, std::string& error) override {
    SceneObject* object = nullptr;
    const Json* type = nullptr;
    std::int64_t index = 0;
    if (value.is_number_integer()) {
      object = ById(value.get<std::int64_t>(), error);
    } else if (value.is_object()) {
      if (auto key = UnknownKey(value, kRefKeys)) {
        error = "unknown key \"" + *key + "\" in a reference";
        return nullptr;
      }
      const bool byObject = value.contains("object"), byTemplate = value.contains("template");
      if (byObject == byTemplate) {
        error = "a reference names either \"object\" or \"template\"";
        return nullptr;
      }
      if (byObject) {
        if (!value["object"].is_number_integer()) {
          error = "\"object\" must be an object id";
          return nullptr;
        }
        object = ById(value["object"].get<std::int64_t>(), error);
      } else {
        if (!value["template"].is_string()) {
          error = "\"template\" must be a template name";
          return nullptr;
        }
        object = Template(value["template"].get<std::string>(), error);
      }
      if (value.contains("type")) {
        type = &value["type"];
        if (!type->is_string()) {
          error = "\"type\" must be a component type name";
          return nullptr;
        }
      }
      if (value.contains("index")) {
        if (!value["index"].is_number_integer() || value["index"].get<std::int64_t>() < 0) {
          error = "\"index\" must be an integer from 0";
          return nullptr;
        }
        index = value["index"].get<std::int64_t>();
      }
    } else {
      error = "expected an object id or a reference object, got " + std::string(value.type_name()) + " " + value.dump();
      return nullptr;
    }
    if (object == nullptr) return nullptr;

    if (field.target() != RefTarget::Component) {
      if (type != nullptr || value.contains("index")) {
        error = "a reference to an object or a transform takes no \"type\" or \"index\"";
        return nullptr;
      }
      if (field.target() == RefTarget::Transform) return &object->transform();
      return object;
    }
    // A component: the index-th of the named type, else of the field's type.
    std::int64_t seen = 0;
    for (const auto& c : object->components()) {
      if (!c->IsAlive()) continue;
      const bool match = type != nullptr ? c->TypeName() == type->get_ref<const std::string&>() : field.Accepts(*c);
      if (!match || seen++ != index) continue;
      if (!field.Accepts(*c)) {
        error = "the " + c->TypeName() + " of " + Describe(*object) + " is not a " + FieldTypeName(_world, field);
        return nullptr;
      }
      return c.get();
    }
    const std::string wanted = type != nullptr ? "'" + type->get<std::string>() + "'" : FieldTypeName(_world, field);
    error = Describe(*object) + " has no component " + wanted + (index > 0 ? " at index " + std::to_string(index) : "");
    return nullptr;
  }

 private:
  struct Entry {
    const Json* json = nullptr;
    std::int64_t id = 0;
    std::string label;
    std::int64_t parent = -1;  ///< entry index, -1 for a root
    SceneObject* object = nullptr;
    std::vector<std::pair<Component*, const Json*>> fields;
  };

  std::string Fail(const Entry& e, const std::string& what) const { return _file + ": " + e.label + ": " + what; }

  std::string Describe(const SceneObject& o) const {
    for (const Entry& e : _entries)
      if (e.object == &o) return e.label;
    return "template '" + (_templates ? _templates->NameOf(o) : std::string()) + "'";
  }

  SceneObject* ById(std::int64_t id, std::string& error) const {
    auto it = _byId.find(id);
    if (it == _byId.end()) {
      error = "refers to object " + std::to_string(id) + ", which is not in the file";
      return nullptr;
    }
    return _entries[it->second].object;
  }

  SceneObject* Template(const std::string& name, std::string& error) {
    if (_templates == nullptr) {
      error = "template '" + name + "' cannot be loaded: no template library";
      return nullptr;
    }
    return _templates->Get(_world, name, error);
  }

  std::optional<std::string> Build(const Json& objects) {
    // Headers and ids.
    _entries.resize(objects.size());
    for (size_t i = 0; i < objects.size(); ++i) {
      Entry& e = _entries[i];
      e.json = &objects[i];
      const Json& j = *e.json;
      e.label = "object entry " + std::to_string(i);
      if (!j.is_object()) return Fail(e, "expected an object, got " + std::string(j.type_name()));
      if (!j.contains("id") || !j["id"].is_number_integer()) return Fail(e, "needs an integer \"id\"");
      e.id = j["id"].get<std::int64_t>();
      std::string name =
          j.contains("template") && j["template"].is_string() ? j["template"].get<std::string>() : "GameObject";
      if (j.contains("name")) {
        if (!j["name"].is_string()) return Fail(e, "\"name\" must be a string");
        name = j["name"].get<std::string>();
      }
      e.label = Label(e.id, name);
      if (auto key = UnknownKey(j, kObjectKeys)) return Fail(e, "unknown key \"" + *key + "\"");
      auto [it, inserted] = _byId.emplace(e.id, i);
      if (!inserted)
        return Fail(e, "duplicate id " + std::to_string(e.id) + " (also " + _entries[it->second].label + ")");
    }
    // Parents: known ids, no cycles.
    for (Entry& e : _entries) {
      if (!e.json->contains("parent") || (*e.json)["parent"].is_null()) continue;
      const Json& p = (*e.json)["parent"];
      if (!p.is_number_integer()) return Fail(e, "\"parent\" must be an object id");
      auto it = _byId.find(p.get<std::int64_t>());
      if (it == _byId.end()) return Fail(e, "parent " + p.dump() + " is not in the file");
      e.parent = static_cast<std::int64_t>(it->second);
    }
    for (const Entry& e : _entries) {
      std::int64_t at = e.parent;
      for (size_t steps = 0; at >= 0; at = _entries[static_cast<size_t>(at)].parent)
        if (&_entries[static_cast<size_t>(at)] == &e || ++steps > _entries.size())
          return Fail(e, "is its own ancestor");
    }
    // Objects, in file order (template entries are clones).
    for (Entry& e : _entries)
      if (auto error = Create(e)) return error;
    for (Entry& e : _entries)
      if (e.parent >= 0)
        e.object->transform().SetParent(&_entries[static_cast<size_t>(e.parent)].object->transform(), false);
    for (Entry& e : _entries)
      if (auto error = Pose(e)) return error;
    for (Entry& e : _entries)
      if (auto error = Components(e)) return error;
    // Fields.
    for (const Entry& e : _entries)
      for (const auto& [component, fields] : e.fields) {
        std::string error;
        if (!ReadFields(*fields, CollectFields(*component), *this, error))
          return Fail(e, "component " + component->TypeName() + ": " + error);
      }
    return std::nullopt;
  }

  std::optional<std::string> Create(Entry& e) {
    const Json& j = *e.json;
    if (j.contains("template")) {
      if (!j["template"].is_string()) return Fail(e, "\"template\" must be a template name");
      std::string error;
      SceneObject* root = Template(j["template"].get<std::string>(), error);
      if (root == nullptr) return Fail(e, error);
      e.object = Instantiate(*root);
      if (e.object == nullptr) return Fail(e, "template '" + j["template"].get<std::string>() + "' cannot be cloned");
      if (j.contains("name")) e.object->name = j["name"].get<std::string>();
    } else {
      e.object = &_world.CreateObject(j.value("name", std::string("GameObject")));
    }
    SceneObject& o = *e.object;
    if (j.contains("layer")) {
      const Json& l = j["layer"];
      const int layer = l.is_string() ? LayerMask::NameToLayer(l.get<std::string>())
                        : l.is_number_integer() && l.get<std::int64_t>() >= 0 && l.get<std::int64_t>() < 32
                            ? static_cast<int>(l.get<std::int64_t>())
                            : -1;
      if (layer < 0) return Fail(e, "unknown layer " + l.dump());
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
    return std::nullopt;
  }

  std::optional<std::string> Pose(const Entry& e) {
    Transform& t = e.object->transform();
    Vector3 position = t.localPosition(), scale = t.localScale();
    Quaternion rotation = t.localRotation();
    const NamedField pose[] = {{"position", &position}, {"rotation", &rotation}, {"scale", &scale}};
    for (const NamedField& f : pose) {
      if (!e.json->contains(f.name)) continue;
      std::string error;
      if (!ReadField((*e.json)[f.name], f, *this, error)) return Fail(e, error);
    }
    t.localPosition(position);
    t.localRotation(rotation);
    t.localScale(scale);
    return std::nullopt;
  }

  std::optional<std::string> Components(Entry& e) {
    if (!e.json->contains("components")) return std::nullopt;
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
        return Fail(e, "component " + type + ": unknown key \"" + *key + "\"");
      if (type == "Transform")
        return Fail(e, "component Transform: every object has one; give \"position\", \"rotation\" and \"scale\"");
      std::unique_ptr<Component> made = registry.Create(type);
      if (made == nullptr) return Fail(e, "unknown component type '" + type + "'");
      Component& added = e.object->AttachComponent(std::move(made));
      if (c.contains("enabled")) {
        if (!c["enabled"].is_boolean()) return Fail(e, "component " + type + ": \"enabled\" must be true or false");
        added.enabled(c["enabled"].get<bool>());
      }
      if (c.contains("fields")) {
        if (!c["fields"].is_object()) return Fail(e, "component " + type + ": \"fields\" must be an object");
        e.fields.emplace_back(&added, &c["fields"]);
      }
    }
    return std::nullopt;
  }

  World& _world;
  Scene& _scene;
  std::string _file;
  TemplateLibrary* _templates;
  std::vector<Entry> _entries;
  std::unordered_map<std::int64_t, size_t> _byId;
};

// Writes a scene's live objects, depth first from the roots, numbered from 1.
class Saver final : public RefCodec {
 public:
  explicit Saver(World& world) : _world(world), _templates(world.GetModule<TemplateLibrary>()) {}

  std::optional<Json> Run(const Scene& scene, std::string& error) {
    for (SceneObject* root : scene.GetRootGameObjects()) Number(*root);
    Json objects = Json::array();
    for (const SceneObject* o : _order) {
      std::optional<Json> entry = WriteObject(*o, error);
      if (!entry) return std::nullopt;
      objects.push_back(std::move(*entry));
    }
    return Json{{"objects", std::move(objects)}};
  }

  // RefCodec.
  std::optional<Json> WriteRef(const Object& target, const RefField& field, std::string& error) const override {
    const SceneObject& owner = OwnerOf(target);
    Json where;
    if (auto it = _ids.find(&owner); it != _ids.end()) {
      if (field.target() != RefTarget::Component) return Json(it->second);
      where["object"] = it->second;
    } else if (std::string name = _templates ? _templates->NameOf(owner) : std::string(); !name.empty()) {
      where["template"] = name;
      if (field.target() != RefTarget::Component) return where;
    } else {
      error = "refers to \"" + owner.name + "\", which is neither in this scene nor a template's root";
      return std::nullopt;
    }
    const auto& c = static_cast<const Component&>(target);
    if (!_world.componentRegistry().IsRegistered(c)) {
      error = "refers to a component of an unregistered type on \"" + owner.name + "\"";
      return std::nullopt;
    }
    // The first component of the field's type needs no more than its object.
    for (const auto& other : owner.components())
      if (other->IsAlive() && field.Accepts(*other)) {
        if (other.get() == &c) return where.contains("object") ? where["object"] : where;
        break;
      }
    where["type"] = c.TypeName();
    if (const int index = IndexAmongType(c); index > 0) where["index"] = index;
    return where;
  }
  Object* ReadRef(const Json&, const RefField&, std::string& error) override {
    error = "cannot be read while saving";
    return nullptr;
  }
  std::optional<Json> WriteTemplate(const ObjectTemplate& value, std::string& error) const override {
    if (!value.assetName.empty()) return Json(value.assetName);
    if (std::string name = _templates ? _templates->NameOf(*value.get()) : std::string(); !name.empty())
      return Json(name);
    error = "holds the live object \"" + value.get()->name + "\", not a template asset";
    return std::nullopt;
  }
  bool ReadTemplate(const Json&, ObjectTemplate&, std::string& error) override {
    error = "cannot be read while saving";
    return false;
  }

 private:
  void Number(const SceneObject& o) {
    if (!o.IsAlive()) return;
    _ids[&o] = static_cast<std::int64_t>(_order.size()) + 1;
    _order.push_back(&o);
    for (const Transform* child : o.transform().children()) Number(child->gameObject());
  }

  std::optional<Json> WriteObject(const SceneObject& o, std::string& error) {
    const std::string label = Label(_ids.at(&o), o.name);
    Json j;
    j["id"] = _ids.at(&o);
    j["name"] = o.name;
    if (const Transform* p = o.transform().parent()) j["parent"] = _ids.at(&p->gameObject());
    if (o.layer != 0) {
      const std::string name = LayerMask::LayerToName(o.layer);
      j["layer"] = name.empty() ? Json(o.layer) : Json(name);
    }
    if (!o.tag.empty()) j["tag"] = o.tag;
    if (!o.activeSelf()) j["active"] = false;
    const Transform& t = o.transform();
    Vector3 position = t.localPosition(), scale = t.localScale();
    Quaternion rotation = t.localRotation();
    const NamedField pose[] = {{"position", &position}, {"rotation", &rotation}, {"scale", &scale}};
    const Json rest[] = {Json::array({0.0, 0.0, 0.0}), Json::array({0.0, 0.0, 0.0}), Json::array({1.0, 1.0, 1.0})};
    for (size_t i = 0; i < std::size(pose); ++i) {
      std::optional<Json> v = WriteField(pose[i], *this, error);
      if (!v) return std::nullopt;
      if (*v != rest[i]) j[pose[i].name] = std::move(*v);
    }
    Json components = Json::array();
    for (const auto& c : o.components()) {
      if (c.get() == &t || !c->IsAlive()) continue;
      std::optional<Json> cj = WriteComponent(*c, error);
      if (!cj) {
        error = label + ": " + error;
        return std::nullopt;
      }
      components.push_back(std::move(*cj));
    }
    if (!components.empty()) j["components"] = std::move(components);
    return j;
  }

  std::optional<Json> WriteComponent(Component& c, std::string& error) {
    const std::string type = c.TypeName();
    const Component* defaults = _world.componentRegistry().Defaults(type);
    if (type.empty() || defaults == nullptr || !_world.componentRegistry().IsRegistered(c)) {
      error = "a component of an unregistered type" + (type.empty() ? std::string() : " '" + type + "'");
      return std::nullopt;
    }
    Json j;
    j["type"] = type;
    if (!c.enabled()) j["enabled"] = false;
    // Only what differs from a new component, inside records too: the file overrides only
    // what it names.
    const std::vector<NamedField> fields = CollectFields(c);
    const std::vector<NamedField> initial = CollectFields(const_cast<Component&>(*defaults));
    Json values = Json::object();
    for (size_t i = 0; i < fields.size(); ++i) {
      std::optional<Json> v = i < initial.size() ? WriteFieldChange(fields[i], initial[i], *this, error)
                                                 : WriteField(fields[i], *this, error);
      if (!v) {
        error = "component " + type + ": " + error;
        return std::nullopt;
      }
      if (v->is_discarded()) continue;
      values[fields[i].name] = std::move(*v);
    }
    if (!values.empty()) j["fields"] = std::move(values);
    return j;
  }

  World& _world;
  TemplateLibrary* _templates;
  std::vector<const SceneObject*> _order;
  std::unordered_map<const SceneObject*, std::int64_t> _ids;
};

}  // namespace

std::optional<std::string> SceneFile::Load(World& world, Scene& scene, std::string_view text,
                                           std::string_view fileName) {
  return Loader(world, scene, fileName).Run(text);
}

std::optional<Json> SceneFile::Save(World& world, const Scene& scene, std::string& error) {
  return Saver(world).Run(scene, error);
}

std::string SceneFile::ToText(const Json& document) { return document.dump(2) + "\n"; }

std::optional<std::string> SceneFile::CheckRoundTrip(World& world, std::string_view text, std::string_view fileName) {
  std::string saved[2];
  std::string input(text);
  for (std::string& out : saved) {
    Scene scratch(std::string(fileName), -1);  // never the active scene: nothing wakes
    world.BeginBuild(&scratch);
    std::optional<std::string> failed = Load(world, scratch, input, fileName);
    std::string error;
    std::optional<Json> doc = failed ? std::nullopt : Save(world, scratch, error);
    world.EndBuild();
    if (failed) return failed;
    if (!doc) return std::string(fileName) + ": cannot be saved: " + error;
    out = ToText(*doc);
    input = out;
  }
  if (saved[0] == saved[1]) return std::nullopt;
  size_t line = 1;
  for (size_t i = 0; i < std::min(saved[0].size(), saved[1].size()) && saved[0][i] == saved[1][i]; ++i)
    if (saved[0][i] == '\n') ++line;
  return std::string(fileName) + ": saved again after reloading, it differs from line " + std::to_string(line);
}

}  // namespace sg
