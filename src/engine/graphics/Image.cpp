/*
 * Draws the element as one tinted quad filling its whole rectangle.
 */
#include "engine/graphics/Image.h"

namespace sg {

void Image::Populate(std::vector<OverlayQuad>& out, const Rect& screenRect) const {
  out.push_back({screenRect, color, texture, false});
}

}  // namespace sg
