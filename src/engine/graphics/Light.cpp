/*
 * Hands each of the light's public settings to a field visitor under a text key equal to its
 * member name.
 */
#include "engine/graphics/Light.h"

namespace sg {

void Light::VisitFields(FieldVisitor& v) {
  v.Field("type", type);
  v.Field("color", color);
  v.Field("intensity", intensity);
  v.Field("ambient", ambient);
  v.Field("shadows", shadows);
  v.Field("shadowStrength", shadowStrength);
  v.Field("shadowDistance", shadowDistance);
}

}  // namespace sg
