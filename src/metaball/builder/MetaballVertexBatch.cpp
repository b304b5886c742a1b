/*
 * Turns batches of grid-edge crossings into vertex positions, texture coordinates, normals and
 * optional colours, then copies them into per-vertex arrays. Compute must run before Store, since
 * the two share only the result arrays inside the batch. Each picks between an AVX2 path and a
 * one-lane path, and the arithmetic of both is kept in step, so a change to one formula has to be
 * made in the other too. Compute's vector path rounds the work up to whole groups of eight lanes,
 * while Store's vector path rounds down and leaves the remainder to StoreLane.
 */
#include "metaball/builder/MetaballVertexBatch.h"

#include "metaball/builder/MetaballCpu.h"

#include <cmath>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Only makes the AVX2 functions available to the build; whether they run is decided at run time in
// Compute and Store. Each carries its own target attribute, so the rest of the file needs no AVX2
// flag.
#define SG_VERTEX_AVX2 1
#endif

namespace sg {

namespace {

// A gradient is normalised only when its squared length exceeds 0.001; a vector is
// normalised by dividing by its length, or becomes 0 when that length is 1e-5 or less.
void GradientLane(float& x, float& y, float& z) {
  // The negated test also returns for NaN, leaving the vector as it is. A gradient of length 0.03
  // has square 0.0009 and stays short, so it weighs little in the blend; one of length 0.04
  // (0.0016) becomes a unit vector.
  if (!(x * x + y * y + z * z > 0.001f)) return;
  const float m = std::sqrt(x * x + y * y + z * z);
  if (m > 1e-5f) {
    x = x / m;
    y = y / m;
    z = z / m;
  } else {
    x = y = z = 0.0f;
  }
}

void ComputeLane(MetaballVertexBatch& b, const MetaballVertexBatch::Params& p, int l) {
  // The share of sample j: with threshold 0.3, pi 0.2 and pj 0.6, f is 0.25 and the vertex lies a
  // quarter of the way from i to j. The two powers must differ, or this divides by zero.
  const float f = (p.threshold - b.pi[l]) / (b.pj[l] - b.pi[l]);
  const float g = 1.0f - f;
  float pos[3];
  for (int a = 0; a < 3; ++a) pos[a] = f * b.sj[a][l] + g * b.si[a][l];
  // The offset shifts only the texture lookup; the stored position stays without it.
  const float q[3] = {pos[0] + p.uvOffset.x, pos[1] + p.uvOffset.y, pos[2] + p.uvOffset.z};
  b.uv[0][l] = q[0] * p.uDir.x + q[1] * p.uDir.y + q[2] * p.uDir.z;
  b.uv[1][l] = q[0] * p.vDir.x + q[1] * p.vDir.y + q[2] * p.vDir.z;
  for (int a = 0; a < 3; ++a) b.position[a][l] = pos[a];

  float gi[3] = {b.gi[0][l], b.gi[1][l], b.gi[2][l]};
  float gj[3] = {b.gj[0][l], b.gj[1][l], b.gj[2][l]};
  GradientLane(gi[0], gi[1], gi[2]);
  GradientLane(gj[0], gj[1], gj[2]);
  float n[3];
  // Both ends were normalised first, so the blend follows f and g rather than the steeper
  // gradient. Opposite gradients can cancel here, and the normal then becomes zero.
  for (int a = 0; a < 3; ++a) n[a] = f * gj[a] + g * gi[a];
  const float m = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  for (int a = 0; a < 3; ++a) {
    float v = m > 1e-5f ? n[a] / m : 0.0f;
    // The gradient points into the shape; the surface faces out unless reversed.
    if (!p.mesh.bReverse) v = -v;
    b.normal[a][l] = v;
  }

  // Without colour the batch's colour lanes keep their earlier contents.
  if (!p.mesh.withColor) return;
  float k[4];
  for (int c = 0; c < 4; ++c) k[c] = f * b.cj[l][c] + g * b.ci[l][c];
  // Dividing the sums by the power gives the weighted mean colour: (0.3, 0.1, 0, 0.4) becomes
  // (0.75, 0.25, 0). With no positive power there is no such mean, so the vertex is white.
  if (k[3] <= 0.0f) {
    for (int c = 0; c < 4; ++c) b.color[c][l] = 1.0f;
  } else {
    for (int c = 0; c < 3; ++c) b.color[c][l] = k[c] / k[3];
    b.color[3][l] = 1.0f;
  }
}

#if defined(SG_VERTEX_AVX2)
__attribute__((target("avx2"))) __m256 SquaredLength(__m256 x, __m256 y, __m256 z) {
  // Adds x and y first, then z, the order of the scalar expression; another grouping could round
  // differently.
  return _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(x, x), _mm256_mul_ps(y, y)), _mm256_mul_ps(z, z));
}

