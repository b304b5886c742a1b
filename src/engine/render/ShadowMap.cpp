/*
 * Makes a depth-only render target for the light and works out the projection to draw into it
 * with. ViewSlice turns the camera into eight world points; FitLight takes these and the casters'
 * boxes and gives back the matrix, the texel size and a flag per caster. Both are plain
 * calculation without members or GL calls, whereas Ensure and the destructor need a current GL
 * context.
 */
#include "engine/render/ShadowMap.h"

#include "engine/core/Transform.h"
#include "engine/graphics/Camera.h"
#include "engine/math/Mathf.h"
#include "engine/math/Matrix.h"
#include "engine/render/GlApi.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace sg {

ShadowMap::~ShadowMap() {
  if (_framebuffer != 0) glDeleteFramebuffers(1, &_framebuffer);
  if (_texture != 0) glDeleteTextures(1, &_texture);
}

bool ShadowMap::Ensure() {
  if (_framebuffer != 0) return true;
  glGenTextures(1, &_texture);
  glBindTexture(GL_TEXTURE_2D, _texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kSize, kSize, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
  // Linear filtering of a compared depth texture gives a 2 x 2 filtered result per tap.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Shadow lookups then return how much of the tap passes the depth comparison, not the raw depth.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glBindTexture(GL_TEXTURE_2D, 0);

  GLint previous = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previous);
  glGenFramebuffers(1, &_framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, _texture, 0);
  // No colour is attached, so colour drawing and reading are switched off; the framebuffer object
  // keeps this state, so setting it once is enough.
  const GLenum none = GL_NONE;
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
  if (complete) return true;
  glDeleteFramebuffers(1, &_framebuffer);
  glDeleteTextures(1, &_texture);
  // Back to zero, so the next call tries afresh and the destructor has nothing to delete.
  _framebuffer = _texture = 0;
  return false;
}

std::array<Vector3, 8> ShadowMap::ViewSlice(const Camera& camera, float distance) {
  const float n = std::max(camera.nearClipPlane, 1e-5f);
  // The far end stays just beyond the near one, so even a distance of 0 leaves a slice with depth:
  // n = 0.3 gives f = 0.3003.
  const float f = std::max(std::min(distance, camera.farClipPlane), n * 1.001f);
  const Matrix4x4 cameraToWorld = Mat::Inverse(camera.worldToCameraMatrix());
  std::array<Vector3, 8> corners;
  for (int i = 0; i < 8; ++i) {
    const float z = i < 4 ? n : f;
    const float halfH =
        camera.orthographic ? camera.orthographicSize : std::tan(camera.drawnFieldOfView() * Mathf::Deg2Rad * 0.5f) * z;
    const float halfW = halfH * camera.aspect();
    const float sx = (i & 1) != 0 ? 1.0f : -1.0f, sy = (i & 2) != 0 ? 1.0f : -1.0f;
    corners[static_cast<size_t>(i)] = Mat::MultiplyPoint3x4(cameraToWorld, Vector3(sx * halfW, sy * halfH, z));
  }
  return corners;
}

std::optional<ShadowMap::Fit> ShadowMap::FitLight(const Quaternion& lightRotation, const std::array<Vector3, 8>& slice,
                                                  const std::vector<Bounds>& casters, std::vector<std::uint8_t>& drawn) {
  // Light space: +z along the light's rays, no translation.
  const Matrix4x4 worldToLight = Mat::Inverse(Mat::TRS(Vector3(0.0f), lightRotation, Vector3(1.0f)));
  Vector3 viewMin(INFINITY), viewMax(-INFINITY);
  for (const Vector3& c : slice) {
    const Vector3 p = Mat::MultiplyPoint3x4(worldToLight, c);
    viewMin = glm::min(viewMin, p);
    viewMax = glm::max(viewMax, p);
  }

  // The casters whose boxes, seen from the light, overlap the view.
  Vector3 castMin(INFINITY), castMax(-INFINITY);
  drawn.assign(casters.size(), 0);
  for (size_t i = 0; i < casters.size(); ++i) {
    const Vector3 lo = casters[i].min(), hi = casters[i].max();
    Vector3 bMin(INFINITY), bMax(-INFINITY);
    for (int k = 0; k < 8; ++k) {
      const Vector3 corner((k & 1) != 0 ? hi.x : lo.x, (k & 2) != 0 ? hi.y : lo.y, (k & 4) != 0 ? hi.z : lo.z);
      const Vector3 p = Mat::MultiplyPoint3x4(worldToLight, corner);
      bMin = glm::min(bMin, p);
      bMax = glm::max(bMax, p);
    }
    // Only x and y count, since a caster outside the slice along the rays can still throw its
    // shadow into it.
    if (bMax.x < viewMin.x || bMin.x > viewMax.x || bMax.y < viewMin.y || bMin.y > viewMax.y) continue;
    drawn[i] = 1;
    castMin = glm::min(castMin, bMin);
    castMax = glm::max(castMax, bMax);
  }
  // With no caster kept, castMin is still +infinity and castMax -infinity, so the comparison
  // fails; every flag in drawn is then 0.
  if (!(castMin.x <= castMax.x)) return std::nullopt;

  // Across the rays: where casters and view overlap, its half size rounded up to a step so
  // that the texel size holds while things move, the centre on whole texels so that edges
  // do not crawl. Along the rays: the casters' depth (receivers beyond read as behind them).
  constexpr float kSizeStep = 0.5f;
  const Vector2 lo = glm::max(Vector2(castMin), Vector2(viewMin));
  const Vector2 hi = glm::min(Vector2(castMax), Vector2(viewMax));
  // For an overlap 7.3 wide, 3.65 rounds up to 4 and the extra step makes 4.5. That step is a
  // margin for the shift of the centre below; the minimum of 0.1 keeps the width above zero.
  const float half = std::ceil(std::max({hi.x - lo.x, hi.y - lo.y, 0.1f}) * 0.5f / kSizeStep) * kSizeStep + kSizeStep;
  const float texel = 2.0f * half / static_cast<float>(kSize);
  // The texel grid stays put in the world as the camera moves, because worldToLight has no
  // translation.
  const Vector2 centre = glm::floor((lo + hi) * 0.5f / texel) * texel;
  // The constant keeps the depth range open for a flat caster; depths 2 to 12 get a pad of 0.51.
  const float depthPad = 0.05f * (castMax.z - castMin.z) + 0.01f;
  const Matrix4x4 lightToClip = glm::orthoLH_NO(centre.x - half, centre.x + half, centre.y - half, centre.y + half,
                                                castMin.z - depthPad, castMax.z + depthPad);
  return Fit{lightToClip * worldToLight, texel};
}

}  // namespace sg
