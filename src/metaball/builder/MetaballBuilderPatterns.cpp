// Cube model, the 15 primitive patterns and the 256-case table derived from them by matching
// every case against the primitives under the 24 rotations of the cube (and the inverse of each).
// Built once at start-up: 256 cases x at most 24 frames x 8 corner tests.
#include "metaball/builder/MetaballBuilder.h"

#include "engine/core/Assert.h"

namespace sg {

using MB = MetaballBuilder;

// ---------------------------------------------------------------------------------------------
// MB3DCubeVector

MB::MB3DCubeVector::MB3DCubeVector(std::int8_t x_, std::int8_t y_, std::int8_t z_) : e{x_, y_, z_} {
  axisIdx = -1;
  CalcAxis();
}

void MB::MB3DCubeVector::CalcAxis() {
  for (int i = 0; i < 3; ++i) {
    if (e[static_cast<size_t>(i)] == 0) continue;
    if (axisIdx != -1) {
      axisIdx = -1;
      return;
    }
    axisIdx = static_cast<std::int8_t>(i);
  }
}

void MB::MB3DCubeVector::SetAxisVector(std::int8_t axisIdx_, std::int8_t value) {
  e = {0, 0, 0};
  if (value != 0) {
    e[static_cast<size_t>(axisIdx_)] = value;
    axisIdx = axisIdx_;
  } else {
    axisIdx = -1;
  }
}

MB::MB3DCubeVector operator+(const MB::MB3DCubeVector& a, const MB::MB3DCubeVector& b) {
  return MB::MB3DCubeVector(static_cast<std::int8_t>(a.e[0] + b.e[0]), static_cast<std::int8_t>(a.e[1] + b.e[1]),
                            static_cast<std::int8_t>(a.e[2] + b.e[2]));
}

MB::MB3DCubeVector operator*(const MB::MB3DCubeVector& a, std::int8_t k) {
  return MB::MB3DCubeVector(static_cast<std::int8_t>(a.e[0] * k), static_cast<std::int8_t>(a.e[1] * k),
                            static_cast<std::int8_t>(a.e[2] * k));
}

// ---------------------------------------------------------------------------------------------
// MB3DCubeInOut

MB::MB3DCubeInOut::MB3DCubeInOut(std::int8_t patternIdx) {
  const auto bits = static_cast<std::uint8_t>(patternIdx);
  std::int8_t a[8];
  for (int n = 0; n < 8; ++n) a[n] = static_cast<std::int8_t>((bits >> n) & 1);
  Init(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
}

std::int8_t MB::MB3DCubeInOut::At(const MB3DCubeVector& point) const {
  SG_ASSERT(point.x() >= 0 && point.x() <= 1 && point.y() >= 0 && point.y() <= 1 && point.z() >= 0 && point.z() <= 1,
            "cube corner out of range");
  return bFill[point.z()][point.y()][point.x()];
}

// ---------------------------------------------------------------------------------------------
// The primitive table. Each list faces from the primitive's inside corners to its outside
// corners: (b - a) x (c - a) with the points at the segment midpoints.

namespace {

constexpr int kEmptyList[1] = {0};  // storage for primitive 0's list of length 0
constexpr int kP1[] = {0, 4, 8};
constexpr int kP2[] = {1, 10, 0, 8, 0, 10};
constexpr int kP3[] = {0, 4, 8, 3, 5, 10};
constexpr int kP3Alter[] = {0, 3, 8, 5, 8, 3, 0, 4, 3, 10, 3, 4};
constexpr int kP4[] = {0, 4, 8, 3, 11, 7};
constexpr int kP5[] = {10, 4, 0, 10, 0, 9, 10, 9, 11};
constexpr int kP6[] = {1, 10, 0, 8, 0, 10, 3, 11, 7};
constexpr int kP6Alter[] = {3, 10, 7, 10, 8, 7, 8, 0, 7, 0, 1, 7, 1, 11, 7};
constexpr int kP7[] = {10, 4, 1, 2, 8, 5, 3, 11, 7};
// Primitive 7 matched inverted (five inside corners) must cut its ambiguous faces the same way
// as every other case, or neighbouring cubes leave cracks: one band joining the three outside
// corner cuts instead of three separate corner triangles.
constexpr int kP7Alter[] = {8, 7, 2, 4, 7, 8, 11, 7, 4, 1, 11, 4, 3, 10, 5};
constexpr int kP8[] = {10, 8, 11, 9, 11, 8};
constexpr int kP9[] = {2, 7, 8, 8, 7, 4, 4, 7, 11, 4, 11, 1};
constexpr int kP10[] = {2, 0, 5, 4, 5, 0, 3, 1, 7, 6, 7, 1};
constexpr int kP11[] = {8, 9, 4, 4, 9, 3, 7, 3, 9, 1, 4, 3};
constexpr int kP12[] = {2, 8, 5, 10, 4, 0, 10, 0, 9, 10, 9, 11};
constexpr int kP13[] = {0, 4, 8, 3, 5, 10, 2, 7, 9, 11, 1, 6};
constexpr int kP14[] = {2, 4, 0, 2, 11, 4, 7, 11, 2, 10, 4, 11};

using Prim = MB::MB3DCubePrimitivePattern;
using InOut = MB::MB3DCubeInOut;

}  // namespace

constinit bool MB::__bCubePatternsInitialized = false;
constinit std::array<MB::MB3DCubePattern, 256> MB::__cubePatterns{};

// Corner flags are listed corner 0 first.
constinit const std::array<MB::MB3DCubePrimitivePattern, MB::MB3D_PATTERN_COUNT> MB::__primitivePatterns = {{
    {InOut(0, 0, 0, 0, 0, 0, 0, 0), std::span<const int>(kEmptyList, std::size_t{0}), {}},
    {InOut(1, 0, 0, 0, 0, 0, 0, 0), kP1, {}},
    {InOut(1, 0, 1, 0, 0, 0, 0, 0), kP2, {}},
    {InOut(1, 0, 0, 0, 0, 0, 1, 0), kP3, kP3Alter},
    {InOut(1, 0, 0, 0, 0, 0, 0, 1), kP4, {}},
    {InOut(0, 1, 1, 1, 0, 0, 0, 0), kP5, {}},
    {InOut(1, 0, 1, 0, 0, 0, 0, 1), kP6, kP6Alter},
    {InOut(0, 0, 1, 0, 1, 0, 0, 1), kP7, kP7Alter},
    {InOut(1, 1, 1, 1, 0, 0, 0, 0), kP8, {}},
    {InOut(1, 1, 0, 1, 0, 1, 0, 0), kP9, {}},
    {InOut(1, 0, 0, 1, 1, 0, 0, 1), kP10, {}},
    {InOut(1, 1, 0, 1, 0, 0, 0, 1), kP11, {}},
    {InOut(0, 1, 1, 1, 1, 0, 0, 0), kP12, {}},
    {InOut(1, 0, 0, 1, 0, 1, 1, 0), kP13, {}},
    {InOut(0, 1, 1, 1, 0, 1, 0, 0), kP14, {}},
}};

// ---------------------------------------------------------------------------------------------
// Matching

void MB::MB3DPatternMatchingInfo::Match(const MB3DCubeInOut& src) {
  PrimaryPatternIndex = -1;
  bFlipInOut = src.inCount > 4;
  const int n = bFlipInOut ? 8 - src.inCount : src.inCount;
  for (int i = 0; i < MB3D_PATTERN_COUNT; ++i) {
    const MB3DCubeInOut& prim = __primitivePatterns[static_cast<size_t>(i)].InOut;
    if (prim.inCount != n) continue;
    // The 24 frames: origin corner (ox outermost), then the three cyclic axis orders; odd
    // origins step the order backwards so that every frame is a proper rotation.
    for (std::int8_t ox = 0; ox <= 1; ++ox) {
      for (std::int8_t oy = 0; oy <= 1; ++oy) {
        for (std::int8_t oz = 0; oz <= 1; ++oz) {
          Origin.x(ox);
          Origin.y(oy);
          Origin.z(oz);
          const std::int8_t sign[3] = {static_cast<std::int8_t>(ox == 0 ? 1 : -1),
                                       static_cast<std::int8_t>(oy == 0 ? 1 : -1),
                                       static_cast<std::int8_t>(oz == 0 ? 1 : -1)};
          const int step = (ox + oy + oz) % 2 == 0 ? 1 : 2;
          for (int a = 0; a < 3; ++a) {
            for (int k = 0; k < 3; ++k) {
              const int axis = (a + k * step) % 3;
              MB3DCubeVector v;
              v.SetAxisVector(static_cast<std::int8_t>(axis), sign[axis]);
              Axis[static_cast<size_t>(k)] = v;
            }
            bool matches = true;
            for (std::int8_t pz = 0; pz <= 1 && matches; ++pz) {
              for (std::int8_t py = 0; py <= 1 && matches; ++py) {
                for (std::int8_t px = 0; px <= 1 && matches; ++px) {
                  const std::int8_t caseFlag = src.At(SampleVertex(MB3DCubeVector(px, py, pz)));
                  const std::int8_t primFlag = prim.bFill[pz][py][px];
                  matches = bFlipInOut ? caseFlag != primFlag : caseFlag == primFlag;
                }
              }
            }
            if (matches) {
              PrimaryPatternIndex = i;
              return;
            }
          }
        }
      }
    }
  }
}

std::span<const int> MB::MB3DPatternMatchingInfo::GetTargetPrimitiveIndexBuffer() const {
  SG_ASSERT(PrimaryPatternIndex >= 0 && PrimaryPatternIndex < MB3D_PATTERN_COUNT, "case without a primitive");
  if (PrimaryPatternIndex < 0 || PrimaryPatternIndex >= MB3D_PATTERN_COUNT) return {};
  const MB3DCubePrimitivePattern& prim = __primitivePatterns[static_cast<size_t>(PrimaryPatternIndex)];
  if (bFlipInOut && !prim.IndexBufAlter.empty()) return prim.IndexBufAlter;
  return prim.IndexBuf;
}

MB::MB3DCubeVector MB::MB3DPatternMatchingInfo::SampleVertex(const MB3DCubeVector& primaryPos) const {
  return Origin + Axis[0] * primaryPos.x() + Axis[1] * primaryPos.y() + Axis[2] * primaryPos.z();
}

void MB::MB3DPatternMatchingInfo::SampleSegment(std::int8_t primarySegmentID, std::int8_t& out_axis,
                                                std::int8_t& out_a_1, std::int8_t& out_a_2) const {
  const auto s = primarySegmentID;
  const auto a = static_cast<std::int8_t>(s / 4);
  out_axis = Axis[static_cast<size_t>(a)].axisIdx;
  const MB3DCubeVector q = Origin + Axis[static_cast<size_t>((a + 1) % 3)] * static_cast<std::int8_t>(s % 2) +
                           Axis[static_cast<size_t>((a + 2) % 3)] * static_cast<std::int8_t>(s / 2 - 2 * a);
  out_a_1 = q.e[static_cast<size_t>((out_axis + 1) % 3)];
  out_a_2 = q.e[static_cast<size_t>((out_axis + 2) % 3)];
}

// ---------------------------------------------------------------------------------------------
// The case table

void MB::MB3DCubePattern::Init(int patternIdx) {
  PatternIdx = patternIdx;
  MatchingInfo.Match(MB3DCubeInOut(static_cast<std::int8_t>(patternIdx)));
  const std::span<const int> list = MatchingInfo.GetTargetPrimitiveIndexBuffer();
  const size_t count = list.size();
  for (size_t i = 0; i < count; ++i) {
    std::int8_t axis = 0, a1 = 0, a2 = 0;
    MatchingInfo.SampleSegment(static_cast<std::int8_t>(list[i]), axis, a1, a2);
    const int k = 4 * axis + a1 + 2 * a2;
    IndexBuf[MatchingInfo.bFlipInOut ? count - 1 - i : i] = k;
  }
}

void MB::__InitCubePatterns() {
  for (int c = 0; c < 256; ++c) {
    MB3DCubePattern pattern;
    pattern.Init(c);
    __cubePatterns[static_cast<size_t>(c)] = pattern;
  }
  __bCubePatternsInitialized = true;
}

namespace {

// The case table is built during start-up, before main; a build that runs even earlier (from
// another file's static initialiser) finds the flag unset and builds it itself. Both tables
// are constant-initialised, so no later initialiser can overwrite a table already built.
[[maybe_unused]] const bool kCubePatternsBuiltAtStartup = [] {
  if (!MB::__bCubePatternsInitialized) MB::__InitCubePatterns();
  return true;
}();

}  // namespace

}  // namespace sg
