/*
 * Maps points between world, camera, clip and screen pixel space. Nothing is cached: each call
 * derives its result from the transform, the public fields and the current Screen size. The pixel
 * rectangle gives the aspect, the aspect shapes the drawn field of view and the projection, and
 * the point conversions combine these with the view matrix.
 */
#include "engine/graphics/Camera.h"

#include "engine/core/Fields.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/graphics/Screen.h"
#include "engine/math/Mathf.h"
#include "engine/math/Matrix.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace sg {

Rect Camera::pixelRect() const {
  const float w = static_cast<float>(Screen::width());
  const float h = static_cast<float>(Screen::height());
  return {rect.x * w, rect.y * h, rect.width * w, rect.height * h};
}

// Rounded and kept at 1 or more, so that aspect() never divides by zero, even for an empty
// rectangle.
int Camera::pixelWidth() const { return std::max(1, static_cast<int>(std::lround(pixelRect().width))); }
int Camera::pixelHeight() const { return std::max(1, static_cast<int>(std::lround(pixelRect().height))); }
float Camera::aspect() const { return static_cast<float>(pixelWidth()) / static_cast<float>(pixelHeight()); }

Matrix4x4 Camera::worldToCameraMatrix() const {
  // Rotation and position only: a scaled camera object does not distort the view.
  const Transform& t = transform();
  return Mat::Inverse(Mat::TRS(t.position(), t.rotation(), Vector3(1.0f)));
}

Matrix4x4 Camera::projectionMatrix() const {
  // Keeps the depth range from collapsing: near 0.3 with far 0.1 gives far 0.3003.
  const float n = std::max(nearClipPlane, 1e-5f);
  const float f = std::max(farClipPlane, n * 1.001f);
  if (orthographic) {
    const float hh = orthographicSize;
    const float hw = hh * aspect();
    return glm::orthoLH_NO(-hw, hw, -hh, hh, n, f);
  }
  return glm::perspectiveLH_NO(drawnFieldOfView() * Mathf::Deg2Rad, aspect(), n, f);
}

float Camera::FittedFieldOfView(float fov, float widthAspect, float screenAspect) {
  // Written so that a NaN aspect keeps the field of view as it is.
  if (!(widthAspect > 0.0f) || !(screenAspect > 0.0f) || !(screenAspect < widthAspect)) return fov;
  // The horizontal half-angle's tangent is the vertical one times the aspect, so scaling by
  // widthAspect / screenAspect holds the width. Example: 90 degrees framed for aspect 2 on a
  // square screen gives tan 45 * 2 = 2, so about 127 degrees.
  const float halfTan = std::tan(0.5f * fov * Mathf::Deg2Rad) * widthAspect / screenAspect;
  return std::min(2.0f * std::atan(halfTan) * Mathf::Rad2Deg, 150.0f);
}

float Camera::drawnFieldOfView() const { return FittedFieldOfView(fieldOfView, keepWidthAspect, aspect()); }

namespace {
// Normalised device coordinates (-1..1) of a screen point inside the camera's rectangle.
Vector2 ToNdc(const Camera& c, const Vector3& p) {
  const Rect r = c.pixelRect();
  return {(p.x - r.x) / r.width * 2.0f - 1.0f, (p.y - r.y) / r.height * 2.0f - 1.0f};
}
}  // namespace

Ray Camera::ScreenPointToRay(const Vector3& position) const {
  // The projection maps near to -1 and far to 1, so unprojecting both depths gives two points on
  // the line of sight.
  const Matrix4x4 inv = Mat::Inverse(projectionMatrix() * worldToCameraMatrix());
  const Vector2 ndc = ToNdc(*this, position);
  const Vector3 nearPoint = Mat::MultiplyPoint(inv, Vector3(ndc, -1.0f));
  const Vector3 farPoint = Mat::MultiplyPoint(inv, Vector3(ndc, 1.0f));
  return Ray(nearPoint, farPoint - nearPoint);
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& position) const {
  const Vector2 ndc = ToNdc(*this, position);
  // The point of camera space at depth z whose projection is ndc.
  Vector3 local;
  if (orthographic) {
    local = Vector3(ndc.x * orthographicSize * aspect(), ndc.y * orthographicSize, position.z);
  } else {
    // Half the view height at depth 1; both offsets grow with depth. At 90 degrees and z = 10, the
    // top edge lies 10 units up.
    const float halfH = std::tan(drawnFieldOfView() * Mathf::Deg2Rad * 0.5f);
    local = Vector3(ndc.x * halfH * aspect() * position.z, ndc.y * halfH * position.z, position.z);
  }
  return Mat::MultiplyPoint3x4(Mat::Inverse(worldToCameraMatrix()), local);
}

Vector3 Camera::WorldToScreenPoint(const Vector3& position) const {
  const Vector3 local = Mat::MultiplyPoint3x4(worldToCameraMatrix(), position);
  const Vector4 clip = projectionMatrix() * Vector4(local, 1.0f);
  // In perspective w equals the camera-space depth, so a point level with the camera would divide
  // by zero. Behind the camera w is negative and x and y come out mirrored: check that the
  // returned z is positive before using them.
  const float w = std::fabs(clip.w) > 1e-12f ? clip.w : 1e-12f;
  const Rect r = pixelRect();
  return {r.x + (clip.x / w + 1.0f) * 0.5f * r.width, r.y + (clip.y / w + 1.0f) * 0.5f * r.height, local.z};
}

Camera* Camera::main() {
  World* w = World::current();
  if (w == nullptr) return nullptr;
  Camera* tagged = nullptr;
  Camera* first = nullptr;
  // One pass finds both candidates; the earliest listed wins among several tagged cameras.
  w->ForEachListed<Camera>([&](Camera& cam) {
    if (first == nullptr) first = &cam;
    if (tagged == nullptr && cam.gameObject().tag == "MainCamera") tagged = &cam;
  });
  return tagged != nullptr ? tagged : first;
}

void Camera::VisitFields(FieldVisitor& v) {
  v.Field("fieldOfView", fieldOfView);
  v.Field("keepWidthAspect", keepWidthAspect);
  v.Field("nearClipPlane", nearClipPlane);
  v.Field("farClipPlane", farClipPlane);
  v.Field("orthographic", orthographic);
  v.Field("orthographicSize", orthographicSize);
  v.Field("clearFlags", clearFlags);
  v.Field("clearColor", clearColor);
  v.Field("skyColor", skyColor);
  v.Field("fogColor", fogColor);
  v.Field("fogStart", fogStart);
  v.Field("fogEnd", fogEnd);
  v.Field("depth", depth);
}

}  // namespace sg
