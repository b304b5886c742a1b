// The cube model, the primitive table and the 256 cube cases derived from it.
#include "metaball/builder/MetaballBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <array>
#include <map>
#include <set>
#include <tuple>
#include <vector>

namespace sg {
namespace {

using MB = MetaballBuilder;
using V = MB::MB3DCubeVector;

// Checks the static tables of MetaballBuilder against geometry worked out here from segment and
// corner numbers, so an error in the tables cannot hide behind the code that built them. The tests
// go from small to large: cube vector and fill types, then the primitive lists, then the 256
// derived cases. CaseList supplies a case's triangles, SegmentCorners turns their segment numbers
// into corners, and the midpoint, facing and grid edge helpers build on that. The last test joins
// cubes face to face to show that neighbouring cases mesh without gaps.
std::vector<int> ToVector(std::span<const int> s) { return {s.begin(), s.end()}; }

// The length comes from the primitive list the case was matched to, not from IndexBuf itself: the
// unused tail of IndexBuf holds zeros, and 0 is also a valid segment number.
std::vector<int> CaseList(int c) {
  const MB::MB3DCubePattern& p = MB::__cubePatterns[static_cast<size_t>(c)];
  const size_t count = p.MatchingInfo.GetTargetPrimitiveIndexBuffer().size();
  return {p.IndexBuf.begin(), p.IndexBuf.begin() + static_cast<std::ptrdiff_t>(count)};
}

// Corner (x, y, z) of corner number n.
std::array<int, 3> Corner(int n) { return {n & 1, (n >> 1) & 1, (n >> 2) & 1}; }

// The two corners a segment joins (start, end) and its axis.
struct Segment {
  int axis;
  int from;
  int to;
};
// For s from 0 to 11, s / 4 is the axis and the two low bits place the segment on the next two
// axes, taken cyclically. Segment 6 has axis 1, low bit 0 for z and high bit 1 for x, so it runs
// from corner 1 to corner 3.
Segment SegmentCorners(int s) {
  const int a = s / 4;
  int p[3] = {0, 0, 0};
  p[(a + 1) % 3] = s % 2;
  p[(a + 2) % 3] = (s / 2) % 2;
  const int from = p[0] + 2 * p[1] + 4 * p[2];
  // The start has coordinate 0 along the axis, so adding that axis's bit gives the far end without
  // a carry.
  return {a, from, from + (1 << a)};
}

// Segment 6 starts at corner 1, (1, 0, 0), and runs along y, which gives (1, 0.5, 0).
std::array<float, 3> Midpoint(int s) {
  const Segment g = SegmentCorners(s);
  const std::array<int, 3> c = Corner(g.from);
  std::array<float, 3> m = {static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2])};
  m[static_cast<size_t>(g.axis)] += 0.5f;
  return m;
}

bool Inside(unsigned caseBits, int corner) { return (caseBits >> corner) & 1; }

// Every triangle faces from inside to outside: its normal (b - a) x (c - a), with the points
// at the segment midpoints, has a positive sum of components along its three segments, each
// taken from the segment's inside corner to its outside corner. (Single components may be 0
// or negative on fans and saddles; the watertightness test below fixes the rest.)
void ExpectFacesOutwards(const std::vector<int>& list, unsigned caseBits) {
  // An empty list passes and skips the loop. A length that is not a multiple of 3 leaves the
  // helper here, before the loop could read past the end.
  ASSERT_EQ(list.size() % 3, 0u);
  for (size_t t = 0; t < list.size(); t += 3) {
    const auto a = Midpoint(list[t]), b = Midpoint(list[t + 1]), c = Midpoint(list[t + 2]);
    const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const float v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    const float n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    float sum = 0;
    for (int k = 0; k < 3; ++k) {
      const Segment g = SegmentCorners(list[t + static_cast<size_t>(k)]);
      // The sign rests on the start corner alone and takes the other end to be in the opposite
      // state. For case 1 the list 0, 4, 8 has normal (0.25, 0.25, 0.25) and sum 0.75; for case
      // 254 both the order and the signs turn round, so the sum is 0.75 again.
      const float outward = Inside(caseBits, g.from) ? 1.0f : -1.0f;
      sum += n[g.axis] * outward;
    }
    EXPECT_GT(sum, 0.0f) << "triangle " << t / 3;
  }
}

