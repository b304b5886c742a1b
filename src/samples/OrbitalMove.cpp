#include "samples/OrbitalMove.h"

#include "engine/core/Fields.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/math/Mathf.h"
#include "engine/math/Rotation.h"

#include <cmath>

namespace sg {

void OrbitalMove::Start() {
  // The reference must not be parallel to the axis: take the world axis it leans away from.
  const bool leansToX = std::abs(Vec::Dot(Axis, Vec3::right)) > std::abs(Vec::Dot(Axis, Vec3::up));
  const Vector3 reference = leansToX ? Vec3::up : Vec3::right;
  _StartPosition = Vec::Normalized(Vec::Cross(Axis, reference)) * Radius;
  Place();
}

void OrbitalMove::Update() { Place(); }

void OrbitalMove::Place() {
  const float degrees = Time::time() * AngularVelocityDegrees;
  transform().localPosition(Rot::Rotate(Rot::AngleAxis(degrees, Axis), _StartPosition));
}

void OrbitalMove::VisitFields(FieldVisitor& v) {
  v.Field("Axis", Axis);
  v.Field("Radius", Radius);
  v.Field("AngularVelocityDegrees", AngularVelocityDegrees);
}

}  // namespace sg