__attribute__((target("avx2"))) void GradientAvx2(__m256& x, __m256& y, __m256& z) {
  const __m256 sq = SquaredLength(x, y, z);
  const __m256 m = _mm256_sqrt_ps(sq);
  // Ordered comparisons are false for NaN, which matches the scalar branches.
  const __m256 normalise = _mm256_cmp_ps(sq, _mm256_set1_ps(0.001f), _CMP_GT_OQ);
  const __m256 keep = _mm256_cmp_ps(m, _mm256_set1_ps(1e-5f), _CMP_GT_OQ);
  // Where normalised: v / m when m > 1e-5, else 0; elsewhere v as it is.
  x = _mm256_blendv_ps(x, _mm256_and_ps(_mm256_div_ps(x, m), keep), normalise);
  y = _mm256_blendv_ps(y, _mm256_and_ps(_mm256_div_ps(y, m), keep), normalise);
  z = _mm256_blendv_ps(z, _mm256_and_ps(_mm256_div_ps(z, m), keep), normalise);
}

// Records l to l + 7 of four floats each as four registers, one per component.
__attribute__((target("avx2"))) void Components(const float (*records)[4], __m256 (&out)[4]) {
  __m256 r[4];
  for (int k = 0; k < 4; ++k)
    r[k] = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_load_ps(records[k])), _mm_load_ps(records[k + 4]), 1);
  // Low half: t0 holds components 0 of records 0 and 1, then their components 1; t1 holds
  // components 2 and 3 likewise. The shuffles join these pairs with those of records 2 and 3.
  const __m256 t0 = _mm256_unpacklo_ps(r[0], r[1]), t1 = _mm256_unpackhi_ps(r[0], r[1]);
  const __m256 t2 = _mm256_unpacklo_ps(r[2], r[3]), t3 = _mm256_unpackhi_ps(r[2], r[3]);
  out[0] = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));
  out[1] = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
  out[2] = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));
  out[3] = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2));
}