// Packs the fill flags back into a case number, with x as bit 0, y as bit 1 and z as bit 2 of the
// corner number, the same order that Corner uses.
unsigned PrimitiveBits(const MB::MB3DCubeInOut& io) {
  unsigned bits = 0;
  for (int n = 0; n < 8; ++n)
    if (io.bFill[n / 4][(n / 2) % 2][n % 2]) bits |= 1u << n;
  return bits;
}

TEST(MetaballCubeModel, VectorAxis) {
  struct Case {
    std::int8_t x, y, z, axis;
  };
  // The axis is the index of the single non-zero component, whatever its sign or size; a zero
  // vector or one with several non-zero components has -1.
  const Case cases[] = {{0, -1, 0, 1}, {1, 1, 0, -1}, {0, 0, 0, -1}, {0, 0, 2, 2}, {-1, 0, 0, 0}, {1, 0, 1, -1}};
  for (const Case& c : cases) {
    const V v(c.x, c.y, c.z);
    EXPECT_EQ(v.axisIdx, c.axis) << int(c.x) << "," << int(c.y) << "," << int(c.z);
  }
  EXPECT_EQ(V().axisIdx, -1);

  V v(1, 0, 0);
  // A zero length must clear the old x component and also drop the axis, since a zero vector has
  // no direction.
  v.SetAxisVector(2, 0);
  EXPECT_EQ(v.e, (std::array<std::int8_t, 3>{0, 0, 0}));
  EXPECT_EQ(v.axisIdx, -1);
  v.SetAxisVector(1, -1);
  EXPECT_EQ(v.e, (std::array<std::int8_t, 3>{0, -1, 0}));
  EXPECT_EQ(v.axisIdx, 1);
  v.z(1);  // writing a component keeps the axis
  EXPECT_EQ(v.axisIdx, 1);

  // Unlike the component setter, the operators give a result whose axis fits its new components: a
  // sum across two axes has none, while scaling (0, 0, 1) by 2 keeps axis 2.
  const V sum = V(1, 0, 0) + V(0, 1, 0) * -1;
  EXPECT_EQ(sum.e, (std::array<std::int8_t, 3>{1, -1, 0}));
  EXPECT_EQ(sum.axisIdx, -1);
  EXPECT_EQ((V(0, 0, 1) * 2).axisIdx, 2);
}

TEST(MetaballCubeModel, InOutFromCaseNumber) {
  // 129 is 128 + 1, so corners 7 and 0 are inside. As a signed byte it becomes negative, so the
  // constructor has to go by the bits and not by the value.
  const MB::MB3DCubeInOut c129(static_cast<std::int8_t>(129));
  EXPECT_EQ(c129.inCount, 2);
  EXPECT_EQ(c129.At(V(0, 0, 0)), 1);
  EXPECT_EQ(c129.At(V(1, 1, 1)), 1);
  EXPECT_EQ(c129.At(V(1, 0, 0)), 0);
  const MB::MB3DCubeInOut all(static_cast<std::int8_t>(-1));
  EXPECT_EQ(all.inCount, 8);
  for (int n = 0; n < 8; ++n) {
    const auto c = Corner(n);
    EXPECT_EQ(all.At(V(static_cast<std::int8_t>(c[0]), static_cast<std::int8_t>(c[1]), static_cast<std::int8_t>(c[2]))),
              1);
  }
  // Corner n of the flags constructor is stored at [n / 4][(n / 2) % 2][n % 2].
  const MB::MB3DCubeInOut one(0, 0, 0, 0, 0, 0, 1, 0);
  EXPECT_EQ(one.bFill[1][1][0], 1);
  EXPECT_EQ(one.inCount, 1);
  // A round trip through a pattern with mixed corners would show swapped axes, which a full cube
  // cannot.
  EXPECT_EQ(PrimitiveBits(MB::MB3DCubeInOut(static_cast<std::int8_t>(0x5a))), 0x5au);
}

