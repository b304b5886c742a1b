#include "engine/render/ShaderSources.h"

namespace sg::ShaderSources {

const char* const kFragmentHeader = "precision highp float;\nprecision highp sampler2DShadow;\n";

// Vertex streams: 0 position, 1 normal, 2 colour, 3 uv, 4 bone weights, 5 bone indices.
// Skinned vertices go to world space through the bone matrices; others through uModel.
const char* const kMeshVertex = R"(
precision highp float;
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aUv;
layout(location = 4) in vec4 aBoneWeights;
layout(location = 5) in vec4 aBoneIndices;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
uniform mat4 uViewProj;
uniform int uSkinned;
uniform mat4 uBones[48];
out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
out vec2 vUv;
void main() {
  vec4 world;
  vec3 normal;
  if (uSkinned != 0) {
    mat4 s = uBones[int(aBoneIndices.x)] * aBoneWeights.x + uBones[int(aBoneIndices.y)] * aBoneWeights.y +
             uBones[int(aBoneIndices.z)] * aBoneWeights.z + uBones[int(aBoneIndices.w)] * aBoneWeights.w;
    world = s * vec4(aPosition, 1.0);
    normal = mat3(s) * aNormal;
  } else {
    world = uModel * vec4(aPosition, 1.0);
    normal = uNormalMatrix * aNormal;
  }
  vWorld = world.xyz;
  vNormal = normal;
  vColor = aColor;
  vUv = aUv;
  gl_Position = uViewProj * world;
}
)";

// Fog toward a colour with the distance from the camera; off while uFogEnd <= uFogStart.
const char* const kFogChunk = R"(
uniform vec3 uCameraPos;
uniform vec3 uFogColor;
uniform float uFogStart;
uniform float uFogEnd;
vec3 applyFog(vec3 c, vec3 world) {
  if (uFogEnd <= uFogStart) return c;
  float f = clamp((distance(world, uCameraPos) - uFogStart) / (uFogEnd - uFogStart), 0.0, 1.0);
  return mix(c, uFogColor, f);
}
)";

// One directional light and ambient: wrapped Lambert diffuse (translucency lets light bend
// round and shine through a thin soft body), Blinn-Phong specular, a rim on the silhouette,
// and the light's shadow map read with 3 x 3 taps a texel apart, each a hardware-filtered 2 x 2
// compare (together a smooth kernel four texels wide).
// The shadow lookup starts a little off the surface along its normal, which keeps a surface
// from shadowing itself without the caster's shadow coming loose from it.
const char* const kLightingChunk = R"(
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform float uGlossiness;
uniform float uShininess;
uniform float uRimStrength;
uniform vec3 uRimColor;
uniform float uTranslucency;
uniform int uShadowOn;
uniform float uShadowStrength;
uniform float uShadowNormalOffset;
uniform float uShadowTexel;
uniform mat4 uShadowMatrix;
uniform sampler2DShadow uShadowMap;
float shadowLight(vec3 world, vec3 n) {
  if (uShadowOn == 0) return 1.0;
  vec4 s = uShadowMatrix * vec4(world + n * uShadowNormalOffset, 1.0);
  vec3 p = s.xyz / s.w;
  if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0) return 1.0;
  p.z = min(p.z, 1.0);
  float lit = 0.0;
  for (int y = -1; y <= 1; ++y)
    for (int x = -1; x <= 1; ++x) lit += texture(uShadowMap, vec3(p.xy + vec2(x, y) * uShadowTexel, p.z));
  return 1.0 - uShadowStrength * (1.0 - lit / 9.0);
}
vec3 shade(vec3 base, vec3 n, vec3 world) {
  vec3 toLight = -uLightDir;
  vec3 toEye = normalize(uCameraPos - world);
  float ndl = dot(n, toLight);
  // Faces turned away from the light get no direct light to shadow.
  float lit = ndl > 0.0 ? shadowLight(world, n) : 1.0;
  float wrap = uTranslucency;
  float wrapped = max((ndl + wrap) / (1.0 + wrap), 0.0);
  float direct = max(ndl, 0.0) / (1.0 + wrap);
  // The light wrapped past the terminator and shining through from behind is scattered inside
  // the body: the shadow map (whose own edge on the body lies at the terminator) leaves it be.
  float scattered = wrapped - direct + wrap * 0.5 * pow(max(dot(toEye, uLightDir), 0.0), 4.0);
  vec3 c = base * (uAmbient + uLightColor * (direct * lit + scattered));
  if (uGlossiness > 0.0 && ndl > 0.0) {
    vec3 h = normalize(toLight + toEye);
    c += uLightColor * (uGlossiness * pow(max(dot(n, h), 0.0), max(uShininess, 1.0)) * lit);
  }
  if (uRimStrength > 0.0) c += uRimColor * (uRimStrength * pow(1.0 - max(dot(n, toEye), 0.0), 3.0));
  return c;
}
)";

