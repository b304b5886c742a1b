#pragma once
// An overlay element showing a texture (white when none) tinted by its colour.
#include "engine/graphics/Graphic.h"

namespace sg {

class Image final : public Graphic {
 public:
  Texture2DPtr texture;
  void Populate(std::vector<OverlayQuad>& out, const Rect& screenRect) const override;
  std::string TypeName() const override { return "Image"; }
};

}  // namespace sg