TEST(MetaballPrimitives, CountsAndLists) {
  const auto& prims = MB::__primitivePatterns;
  EXPECT_EQ(prims[0].IndexCount(), 0);
  EXPECT_NE(prims[0].IndexBuf.data(), nullptr);  // an empty list, not none
  EXPECT_EQ(prims[6].IndexCount(), 9);
  EXPECT_EQ(prims[6].IndexCountAlter(), 15);
  EXPECT_EQ(prims[1].IndexCountAlter(), 0);
  EXPECT_EQ(prims[7].IndexCountAlter(), 15);
  int triangles = 0;
  for (const auto& p : prims) triangles += p.IndexCount() / 3;
  EXPECT_EQ(triangles, 42);
  EXPECT_EQ(prims[3].IndexCountAlter() / 3, 4);
  EXPECT_EQ(prims[6].IndexCountAlter() / 3, 5);
  EXPECT_EQ(ToVector(prims[7].IndexBufAlter), (std::vector<int>{8, 7, 2, 4, 7, 8, 11, 7, 4, 1, 11, 4, 3, 10, 5}));
  // With the counts above, this pins the alternative lists to primitives 3, 6 and 7.
  const int withAlter = static_cast<int>(
      std::count_if(prims.begin(), prims.end(), [](const auto& p) { return !p.IndexBufAlter.empty(); }));
  EXPECT_EQ(withAlter, 3);
  // No primitive has more than four corners inside; fuller cubes are reached by inverting a match.
  const int inCounts[15] = {0, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4};
  for (int i = 0; i < 15; ++i) EXPECT_EQ(prims[static_cast<size_t>(i)].InOut.inCount, inCounts[i]) << i;
}

TEST(MetaballPrimitives, ListsFaceFromInsideToOutside) {
  for (int i = 0; i < MB::MB3D_PATTERN_COUNT; ++i) {
    SCOPED_TRACE(::testing::Message() << "primitive " << i);
    const auto& p = MB::__primitivePatterns[static_cast<size_t>(i)];
    const unsigned bits = PrimitiveBits(p.InOut);
    ExpectFacesOutwards(ToVector(p.IndexBuf), bits);
    // The alternative list is held to the same inside corners as the main one. Where a primitive
    // has none, the empty list passes.
    ExpectFacesOutwards(ToVector(p.IndexBufAlter), bits);
  }
  // Primitive 1 at its midpoints: (b - a) x (c - a) = (0.25, 0.25, 0.25).
  const auto a = Midpoint(0), b = Midpoint(4), c = Midpoint(8);
  EXPECT_EQ(a, (std::array<float, 3>{0.5f, 0, 0}));
  EXPECT_EQ(b, (std::array<float, 3>{0, 0.5f, 0}));
  EXPECT_EQ(c, (std::array<float, 3>{0, 0, 0.5f}));
}

TEST(MetaballCaseTable, Properties) {
  ASSERT_TRUE(MB::__bCubePatternsInitialized);
  std::map<int, int> perPrimitive, perTriangleCount;
  int inverted = 0, alter = 0, triangles = 0;
  size_t longest = 0;
  for (int c = 0; c < 256; ++c) {
    const MB::MB3DCubePattern& p = MB::__cubePatterns[static_cast<size_t>(c)];
    EXPECT_EQ(p.PatternIdx, c);
    // Has to stop the test on failure, because the index is used to subscript the primitive table
    // just below.
    ASSERT_GE(p.MatchingInfo.PrimaryPatternIndex, 0) << c;
    ++perPrimitive[p.MatchingInfo.PrimaryPatternIndex];
    const auto& prim = MB::__primitivePatterns[static_cast<size_t>(p.MatchingInfo.PrimaryPatternIndex)];
    if (p.MatchingInfo.bFlipInOut) ++inverted;
    // Which list a case took is told by comparing buffer addresses, not contents. The emptiness
    // check keeps primitives without an alternative out of the count.
    if (p.MatchingInfo.GetTargetPrimitiveIndexBuffer().data() == prim.IndexBufAlter.data() &&
        !prim.IndexBufAlter.empty())
      ++alter;
    // More than four corners inside means inverted, which gives 56 + 28 + 8 + 1 = 93 cases for
    // five to eight corners.
    EXPECT_EQ(p.MatchingInfo.bFlipInOut, std::popcount(static_cast<unsigned>(c)) > 4) << c;
    const size_t count = CaseList(c).size();
    ++perTriangleCount[static_cast<int>(count / 3)];
    triangles += static_cast<int>(count / 3);
    longest = std::max(longest, count);
    for (size_t l = count; l < 15; ++l) EXPECT_EQ(p.IndexBuf[l], 0);
  }
  EXPECT_EQ(perPrimitive, (std::map<int, int>{{0, 2},
                                              {1, 16},
                                              {2, 24},
                                              {3, 24},
                                              {4, 8},
                                              {5, 48},
                                              {6, 48},
                                              {7, 16},
                                              {8, 6},
                                              {9, 8},
                                              {10, 6},
                                              {11, 12},
                                              {12, 24},
                                              {13, 2},
                                              {14, 12}}));
  EXPECT_EQ(inverted, 93);
  EXPECT_EQ(alter, 44);  // 12 of primitive 3, 24 of primitive 6, 8 of primitive 7
  // Weighted by triangle count this is 16 + 100 + 240 + 304 + 160 = 820, the total checked next.
  EXPECT_EQ(perTriangleCount, (std::map<int, int>{{0, 2}, {1, 16}, {2, 50}, {3, 80}, {4, 76}, {5, 32}}));
  EXPECT_EQ(triangles, 820);
  EXPECT_EQ(longest, 15u);
}