// Lit surfaces go through shade(); unlit ones draw the colour as is; both are fogged.
const char* const kMeshFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
in vec2 vUv;
uniform vec4 uColor;
uniform int uUseVertexColor;
uniform int uHasTexture;
uniform sampler2D uTexture;
uniform int uLit;
out vec4 fragColor;
void main() {
  vec4 c = uColor;
  if (uUseVertexColor != 0) c *= vColor;
  if (uHasTexture != 0) c *= texture(uTexture, vUv);
  if (uLit != 0) {
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    c.rgb = shade(c.rgb, n, vWorld);
  }
  fragColor = vec4(applyFog(c.rgb, vWorld), c.a);
}
)";

// A blob of merged spheres, ray-marched through the field sum((1 - d^2 / R^2)^2) of
// falloff radius R = 2.5 r, with the surface where a lone sphere shows at radius r. The
// field ends at R, so a sphere pulled away draws a neck that thins and then lets go. The
// mesh drawn only decides which pixels are tried; the hit writes its own depth. The spheres
// come binned into a grid (SphereGrid): uSphereCells holds each cell's first entry and
// count, uSphereEntries the centres cell by cell, both uTextureWidth texels wide, so that a
// sample sums only the spheres of its own cell.
const char* const kMetaballFragment = R"(
in vec3 vWorld;
uniform int _SphereNum;
uniform float _Radius;
uniform highp sampler2D uSphereCells;
uniform highp sampler2D uSphereEntries;
uniform int uTextureWidth;
uniform vec3 uGridLo;
uniform vec3 uGridHi;
uniform float uGridCell;
uniform ivec3 uGridDims;
uniform vec4 uColor;
uniform mat4 uViewProj;
out vec4 fragColor;
ivec2 texelOf(int i) { return ivec2(i % uTextureWidth, i / uTextureWidth); }
// The first entry and the count of the cell holding p.
ivec2 cellRange(vec3 p) {
  ivec3 c = clamp(ivec3(floor((p - uGridLo) / uGridCell)), ivec3(0), uGridDims - 1);
  vec2 r = texelFetch(uSphereCells, texelOf(c.x + uGridDims.x * (c.y + uGridDims.y * c.z)), 0).xy;
  return ivec2(r);
}
float field(vec3 p, float invR2) {
  ivec2 r = cellRange(p);
  float f = 0.0;
  for (int i = 0; i < r.y; ++i) {
    vec3 d = p - texelFetch(uSphereEntries, texelOf(r.x + i), 0).xyz;
    float k = max(1.0 - dot(d, d) * invR2, 0.0);
    f += k * k;
  }
  return f;
}
void main() {
  if (_SphereNum <= 0 || _Radius <= 0.0) discard;
  float reach = 2.5 * _Radius;
  float invR2 = 1.0 / (reach * reach);
  float edge = 1.0 - 1.0 / 6.25;
  float threshold = edge * edge;
  vec3 ro = uCameraPos;
  vec3 rd = normalize(vWorld - ro);
  // The box around every sphere, grown by the reach of the field.
  vec3 inv = 1.0 / (rd + vec3(equal(rd, vec3(0.0))) * 1e-6);
  vec3 t0 = (uGridLo - ro) * inv;
  vec3 t1 = (uGridHi - ro) * inv;
  vec3 tmin = min(t0, t1);
  vec3 tmax = max(t0, t1);
  float tNear = max(max(max(tmin.x, tmin.y), tmin.z), 0.0);
  float tFar = min(min(tmax.x, tmax.y), tmax.z);
  if (tFar <= tNear) discard;
  // Steps no longer than a fifth of a sphere's radius, so that a thin neck is not stepped over.
  int steps = int(min(ceil((tFar - tNear) / (0.2 * _Radius)), 256.0));
  float dt = (tFar - tNear) / float(max(steps, 1));
  float t = tNear;
  float prev = t;
  bool hit = false;
  for (int s = 0; s <= steps; ++s) {
    if (field(ro + rd * t, invR2) >= threshold) {
      hit = true;
      break;
    }
    prev = t;
    t += dt;
  }
  if (!hit) discard;
  // Refine between the last point outside and the first inside.
  float a = prev;
  float b = t;
  for (int k = 0; k < 6; ++k) {
    float m = 0.5 * (a + b);
    if (field(ro + rd * m, invR2) >= threshold) b = m; else a = m;
  }
  vec3 p = ro + rd * b;
  ivec2 r = cellRange(p);
  vec3 g = vec3(0.0);
  for (int i = 0; i < r.y; ++i) {
    vec3 d = p - texelFetch(uSphereEntries, texelOf(r.x + i), 0).xyz;
    float k = max(1.0 - dot(d, d) * invR2, 0.0);
    g += -4.0 * k * invR2 * d;
  }
  vec3 normal = normalize(-g);
  fragColor = vec4(applyFog(shade(uColor.rgb, normal, p), p), uColor.a);
  vec4 clip = uViewProj * vec4(p, 1.0);
  gl_FragDepth = clamp(clip.z / clip.w * 0.5 + 0.5, 0.0, 1.0);
}
)";

