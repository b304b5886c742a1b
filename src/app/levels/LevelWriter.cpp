#include "app/levels/LevelWriter.h"

#include "game/GateShape.h"
#include "game/SlimeFigure.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace sg {
namespace {

using Json = nlohmann::ordered_json;

// Where the slime starts: its pivot floats above the track, high enough that a slime laid
// on its side clears the track.
constexpr float kPivotY = 0.55f;
constexpr float kTrackHalfWidth = 1.6f;
constexpr float kStripeEvery = 3.0f;  ///< z between the stripes across the track
const Color kSlimeColor(0.2f, 0.86f, 0.42f, 1.0f);
const Color kTrackColor(0.9f, 0.9f, 0.88f, 1.0f);
const Color kStripeColor(0.66f, 0.74f, 0.92f, 1.0f);
const Color kRailColor(0.3f, 0.34f, 0.48f, 1.0f);
const Color kOutlineColor(1.0f, 0.97f, 0.86f, 1.0f);
const Color kGhostFitColor(0.6f, 1.0f, 0.66f, 0.5f);
const Color kGhostMissColor(1.0f, 0.3f, 0.32f, 0.5f);
// How far from a direction the level's gates ask for the stick still catches it: well beyond
// the few degrees an opening forgives at full drag, and under half the 41 degrees between the
// closest two directions (just above right and up right), so no two catches meet.
constexpr float kSnapDegrees = 12.0f;

/// Numbers rounded to 1e-4 (the files show 0.96, not the float's 0.9599999785...).
void Round(Json& j) {
  if (j.is_number_float()) {
    j = std::round(j.get<double>() * 1e4) / 1e4;
  } else if (j.is_structured()) {
    for (Json& e : j) Round(e);
  }
}

Json Vec(float x, float y, float z) { return Json::array({x, y, z}); }
Json Vec(const Vector3& v) { return Vec(v.x, v.y, v.z); }
Json Rgba(const Color& c) { return Json::array({c.r, c.g, c.b, c.a}); }

/// The objects of one scene file, with ids handed out in order.
class SceneBuilder {
 public:
  int Add(Json object, int parent = 0) {
    const int id = static_cast<int>(_objects.size()) + 1;
    Json o;
    o["id"] = id;
    for (auto& [key, value] : object.items()) o[key] = value;
    if (parent != 0) o["parent"] = parent;
    _objects.push_back(std::move(o));
    return id;
  }
  Json& operator[](int id) { return _objects[static_cast<size_t>(id - 1)]; }

  /// One object per line: the files stay readable and diff by object.
  std::string Text() const {
    std::string out = "{\n  \"objects\": [\n";
    for (size_t i = 0; i < _objects.size(); ++i) {
      Json o = _objects[i];
      Round(o);
      out += "    " + o.dump() + (i + 1 < _objects.size() ? ",\n" : "\n");
    }
    return out + "  ]\n}\n";
  }