// Places a primitive in the cube: the corner its origin lands on and the directions its three axes
// take. The frames listed below are all right-handed, so they turn a primitive without mirroring
// it and keep its triangle winding.
struct Frame {
  std::array<std::int8_t, 3> origin, a0, a1, a2;
};
// The frames of the search order that the listed cases match.
const std::map<int, Frame> kFrames = {
    {0, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},   {2, {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}}},
    {3, {{0, 0, 1}, {1, 0, 0}, {0, 0, -1}, {0, 1, 0}}},  {5, {{0, 0, 1}, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}}},
    {12, {{1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}}, {18, {{1, 1, 0}, {-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}},
};

// One expected match: the primitive, whether it was inverted, the key into kFrames, and the exact
// segment list, order included.
struct ListedCase {
  int caseNumber;
  int primitive;
  bool flipped;
  int frame;
  std::vector<int> list;
};

// Gives googletest a short text for the parameter in its messages in place of a dump of the
// struct's bytes.
void PrintTo(const ListedCase& c, std::ostream* os) { *os << "case " << c.caseNumber; }

class MetaballListedCase : public ::testing::TestWithParam<ListedCase> {};

TEST_P(MetaballListedCase, MatchesAndList) {
  const ListedCase& lc = GetParam();
  const MB::MB3DPatternMatchingInfo& m = MB::__cubePatterns[static_cast<size_t>(lc.caseNumber)].MatchingInfo;
  EXPECT_EQ(m.PrimaryPatternIndex, lc.primitive);
  EXPECT_EQ(m.bFlipInOut, lc.flipped);
  const Frame& f = kFrames.at(lc.frame);
  EXPECT_EQ(m.Origin.e, f.origin);
  EXPECT_EQ(m.Axis[0].e, f.a0);
  EXPECT_EQ(m.Axis[1].e, f.a1);
  EXPECT_EQ(m.Axis[2].e, f.a2);
  // The comparisons above look at components alone, so a lost axis index would slip past them.
  for (const V& axis : m.Axis) EXPECT_NE(axis.axisIdx, -1);
  EXPECT_EQ(CaseList(lc.caseNumber), lc.list);
}

// The inverted cases 254, 126 and 231 carry the lists of 1, 129 and 24 read backwards, which turns
// the triangles round. The generated test names come from the case number, so each number may be
// listed once.
INSTANTIATE_TEST_SUITE_P(
    Cases, MetaballListedCase,
    ::testing::Values(
        ListedCase{0, 0, false, 0, {}}, ListedCase{255, 0, true, 0, {}}, ListedCase{1, 1, false, 0, {0, 4, 8}},
        ListedCase{2, 1, false, 12, {0, 9, 6}}, ListedCase{3, 2, false, 2, {9, 6, 8, 4, 8, 6}},
        ListedCase{7, 5, false, 18, {9, 6, 1, 9, 1, 10, 9, 10, 8}}, ListedCase{24, 4, false, 3, {2, 8, 5, 1, 6, 11}},
        ListedCase{129, 4, false, 0, {0, 4, 8, 3, 11, 7}}, ListedCase{254, 1, true, 0, {8, 4, 0}},
        ListedCase{126, 4, true, 0, {7, 11, 3, 8, 4, 0}}, ListedCase{231, 4, true, 3, {11, 6, 1, 5, 8, 2}},
        ListedCase{60, 10, false, 5, {9, 8, 7, 5, 7, 8, 11, 10, 6, 4, 6, 10}}),
    [](const ::testing::TestParamInfo<ListedCase>& p) { return "Case" + std::to_string(p.param.caseNumber); });

// The complement of a four-corner case also has four corners, so the corner count alone cannot
// decide; such a case has to settle on the match that is not inverted.
TEST(MetaballCaseTable, FourInsideCornersAreNeverInverted) {
  for (int c = 0; c < 256; ++c) {
    if (std::popcount(static_cast<unsigned>(c)) != 4) continue;
    EXPECT_FALSE(MB::__cubePatterns[static_cast<size_t>(c)].MatchingInfo.bFlipInOut) << c;
  }
}

// Uses the frame of case 2. Primitive segment 4 maps to axis 2 with offsets 1 and 0, which is
// segment 4 * 2 + 1 + 2 * 0 = 9, the second entry of that case's list.
TEST(MetaballCaseTable, SampleSegment) {
  MB::MB3DPatternMatchingInfo m;
  m.Origin = V(1, 0, 0);
  m.Axis = {V(-1, 0, 0), V(0, 0, 1), V(0, 1, 0)};
  struct Case {
    std::int8_t primitiveSegment, axis, a1, a2;
  };
  // Segment 0 runs from x = 1 down to x = 0 in this frame, yet its offsets stay 0: a segment is
  // named by its lower end, whichever way the frame's axis points.
  const Case cases[] = {{0, 0, 0, 0}, {4, 2, 1, 0}};
  for (const Case& c : cases) {
    // Start values that no expected result uses, so an output left unwritten fails the test.
    std::int8_t axis = -9, a1 = -9, a2 = -9;
    m.SampleSegment(c.primitiveSegment, axis, a1, a2);
    EXPECT_EQ(axis, c.axis);
    EXPECT_EQ(a1, c.a1);
    EXPECT_EQ(a2, c.a2);
  }
  // Origin plus one step along each of the first two axes: (1, 0, 0) + (-1, 0, 0) + (0, 0, 1).
  EXPECT_EQ(m.SampleVertex(V(1, 1, 0)).e, (std::array<std::int8_t, 3>{0, 0, 1}));
}

// Every named segment joins an inside and an outside corner, and every triangle faces out.
TEST(MetaballCaseTable, SegmentsCrossTheSurfaceAndFaceOut) {
  for (int c = 0; c < 256; ++c) {
    SCOPED_TRACE(::testing::Message() << "case " << c);
    const std::vector<int> list = CaseList(c);
    for (int s : list) {
      const Segment g = SegmentCorners(s);
      // Also backs the facing check below, which reads the start corner and takes the other end to
      // differ.
      EXPECT_NE(Inside(static_cast<unsigned>(c), g.from), Inside(static_cast<unsigned>(c), g.to)) << "segment " << s;
    }
    ExpectFacesOutwards(list, static_cast<unsigned>(c));
  }
}

// A grid edge: axis and start sample, for cubes placed at integer offsets.
using GridEdge = std::tuple<int, int, int, int>;
using DirectedEdge = std::pair<GridEdge, GridEdge>;

// Gives a segment shared by several cubes one identity: segment 2 of the cube at (0, 0, 0) and
// segment 0 of the cube at (0, 0, 1) both become axis 0 from (0, 0, 1).
GridEdge ToGridEdge(int segment, const std::array<int, 3>& cube) {
  const Segment g = SegmentCorners(segment);
  const auto c = Corner(g.from);
  return {g.axis, cube[0] + c[0], cube[1] + c[1], cube[2] + c[2]};
}

// Directed mesh edges of a case placed at cube, with pairs inside the cube cancelled.
std::multiset<DirectedEdge> OpenEdges(int caseNumber, const std::array<int, 3>& cube) {
  std::multiset<DirectedEdge> edges;
  const std::vector<int> list = CaseList(caseNumber);
  for (size_t t = 0; t < list.size(); t += 3) {
    for (int k = 0; k < 3; ++k) {
      const GridEdge a = ToGridEdge(list[t + static_cast<size_t>(k)], cube);
      const GridEdge b = ToGridEdge(list[t + static_cast<size_t>((k + 1) % 3)], cube);
      // Two triangles wound alike run along their common edge in opposite directions. In case 3, 9
      // 6 8 and 4 8 6 share 6 to 8 and 8 to 6, which cancel and leave four open edges.
      const auto reverse = edges.find({b, a});
      if (reverse != edges.end()) {
        // Erasing by iterator removes one entry, so a repeated edge stays in the set and still
        // shows up as open.
        edges.erase(reverse);
      } else {
        edges.insert({a, b});
      }
    }
  }
  return edges;
}

// Whether a grid edge lies in the plane coordinate[axis] == value.
bool InPlane(const GridEdge& e, int axis, int value) {
  const int start[3] = {std::get<1>(e), std::get<2>(e), std::get<3>(e)};
  // An edge running along the axis meets the plane in a single sample, so it does not lie in it
  // even when it starts there.
  return std::get<0>(e) != axis && start[axis] == value;
}

// Neighbouring cubes must agree on their shared face: every open edge of one cube on the
// face is an open edge of the other in the opposite direction, and no open edge lies
// anywhere but on the cube's faces. Over all case pairs this makes every mesh closed and
// consistently oriented.
TEST(MetaballCaseTable, WatertightAcrossFaces) {
  for (int c = 0; c < 256; ++c) {
    for (const DirectedEdge& e : OpenEdges(c, {0, 0, 0})) {
      bool onFace = false;
      // Both ends must lie on the same face. Segments 8 and 6 are each on the cube's surface but
      // share no face, so a line between them cuts through the inside.
      for (int axis = 0; axis < 3; ++axis)
        for (int value = 0; value <= 1; ++value)
          onFace = onFace || (InPlane(e.first, axis, value) && InPlane(e.second, axis, value));
      EXPECT_TRUE(onFace) << "case " << c << " has an open edge inside the cube";
    }
  }
  // Counted over 3 * 256 * 16 = 12288 pairs and checked once, so a broken table gives one failure
  // instead of thousands.
  int mismatches = 0;
  for (int axis = 0; axis < 3; ++axis) {
    std::array<int, 3> offset = {0, 0, 0};
    offset[static_cast<size_t>(axis)] = 1;
    for (int lower = 0; lower < 256; ++lower) {
      const auto lowerEdges = OpenEdges(lower, {0, 0, 0});
      // The shared face fixes four corners of the upper cube; the 16 values run through every
      // filling of the other four.
      for (int far = 0; far < 16; ++far) {
        // The upper cube's corners at 0 along axis are the lower cube's corners at 1.
        unsigned upper = 0;
        int farBit = 0;
        for (int n = 0; n < 8; ++n) {
          const auto cn = Corner(n);
          if (cn[static_cast<size_t>(axis)] == 0) {
            // Corner n has a 0 bit for this axis, so adding the bit names the same grid point as
            // seen from the lower cube. With axis 0, lower case 2 and far 1, upper becomes 1 + 2 =
            // 3.
            if (Inside(static_cast<unsigned>(lower), n + (1 << axis))) upper |= 1u << n;
          } else if ((far >> farBit++) & 1) {
            upper |= 1u << n;
          }
        }
        std::multiset<DirectedEdge> a, b;
        for (const DirectedEdge& e : lowerEdges)
          if (InPlane(e.first, axis, 1) && InPlane(e.second, axis, 1)) a.insert(e);
        // The offset puts both cubes in one coordinate system, and swapping the ends turns the
        // test for opposite directions into plain set equality, repeats included.
        for (const DirectedEdge& e : OpenEdges(static_cast<int>(upper), offset))
          if (InPlane(e.first, axis, 1) && InPlane(e.second, axis, 1)) b.insert({e.second, e.first});
        if (a != b) ++mismatches;
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace sg
