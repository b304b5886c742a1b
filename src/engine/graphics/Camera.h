#pragma once
// A perspective (or orthographic) view of the scene, drawn into a rectangle of the screen.
// The camera looks along its transform's +z with +y up; +x shows on the right. Screen
// points are pixels from the bottom-left corner of the screen, y up.
#include "engine/core/Fields.h"
#include "engine/core/Component.h"
#include "engine/graphics/Rect.h"
#include "engine/math/Geometry.h"

namespace sg {

/// Sky: a vertical gradient from clearColor at the horizon to skyColor at the zenith.
enum class CameraClearFlags { SolidColor, Depth, Nothing, Sky };

template <>
struct EnumNames<CameraClearFlags> {
  static constexpr std::string_view typeName = "sg::CameraClearFlags";
  static constexpr EnumMember<CameraClearFlags> members[] = {{CameraClearFlags::SolidColor, "SolidColor"},
                                                             {CameraClearFlags::Depth, "Depth"},
                                                             {CameraClearFlags::Nothing, "Nothing"},
                                                             {CameraClearFlags::Sky, "Sky"}};
};

class Camera final : public Component {
 public:
  float fieldOfView = 60.0f;     ///< vertical, degrees
  /// On a screen narrower than this aspect (width / height), the view keeps the width it has
  /// at this aspect: the vertical field of view grows, so that a scene framed for a landscape
  /// screen is not cut at the sides in portrait. 0: the vertical field of view alone.
  float keepWidthAspect = 0.0f;
  float nearClipPlane = 0.3f;    ///< world units
  float farClipPlane = 1000.0f;  ///< world units
  bool orthographic = false;
  float orthographicSize = 5.0f;  ///< half the view height in world units
  Color clearColor{0.19215687f, 0.3019608f, 0.4745098f, 0.0f};
  CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
  /// The sky's colour straight up (clear flags Sky).
  Color skyColor{0.1f, 0.2f, 0.45f, 1.0f};
  /// Distance fog: surfaces blend to fogColor from fogStart to fogEnd (world units from
  /// the camera); off while fogEnd <= fogStart.
  Color fogColor{0.55f, 0.7f, 0.85f, 1.0f};
  float fogStart = 0.0f;
  float fogEnd = 0.0f;
  /// Cameras draw in increasing depth order.
  float depth = 0.0f;
  /// Part of the screen drawn to, in fractions of the screen (0..1).
  Rect rect{0.0f, 0.0f, 1.0f, 1.0f};

  /// Size of the camera's rectangle in pixels.
  int pixelWidth() const;
  int pixelHeight() const;
  /// The camera's rectangle on the screen in pixels.
  Rect pixelRect() const;
  float aspect() const;
  bool fogOn() const { return fogEnd > fogStart; }

  /// World to camera space (left-handed: +z forward).
  Matrix4x4 worldToCameraMatrix() const;
  /// Camera space to clip space (depth -1..1 from near to far).
  Matrix4x4 projectionMatrix() const;
  /// The vertical field of view drawn with (degrees): fieldOfView, grown by keepWidthAspect.
  float drawnFieldOfView() const;
  /// The vertical field of view that keeps the horizontal view of widthAspect on a screen of
  /// that aspect; fieldOfView itself on wider screens (and short of 150 degrees however narrow).
  static float FittedFieldOfView(float fieldOfView, float widthAspect, float aspect);

  /// The ray from the near plane through a screen point (z is ignored).
  Ray ScreenPointToRay(const Vector3& position) const;
  /// The world point at screen point (x, y) and position.z world units in front of the camera.
  Vector3 ScreenToWorldPoint(const Vector3& position) const;
  /// Screen point (pixels) of a world point; z is its distance in front of the camera.
  Vector3 WorldToScreenPoint(const Vector3& position) const;

  /// The first enabled camera on an active object tagged "MainCamera", else the first
  /// enabled camera; null when there is none.
  static Camera* main();

  void VisitFields(FieldVisitor& v) override;
  std::string TypeName() const override { return "Camera"; }
  const std::type_info* listedAs() const override { return &typeid(Camera); }
};

}  // namespace sg