 private:
  std::vector<Json> _objects;
};

Json Material(const Color& color, const char* shader = "Standard", bool transparent = false) {
  Json m{{"color", Rgba(color)}};
  if (std::string(shader) != "Standard") m["shader"] = shader;
  if (transparent) m["transparent"] = true;
  return m;
}

Json MeshComponents(const char* mesh, Json material) {
  return Json::array({{{"type", "MeshFilter"}, {"fields", {{"mesh", mesh}}}},
                      {{"type", "MeshRenderer"}, {"fields", {{"material", std::move(material)}}}}});
}

Json Box(const std::string& name, const Vector3& position, const Vector3& scale, Json material) {
  return {{"name", name}, {"position", Vec(position)}, {"scale", Vec(scale)},
          {"components", MeshComponents("Cube", std::move(material))}};
}

/// Flat pieces (track, stripes, ground, outlines) only receive shadows: leaving them out of
/// the shadow map keeps a frame of the level within its time on a phone-class GPU.
Json Flat(Json object) {
  object["components"][1]["fields"]["castShadows"] = false;
  return object;
}

/// The slime's body as the figure gives it (the slime and every ghost share it).
Json Body(Json material) {
  using F = SlimeFigure;
  return {{"name", "Body"},
          {"position", Vec(0.0f, F::kBodyCenterY, 0.0f)},
          {"scale", Vec(2.0f * F::kBodyHalfWidth, 2.0f * F::kBodyHalfHeight, 2.0f * F::kBodyHalfDepth)},
          {"components", MeshComponents("Sphere", std::move(material))}};
}

int AddSensor(SceneBuilder& scene, int slime, const char* name, const Vector3& position, const Vector3& size) {
  return scene.Add({{"name", name},
                    {"position", Vec(position)},
                    {"components", Json::array({{{"type", "BoxCollider"},
                                                 {"fields", {{"isTrigger", true}, {"size", Vec(size)}}}},
                                                {{"type", "CollisionReceiver"}}})}},
                   slime);
}

/// The directions of the level's shaped gates, each once, as the joystick's catches.
Json SnapDirections(const LevelDesign& level) {
  std::vector<float> angles;
  for (const GateDesign& g : level.gates)
    if (g.deformation > 0.0f && std::find(angles.begin(), angles.end(), g.angle) == angles.end())
      angles.push_back(g.angle);
  std::sort(angles.begin(), angles.end());
  Json out = Json::array();
  for (float a : angles) out.push_back({{"angle", a}});
  return out;
}

struct GateIds {
  int gate = 0, ghost = 0, effect = 0;
};

/// The slime's objects a gate's ghost reads to judge the fit.
struct SlimeIds {
  int slime = 0, rightSensor = 0;
};

GateIds AddGate(SceneBuilder& scene, const LevelDesign& level, int index, float z, const SlimeIds& slimeIds) {
  const GateDesign& design = level.gates[static_cast<size_t>(index)];
  GateShape shape;
  shape.deformation = design.deformation;
  shape.angle = design.angle;
  shape.margin = level.margin;
  const GateShape::Opening o = shape.opening();
  const std::string n = std::to_string(index + 1);
  GateIds ids;
  ids.gate = scene.Add({{"name", "Gate " + n},
                        {"position", Vec(0.0f, kPivotY, z)},
                        {"components", Json::array({{{"type", "Gate"}},
                                                    {{"type", "GateShape"},
                                                     {"fields",
                                                      {{"deformation", shape.deformation},
                                                       {"angle", shape.angle},
                                                       {"margin", shape.margin}}}}})}});

  // The frame: one object turned with the opening, its trigger boxes around the hole.
  Json colliders = Json::array();
  const auto boxes = shape.frame();
  for (const GateShape::FrameBox& b : boxes)
    colliders.push_back({{"type", "BoxCollider"},
                         {"fields",
                          {{"isTrigger", true},
                           {"center", Vec(b.center.x, b.center.y, 0.0f)},
                           {"size", Vec(b.size.x, b.size.y, GateShape::kFrameDepth)}}}});
  const int frame = scene.Add({{"name", "Frame"},
                               {"position", Vec(o.center.x, o.center.y, -GateShape::kFrameSetback)},
                               {"rotation", Vec(0.0f, 0.0f, o.rotationZ)},
                               {"components", colliders}},
                              ids.gate);
  static const char* const kSides[] = {"Left", "Right", "Bottom", "Top"};
  for (size_t i = 0; i < boxes.size(); ++i)
    scene.Add(Box(std::string("Frame ") + kSides[i], Vector3(boxes[i].center, 0.0f),
                  Vector3(boxes[i].size, GateShape::kFrameDepth), Material(level.gateColor)),
              frame);
  // A light outline on the frame's face around the hole, so the opening reads at a glance.
  constexpr float w = 0.12f;
  const float face = -0.5f * GateShape::kFrameDepth - 0.02f;
  const Vector2 h = o.halfSize;
  const Json outline = Material(kOutlineColor, "Unlit");
  scene.Add(Flat(Box("Outline Left", {-h.x - 0.5f * w, 0.0f, face}, {w, 2.0f * (h.y + w), 0.04f}, outline)), frame);
  scene.Add(Flat(Box("Outline Right", {h.x + 0.5f * w, 0.0f, face}, {w, 2.0f * (h.y + w), 0.04f}, outline)), frame);
  scene.Add(Flat(Box("Outline Bottom", {0.0f, -h.y - 0.5f * w, face}, {2.0f * h.x, w, 0.04f}, outline)), frame);
  scene.Add(Flat(Box("Outline Top", {0.0f, h.y + 0.5f * w, face}, {2.0f * h.x, w, 0.04f}, outline)), frame);

  // The ghost stands in the opening's plane and takes the slime's shape there, tinted green
  // while that shape would pass and red while it would touch the frame.
  ids.ghost = scene.Add({{"name", "Ghost " + n}, {"active", index == 0}, {"position", Vec(0.0f, kPivotY, z - GateShape::kFrameSetback)}});
  Json ghostLook = Material(kGhostFitColor, "Standard", true);
  ghostLook["rimStrength"] = 0.5f;
  const int ghostBody = scene.Add(Body(ghostLook), ids.ghost);
  scene[ghostBody]["components"][1]["fields"]["castShadows"] = false;
  scene[ids.ghost]["components"] = Json::array({{{"type", "GhostFit"},
                                                 {"fields",
                                                  {{"gate", ids.gate},
                                                   {"slime", slimeIds.slime},
                                                   {"sideSensor", slimeIds.rightSensor},
                                                   {"body", ghostBody},
                                                   {"fitColor", Rgba(kGhostFitColor)},
                                                   {"missColor", Rgba(kGhostMissColor)}}}}});

  // The pass effect: a burst in the slime's colour at the opening and a rising chime; the
  // passed gate drops away so that it never hides the slime from the camera.
  ids.effect = scene.Add(
      {{"name", "Pass Effect " + n},
       {"active", false},
       {"position", Vec(o.center.x, kPivotY + o.center.y, z - GateShape::kFrameSetback)},
       {"rotation", Vec(0.0f, 180.0f, 0.0f)},
       {"components",
        Json::array({{{"type", "ParticleSystem"},
                      {"fields",
                       {{"duration", 0.4f},
                        {"looping", false},
                        {"startLifetime", 0.7f},
                        {"startSpeed", 5.5f},
                        {"startSize", 0.24f},
                        {"startColor", Rgba(kSlimeColor)},
                        {"rateOverTime", 0.0f},
                        {"burstCount", 48},
                        {"shapeAngle", 75.0f},
                        {"gravityModifier", 0.6f},
                        {"maxParticles", 64},
                        {"randomSeed", index + 1}}}},
                     {{"type", "AudioSource"},
                      {"fields", {{"clip", {{"path", "sounds/pass.wav"}}}, {"volume", 0.7f}, {"playOnAwake", true}}}},
                     {{"type", "GateDrop"}, {"fields", {{"gate", frame}, {"ghost", ids.ghost}}}}})}});
  return ids;
}

}  // namespace

