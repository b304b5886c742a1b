/*
 * Blends transforms between two stored local poses as named booleans change. SetBool only records
 * a value; a later Update finds an entry's weight off its goal, steps it and has Apply write the
 * pose. Start sets the weights outright, so a parameter already true by then does not blend in
 * from the off pose.
 */
#include "engine/animation/Animator.h"

#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/math/Mathf.h"
#include "engine/math/Rotation.h"

#include <algorithm>

namespace sg {

void Animator::BoolTransform::VisitFields(FieldVisitor& v) {
  v.Field("parameter", parameter);
  v.Field("target", target);
  v.Field("offPosition", offPosition);
  v.Field("offRotation", offRotation);
  v.Field("onPosition", onPosition);
  v.Field("onRotation", onRotation);
  v.Field("transitionTime", transitionTime);
}

void Animator::SetBool(std::string_view parameterName, bool value) {
  for (Parameter& p : _parameters)
    if (p.name == parameterName) {
      p.value = value;
      return;
    }
  _parameters.push_back({std::string(parameterName), value});
}

bool Animator::GetBool(std::string_view parameterName) const {
  for (const Parameter& p : _parameters)
    if (p.name == parameterName) return p.value;
  return false;
}

void Animator::Apply(BoolTransform& b) {
  Transform& t = b.target ? *b.target : transform();
  // The stored weight moves linearly and only the pose is eased: 0.25 gives 0.0625 * 2.5 = 0.156,
  // while 0, 0.5 and 1 map to themselves.
  const float s = b.weight * b.weight * (3.0f - 2.0f * b.weight);  // ease in and out
  t.localPosition(Vec::Lerp(b.offPosition, b.onPosition, s));
  t.localRotation(Rot::Slerp(b.offRotation, b.onRotation, s));
}

void Animator::Start() {
  // The pose of the parameters' values now, without a blend.
  for (BoolTransform& b : boolTransforms) {
    b.weight = GetBool(b.parameter) ? 1.0f : 0.0f;
    Apply(b);
  }
}

void Animator::Update() {
  for (BoolTransform& b : boolTransforms) {
    const float goal = GetBool(b.parameter) ? 1.0f : 0.0f;
    if (b.weight == goal) continue;
    // A goal that flips midway turns back from the current weight. With transitionTime 0.25, a
    // 0.05 s frame moves it by 0.2; zero or less skips the division.
    b.weight = b.transitionTime > 0.0f ? Mathf::MoveTowards(b.weight, goal, Time::deltaTime() / b.transitionTime) : goal;
    Apply(b);
  }
}

void Animator::VisitFields(FieldVisitor& v) { v.Field("boolTransforms", boolTransforms); }

}  // namespace sg
