#pragma once
// Helpers shared by the physics tests: meshes made by hand and a component that writes down
// the contact events its object receives.
#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/graphics/Mesh.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"

#include <memory>
#include <string>
#include <vector>

namespace sg::test {

/// A flat grid of n × n quads over [-half, half]² in the xz plane at height y (2 n² triangles).
inline std::shared_ptr<Mesh> MakeGrid(int n, float half, float y = 0.0f) {
  auto mesh = std::make_shared<Mesh>();
  std::vector<Vector3> v;
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) v.emplace_back(-half + 2.0f * half * i / n, y, -half + 2.0f * half * j / n);
  std::vector<uint32_t> t;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const auto a = static_cast<uint32_t>(j * (n + 1) + i);
      const uint32_t b = a + 1, c = a + static_cast<uint32_t>(n + 1), d = c + 1;
      t.insert(t.end(), {a, c, b, b, c, d});
    }
  mesh->vertices(std::move(v));
  mesh->triangles(std::move(t));
  return mesh;
}

/// Writes "receiver:what other@frame" for every contact event of its object.
struct ContactLog : Component {
  explicit ContactLog(std::vector<std::string>& out) : log(&out) {}
  std::vector<std::string>* log;
  std::vector<Collision> collisions;  ///< records of the collision enters, in order
  void Note(const char* what, const Collider& other) {
    log->push_back(gameObject().name + ":" + what + " " + other.gameObject().name + "@" +
                   std::to_string(Time::frameCount()));
  }
  void OnTriggerEnter(Collider& other) override { Note("enter", other); }
  void OnTriggerExit(Collider& other) override { Note("exit", other); }
  void OnCollisionEnter(const Collision& c) override {
    Note("hit", *c.collider);
    collisions.push_back(c);
  }
  void OnCollisionExit(const Collision& c) override { Note("leave", *c.collider); }
};

}  // namespace sg::test