std::string WriteLevel(const LevelDesign& level) {
  SceneBuilder scene;
  const float lastZ = level.firstGateZ + level.spacing * static_cast<float>(level.gates.size() - 1);

  scene.Add({{"name", "Directional Light"},
             {"rotation", Vec(55.0f, -18.0f, 0.0f)},
             {"components", Json::array({{{"type", "Light"},
                                          {"fields",
                                           {{"color", Rgba(Color(1.0f, 0.96f, 0.88f, 1.0f))},
                                            {"intensity", 1.05f},
                                            {"ambient", Rgba(Color(0.4f, 0.43f, 0.52f, 1.0f))},
                                            {"shadows", true},
                                            {"shadowStrength", 0.45f},
                                            {"shadowDistance", 30.0f}}}}})}});
  const int camera = scene.Add(
      {{"name", "Main Camera"},
       {"tag", "MainCamera"},
       {"position", Vec(0.0f, kPivotY + 7.5f, -10.0f)},
       {"rotation", Vec(26.0f, 0.0f, 0.0f)},
       {"components", Json::array({{{"type", "Camera"},
                                    {"fields",
                                     {{"fieldOfView", 60.0f}, {"farClipPlane", 80.0f},
                                      {"clearColor", Rgba(level.horizonColor)}, {"clearFlags", "Sky"},
                                      {"skyColor", Rgba(level.skyColor)}, {"fogColor", Rgba(level.horizonColor)},
                                      {"fogStart", 22.0f}, {"fogEnd", 75.0f}}}}})}});

  // The track: a light runway with stripes across it that stream past, dark rails beside it.
  const float trackStart = -12.0f, trackEnd = lastZ + 30.0f;
  const float trackMid = 0.5f * (trackStart + trackEnd), trackLength = trackEnd - trackStart;
  // The ground the gates stand in, below the track: it hides the frames' lower parts.
  scene.Add(Flat({{"name", "Ground"},
                  {"position", Vec(0.0f, -0.6f, trackMid)},
                  {"scale", Vec(10.0f, 1.0f, 0.1f * trackLength + 20.0f)},
                  {"components", MeshComponents("Plane", Material(level.groundColor))}}));
  const int track = scene.Add({{"name", "Track"}});
  scene.Add(Flat(Box("Runway", {0.0f, -0.15f, trackMid}, {2.0f * kTrackHalfWidth, 0.3f, trackLength},
                     Material(kTrackColor))),
            track);
  for (const float side : {-1.0f, 1.0f})
    scene.Add(Flat(Box(side < 0.0f ? "Rail Left" : "Rail Right", {side * (kTrackHalfWidth + 0.15f), -0.05f, trackMid},
                       {0.3f, 0.4f, trackLength}, Material(kRailColor))),
              track);
  for (float z = trackStart + 1.0f; z < trackEnd; z += kStripeEvery)
    scene.Add(Flat(Box("Stripe", {0.0f, 0.005f, z}, {2.0f * kTrackHalfWidth, 0.01f, 1.2f}, Material(kStripeColor))), track);

  // The slime: its body, and the four trigger sensors the gate run reads. The kinematic body
  // carries the sensors as one, so they never report each other.
  using F = SlimeFigure;
  const int slime = scene.Add(
      {{"name", "Slime"},
       {"position", Vec(0.0f, kPivotY, 0.0f)},
       {"components", Json::array({{{"type", "Rigidbody"}, {"fields", {{"useGravity", false}, {"isKinematic", true}}}}})}});
  // Jelly: a strong highlight, a bright rim and light through its edges.
  Json jelly = Material(kSlimeColor);
  jelly["glossiness"] = 0.9f;
  jelly["shininess"] = 56.0f;
  jelly["rimStrength"] = 0.7f;
  jelly["rimColor"] = Rgba(Color(0.85f, 1.0f, 0.9f, 1.0f));
  jelly["translucency"] = 0.35f;
  scene.Add(Body(jelly), slime);
  const int top = AddSensor(scene, slime, "Sensor Top", F::TopSensorPosition(), F::kEndSensorSize);
  const int bottom = AddSensor(scene, slime, "Sensor Bottom", F::BottomSensorPosition(), F::kEndSensorSize);
  const int left = AddSensor(scene, slime, "Sensor Left", F::SideSensorPosition(0.0f, -1.0f), F::kSideSensorSize);
  const int right = AddSensor(scene, slime, "Sensor Right", F::SideSensorPosition(0.0f, 1.0f), F::kSideSensorSize);
  // The overlay: the joystick over the whole screen, the level's HUD and the pause screen
  // (which takes the press that resumes, through the canvas's raycaster). A dead zone of a
  // few pixels keeps a finger resting still from turning the slime; the stick catches the
  // directions the gates ask for, so a finger need not hold one to a few degrees.
  const int canvas = scene.Add(
      {{"name", "Canvas"}, {"components", Json::array({{{"type", "Canvas"}}, {{"type", "PointerRaycaster"}}})}});
  const int joystick = scene.Add({{"name", "Joystick"},
                                  {"components", Json::array({{{"type", "Joystick"},
                                                               {"fields",
                                                                {{"color", Rgba(Color(0.12f, 0.16f, 0.32f, 0.28f))},
                                                                 {"handleColor", Rgba(Color(1.0f, 1.0f, 1.0f, 0.92f))},
                                                                 {"deadZone", 0.06f},
                                                                 {"snapDirections", SnapDirections(level)},
                                                                 {"snapDegrees", kSnapDegrees}}}}})}},
                                 canvas);

  Json gates = Json::array(), ghosts = Json::array(), effects = Json::array();
  for (size_t i = 0; i < level.gates.size(); ++i) {
    const GateIds ids = AddGate(scene, level, static_cast<int>(i),
                                level.firstGateZ + level.spacing * static_cast<float>(i), {slime, right});
    gates.push_back(ids.gate);
    ghosts.push_back(ids.ghost);
    effects.push_back(ids.effect);
  }
  const int controller = scene.Add(
      {{"name", "Game Controller"},
       {"components", Json::array({{{"type", "GameController"},
                                    {"fields",
                                     {{"mainCamera", camera},
                                      {"slime", slime},
                                      {"colliderT", top},
                                      {"colliderB", bottom},
                                      {"colliderL", left},
                                      {"colliderR", right},
                                      {"joystick", joystick},
                                      {"gateList", gates},
                                      {"goastList", ghosts},
                                      {"effectList", effects},
                                      {"hitEffectPrefab", "GateHit_" + std::to_string(level.number)}}}}})}});
  scene.Add({{"name", "HUD"},
             {"components", Json::array({{{"type", "GameHud"},
                                          {"fields", {{"controller", controller}, {"level", level.number},
                                                      {"barColor", Rgba(kSlimeColor)}}}}})}},
            canvas);
  scene.Add({{"name", "Pause"}, {"components", Json::array({{{"type", "PauseOverlay"}}})}}, canvas);
  return scene.Text();
}

std::string WriteHitEffect(const LevelDesign& level) {
  // A colour that stands out against the gate the burst comes from, and the sky behind it.
  const Color burst = level.hitColor;
  SceneBuilder t;
  // A fountain: up and out from the contact, which lies low behind the slime's body.
  t.Add({{"name", "Gate Hit"},
         {"rotation", Vec(-90.0f, 0.0f, 0.0f)},
         {"components",
          Json::array({{{"type", "ParticleSystem"},
                        {"fields",
                         {{"duration", 0.4f}, {"looping", false}, {"startLifetime", 1.0f}, {"startSpeed", 7.0f},
                          {"startSize", 0.3f}, {"startColor", Rgba(burst)}, {"rateOverTime", 0.0f},
                          {"burstCount", 56}, {"shapeAngle", 55.0f}, {"gravityModifier", 1.4f}, {"maxParticles", 64}}}},
                       {{"type", "AudioSource"}, {"fields", {{"clip", {{"path", "sounds/hit.wav"}}}, {"playOnAwake", true}}}}})}});
  return t.Text();
}

}  // namespace sg