// The depth of shadow casters; the colour is not written.
const char* const kDepthFragment = R"(
precision highp float;
out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
)";

// The sky behind everything: one triangle over the view, each pixel coloured by how high its
// ray points, from the horizon colour (level and below) to the zenith colour (straight up).
const char* const kSkyVertex = R"(
precision highp float;
uniform mat4 uInverseViewProj;
out vec3 vNear;
out vec3 vFar;
void main() {
  vec2 ndc = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
  vec4 n = uInverseViewProj * vec4(ndc, -1.0, 1.0);
  vec4 f = uInverseViewProj * vec4(ndc, 1.0, 1.0);
  vNear = n.xyz / n.w;
  vFar = f.xyz / f.w;
  gl_Position = vec4(ndc, 1.0, 1.0);
}
)";

const char* const kSkyFragment = R"(
precision highp float;
in vec3 vNear;
in vec3 vFar;
uniform vec3 uHorizon;
uniform vec3 uZenith;
out vec4 fragColor;
void main() {
  float up = clamp(normalize(vFar - vNear).y, 0.0, 1.0);
  fragColor = vec4(mix(uHorizon, uZenith, up), 1.0);
}
)";

// Overlay quads in screen pixels (bottom-left origin), tinted, textured or disc-shaped.
const char* const kOverlayVertex = R"(
precision highp float;
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
uniform vec2 uScreen;
out vec2 vUv;
void main() {
  vUv = aUv;
  gl_Position = vec4(aPosition / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* const kOverlayFragment = R"(
precision highp float;
in vec2 vUv;
uniform vec4 uColor;
uniform int uHasTexture;
uniform int uDisc;
uniform vec2 uDiscPixels;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() {
  vec4 c = uColor;
  if (uHasTexture != 0) c *= texture(uTexture, vUv);
  if (uDisc != 0) {
    vec2 d = (vUv * 2.0 - 1.0);
    float r = length(d);
    float edge = 2.0 / max(min(uDiscPixels.x, uDiscPixels.y), 1.0);
    c.a *= 1.0 - smoothstep(1.0 - edge, 1.0, r);
  }
  fragColor = c;
}
)";

const char* const kLineVertex = R"(
precision highp float;
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProj;
out vec4 vColor;
void main() {
  vColor = aColor;
  gl_Position = uViewProj * vec4(aPosition, 1.0);
}
)";

const char* const kLineFragment = R"(
precision highp float;
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

// Particles: camera-facing quads built on the CPU, each a soft round spot in its colour.
const char* const kParticleVertex = R"(
precision highp float;
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aCorner;
uniform mat4 uViewProj;
out vec3 vWorld;
out vec4 vColor;
out vec2 vCorner;
void main() {
  vWorld = aPosition;
  vColor = aColor;
  vCorner = aCorner;
  gl_Position = uViewProj * vec4(aPosition, 1.0);
}
)";

const char* const kParticleFragment = R"(
in vec3 vWorld;
in vec4 vColor;
in vec2 vCorner;
out vec4 fragColor;
void main() {
  float r = length(vCorner);
  if (r > 1.0) discard;
  fragColor = vec4(applyFog(vColor.rgb, vWorld), vColor.a * (1.0 - smoothstep(0.5, 1.0, r)));
}
)";

}  // namespace sg::ShaderSources