__attribute__((target("avx2"))) void ComputeAvx2(MetaballVertexBatch& b, const MetaballVertexBatch::Params& p) {
  const __m256 t0 = _mm256_set1_ps(p.threshold), one = _mm256_set1_ps(1.0f), zero = _mm256_setzero_ps();
  // Only the sign bit is set, so the xor below negates as unary minus does, turning 0 into -0;
  // subtracting from zero would give +0.
  const __m256 sign = _mm256_set1_ps(-0.0f);
  const float offset[3] = {p.uvOffset.x, p.uvOffset.y, p.uvOffset.z};
  const float ud[3] = {p.uDir.x, p.uDir.y, p.uDir.z}, vd[3] = {p.vDir.x, p.vDir.y, p.vDir.z};
  // With count 13 this computes lanes 0 to 15. The extra lanes hold meaningless results but stay
  // inside the arrays, because kCapacity is a multiple of eight; count must not exceed it.
  for (int l = 0; l < b.count; l += 8) {
    const __m256 pi = _mm256_load_ps(b.pi + l), pj = _mm256_load_ps(b.pj + l);
    const __m256 f = _mm256_div_ps(_mm256_sub_ps(t0, pi), _mm256_sub_ps(pj, pi));
    const __m256 g = _mm256_sub_ps(one, f);
    __m256 q[3];
    for (int a = 0; a < 3; ++a) {
      const __m256 pos =
          _mm256_add_ps(_mm256_mul_ps(f, _mm256_load_ps(b.sj[a] + l)), _mm256_mul_ps(g, _mm256_load_ps(b.si[a] + l)));
      _mm256_store_ps(b.position[a] + l, pos);
      q[a] = _mm256_add_ps(pos, _mm256_set1_ps(offset[a]));
    }
    for (int k = 0; k < 2; ++k) {
      const float* d = k == 0 ? ud : vd;
      const __m256 s = _mm256_add_ps(
          _mm256_add_ps(_mm256_mul_ps(q[0], _mm256_set1_ps(d[0])), _mm256_mul_ps(q[1], _mm256_set1_ps(d[1]))),
          _mm256_mul_ps(q[2], _mm256_set1_ps(d[2])));
      _mm256_store_ps(b.uv[k] + l, s);
    }

    __m256 gi[3], gj[3], n[3];
    for (int a = 0; a < 3; ++a) {
      gi[a] = _mm256_load_ps(b.gi[a] + l);
      gj[a] = _mm256_load_ps(b.gj[a] + l);
    }
    GradientAvx2(gi[0], gi[1], gi[2]);
    GradientAvx2(gj[0], gj[1], gj[2]);
    for (int a = 0; a < 3; ++a) n[a] = _mm256_add_ps(_mm256_mul_ps(f, gj[a]), _mm256_mul_ps(g, gi[a]));
    const __m256 m = _mm256_sqrt_ps(SquaredLength(n[0], n[1], n[2]));
    const __m256 keep = _mm256_cmp_ps(m, _mm256_set1_ps(1e-5f), _CMP_GT_OQ);
    for (int a = 0; a < 3; ++a) {
      // Division by a zero length yields NaN, which the mask clears to 0.
      __m256 v = _mm256_and_ps(_mm256_div_ps(n[a], m), keep);
      if (!p.mesh.bReverse) v = _mm256_xor_ps(v, sign);
      _mm256_store_ps(b.normal[a] + l, v);
    }

    if (!p.mesh.withColor) continue;
    __m256 k[4], ci[4], cj[4];
    Components(b.ci + l, ci);
    Components(b.cj + l, cj);
    for (int c = 0; c < 4; ++c) k[c] = _mm256_add_ps(_mm256_mul_ps(f, cj[c]), _mm256_mul_ps(g, ci[c]));
    const __m256 white = _mm256_cmp_ps(k[3], zero, _CMP_LE_OQ);
    for (int c = 0; c < 3; ++c)
      _mm256_store_ps(b.color[c] + l, _mm256_blendv_ps(_mm256_div_ps(k[c], k[3]), one, white));
    _mm256_store_ps(b.color[3] + l, one);
  }
}

