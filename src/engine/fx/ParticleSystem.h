#pragma once
// Emits small camera-facing quads from its object's position into a cone around its forward
// axis, simulated in world space on a fixed-capacity array (maxParticles, allocated once;
// emissions beyond it are dropped). A cycle lasts duration seconds of scaled time: a burst
// at its start, then rateOverTime particles per second; a looping system starts the next
// cycle, another one stops emitting and stays playing until its last particle dies.
#include "engine/core/Component.h"
#include "engine/math/Geometry.h"
#include "engine/math/Vector.h"

#include <cstdint>
#include <span>
#include <vector>

namespace sg {

class ParticleSystem final : public Component {
 public:
  // Field limits: a system outside them does not play (one error line names the field).
  static constexpr int kMaxParticles = 100000;          ///< maxParticles: 0 to this
  static constexpr float kMinLoopingDuration = 0.001f;  ///< duration of a looping system: at least this
  static constexpr float kMaxDuration = 1e6f;           ///< duration: at most this, seconds
  static constexpr float kMaxRateOverTime = 1e6f;       ///< rateOverTime: 0 to this, per second

  /// One live particle (world space).
  struct Particle {
    Vector3 position;
    Vector3 velocity;  ///< units per second
    Color color;
    float size = 1.0f;      ///< quad edge, units
    float age = 0.0f;       ///< seconds since emission
    float lifetime = 1.0f;  ///< seconds
  };

  float duration = 5.0f;        ///< seconds of one emission cycle
  bool looping = true;
  float startLifetime = 5.0f;   ///< seconds a particle lives
  float startSpeed = 5.0f;      ///< units per second
  float startSize = 1.0f;       ///< units
  Color startColor = Color::white();
  float rateOverTime = 10.0f;   ///< particles per second while emitting
  int burstCount = 0;           ///< particles emitted at the start of each cycle
  float shapeAngle = 25.0f;     ///< half-angle of the emission cone, degrees (0: straight ahead)
  float gravityModifier = 0.0f; ///< multiple of 9.81 units/s² pulling down
  bool fadeOut = true;          ///< alpha falls to 0 over a particle's life
  int maxParticles = 1000;
  bool playOnAwake = true;
  int randomSeed = 1;           ///< same seed, same particles

  /// Starts a cycle from time 0 (burst included); a system that is already playing goes on.
  /// A system whose fields are outside their limits does not start.
  void Play();
  /// Stops emitting; the live particles go on until they die.
  void Stop();
  /// Removes every live particle.
  void Clear();
  /// Emitting, or particles still alive.
  bool isPlaying() const { return _emitting || _count > 0; }
  bool isEmitting() const { return _emitting; }
  /// Seconds into the current cycle.
  float time() const { return _time; }
  int particleCount() const { return _count; }
  std::span<const Particle> particles() const { return {_particles.data(), static_cast<size_t>(_count)}; }

  /// Advances the particles and the emission by dt seconds (Update calls it with the frame time).
  void Simulate(float dt);

  void Awake() override;
  void Update() override;
  void VisitFields(FieldVisitor& v) override;
  std::string TypeName() const override { return "ParticleSystem"; }
  const std::type_info* listedAs() const override { return &typeid(ParticleSystem); }

 private:
  /// The fields are within their limits; otherwise one error line names the first that is not.
  bool FieldsWithinLimits() const;
  void Emit(int n, float firstAge, float interval);
  float Random01();

  std::vector<Particle> _particles;  ///< capacity maxParticles; the first _count live
  int _count = 0;
  bool _emitting = false;
  bool _burstDue = false;
  float _time = 0.0f;
  float _emitDebt = 0.0f;  ///< fraction of a particle owed by the rate
  std::uint32_t _random = 1;
};

}  // namespace sg