// Three components of lanes l to l + 7 as eight packed triples at out.
__attribute__((target("avx2"))) void StoreTriples(const float (&c)[3][MetaballVertexBatch::kCapacity], int l,
                                                  float* out) {
  const __m256 x = _mm256_load_ps(c[0] + l), y = _mm256_load_ps(c[1] + l), z = _mm256_load_ps(c[2] + l);
  // Within each half (lanes 0-3, 4-7): a = x0 y0 x1 y1, b = x2 y2 x3 y3, and the three
  // quarters x0 y0 z0 x1, y1 z1 x2 y2, z2 x3 y3 z3.
  const __m256 a = _mm256_unpacklo_ps(x, y), b = _mm256_unpackhi_ps(x, y);
  const __m256 q0 = _mm256_shuffle_ps(a, _mm256_shuffle_ps(z, a, _MM_SHUFFLE(2, 2, 0, 0)), _MM_SHUFFLE(2, 0, 1, 0));
  const __m256 q1 = _mm256_shuffle_ps(_mm256_shuffle_ps(a, z, _MM_SHUFFLE(1, 1, 3, 3)), b, _MM_SHUFFLE(1, 0, 2, 0));
  const __m256 q2 = _mm256_shuffle_ps(_mm256_shuffle_ps(z, b, _MM_SHUFFLE(2, 2, 2, 2)),
                                      _mm256_shuffle_ps(b, z, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(2, 0, 2, 0));
  // The quarters go out as low q0, q1, q2, then high q0, q1, q2: exactly 24 floats, with nothing
  // written past the eighth triple.
  _mm256_storeu_ps(out, _mm256_permute2f128_ps(q0, q1, 0x20));
  _mm256_storeu_ps(out + 8, _mm256_permute2f128_ps(q2, q0, 0x30));
  _mm256_storeu_ps(out + 16, _mm256_permute2f128_ps(q1, q2, 0x31));
}

// Returns the first lane not stored, the largest multiple of eight within count. Partial groups
// are left out because the destination arrays need only count elements. They also need no 32-byte
// alignment, hence the unaligned stores.
__attribute__((target("avx2"))) int StoreAvx2(const MetaballVertexBatch& b, Vector3* positions, Vector2* uvs,
                                              Vector3* normals, Color* colors) {
  int l = 0;
  for (; l + 8 <= b.count; l += 8) {
    StoreTriples(b.position, l, &positions[l].x);
    StoreTriples(b.normal, l, &normals[l].x);
    const __m256 u = _mm256_load_ps(b.uv[0] + l), v = _mm256_load_ps(b.uv[1] + l);
    const __m256 lo = _mm256_unpacklo_ps(u, v), hi = _mm256_unpackhi_ps(u, v);
    // lo holds pairs 0, 1, 4, 5 and hi holds 2, 3, 6, 7; joining low halves, then high halves,
    // restores lane order.
    _mm256_storeu_ps(&uvs[l].x, _mm256_permute2f128_ps(lo, hi, 0x20));
    _mm256_storeu_ps(&uvs[l + 4].x, _mm256_permute2f128_ps(lo, hi, 0x31));
    if (!colors) continue;
    // A 4 x 4 transpose within each half: records l to l + 3 in the low halves, l + 4 to l + 7 in the high.
    __m256 k[4];
    for (int c = 0; c < 4; ++c) k[c] = _mm256_load_ps(b.color[c] + l);
    const __m256 t0 = _mm256_unpacklo_ps(k[0], k[1]), t1 = _mm256_unpacklo_ps(k[2], k[3]);
    const __m256 t2 = _mm256_unpackhi_ps(k[0], k[1]), t3 = _mm256_unpackhi_ps(k[2], k[3]);
    const __m256 r0 = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 r1 = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 r2 = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 r3 = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(3, 2, 3, 2));
    float* out = &colors[l].r;
    // r0 holds records 0 and 4, r1 holds 1 and 5, and so on, so the low halves are written first
    // and the high halves start at float 16, record 4.
    _mm256_storeu_ps(out, _mm256_permute2f128_ps(r0, r1, 0x20));
    _mm256_storeu_ps(out + 8, _mm256_permute2f128_ps(r2, r3, 0x20));
    _mm256_storeu_ps(out + 16, _mm256_permute2f128_ps(r0, r1, 0x31));
    _mm256_storeu_ps(out + 24, _mm256_permute2f128_ps(r2, r3, 0x31));
  }
  return l;
}

#endif

void StoreLane(const MetaballVertexBatch& b, int l, Vector3* positions, Vector2* uvs, Vector3* normals, Color* colors) {
  positions[l] = Vector3(b.position[0][l], b.position[1][l], b.position[2][l]);
  uvs[l] = Vector2(b.uv[0][l], b.uv[1][l]);
  normals[l] = Vector3(b.normal[0][l], b.normal[1][l], b.normal[2][l]);
  if (colors) colors[l] = Color(b.color[0][l], b.color[1][l], b.color[2][l], b.color[3][l]);
}

}  // namespace

void MetaballVertexBatch::Store(Vector3* positions, Vector2* uvs, Vector3* normals, Color* colors, bool vector) const {
  int l = 0;
#if defined(SG_VERTEX_AVX2)
  if (vector && MetaballCpu::VectorKernels()) l = StoreAvx2(*this, positions, uvs, normals, colors);
#endif
  (void)vector;
  // Finishes what the vector path left: with count 13 it wrote lanes 0 to 7 and this writes 8 to
  // 12. Without that path l is still 0 and every lane is written here.
  for (; l < count; ++l) StoreLane(*this, l, positions, uvs, normals, colors);
}

void MetaballVertexBatch::Compute(const Params& params, bool vector) {
#if defined(SG_VERTEX_AVX2)
  if (vector && MetaballCpu::VectorKernels()) {
    ComputeAvx2(*this, params);
    return;
  }
#endif
  (void)vector;
  for (int l = 0; l < count; ++l) ComputeLane(*this, params, l);
}

}  // namespace sg
