/*
 * Exercises read_vrml on short scenes written as text, mostly by placing one-point shapes and
 * checking where they land. The helper read runs the reader, checks its status and copies what the
 * callback receives into a Captured. Tests that need the warnings, the skipped report or a bare
 * count call read_vrml directly. The scenes go from transforms and USE through prototypes,
 * materials and switches to generated solids, source positions and inputs of extreme size or
 * nesting.
 */
#include "import/vrml_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>

namespace import {
namespace {

// What one read delivered. Entry i of each vector comes from the same callback, so points, faces
// and material can be matched by index.
struct Captured {
  std::vector<std::vector<float>> points;
  std::vector<std::vector<double>> faces;
  std::vector<FaceSet> sets;  // spans inside are not kept past read_vrml
};

Captured read(const std::string& text, VrmlStatus expect = VrmlStatus::kOk) {
  Captured c;
  std::vector<base::Status> warnings;
  EXPECT_EQ(read_vrml(text, [&](const FaceSet& fs) {
              c.points.push_back(fs.points);
              c.faces.emplace_back(fs.coord_index.begin(), fs.coord_index.end());
              FaceSet copy = fs;
              // The index values were saved in faces just before; texture points and indices are
              // not kept anywhere, so a test that needs them must look inside the callback.
              copy.coord_index = {};
              copy.tex_points = {};
              copy.tex_index = {};
              c.sets.push_back(copy);
              return true;
            }, warnings), expect);
  return c;
}

// A shape whose single point is (x, y, z), as text.
std::string shape_at(const char* xyz) {
  return std::string("Shape { geometry IndexedFaceSet { coord Coordinate { point [ ") + xyz +
         " ] } coordIndex [ ] } }";
}

void expect_point(const std::vector<float>& p, float x, float y, float z) {
  // A failed ASSERT leaves only this helper, not the calling test, but it does stop the reads past
  // the end below. Points after the first are not looked at.
  ASSERT_GE(p.size(), 3u);
  EXPECT_NEAR(p[0], x, 1e-5);
  EXPECT_NEAR(p[1], y, 1e-5);
  EXPECT_NEAR(p[2], z, 1e-5);
}

TEST(VrmlReader, TransformFieldsApplyScaleThenRotationAboutCentreThenTranslation) {
  // Worked through for (1, 0, 0): scaling by 2 gives (2, 0, 0), the quarter turn about (1, 0, 0)
  // gives (1, 1, 0), and the translation adds 5 to z. The comparison needs a tolerance because
  // 1.5707963 is only near half of pi.
  const Captured c = read("#VRML V2.0 utf8\n"
                          "Transform { translation 0 0 5 rotation 0 0 1 1.5707963 center 1 0 0 "
                          "scale 2 2 2 children [ " + shape_at("1 0 0") + " ] }");
  ASSERT_EQ(c.points.size(), 1u);
  expect_point(c.points[0], 1, 1, 5);
}

TEST(VrmlReader, ScaleOrientationTurnsTheScaleAxes) {
  // The quarter turn about z lays the doubled axis along y, so (0, 1, 0) goes to y = 2 and (1, 0,
  // 0) stays. Index 1 is the first point's y, index 3 the second point's x.
  const Captured c = read("#VRML V2.0 utf8\nTransform { scale 2 1 1 scaleOrientation 0 0 1 "
                          "1.5707963 children " + shape_at("0 1 0, 1 0 0") + " }");
  ASSERT_EQ(c.points.size(), 1u);
  ASSERT_EQ(c.points[0].size(), 6u);
  EXPECT_NEAR(c.points[0][1], 2.0f, 1e-5);  // y doubled
  EXPECT_NEAR(c.points[0][3], 1.0f, 1e-5);  // x kept
}

// Nested Transforms apply innermost first; a child's fields stay with the child,
// and a parent's fields count wherever they are written in its body.
TEST(VrmlReader, NestedTransformsApplyInnermostFirst) {
  // The first point is scaled to (3, 3, 3), then moved to (13, 3, 3). Its sibling gets the outer
  // move alone, so a scale leaking out of the child would show there.
  const Captured c = read("#VRML V2.0 utf8\n"
                          "DEF Box Transform { children [ Transform { scale 3 3 3 children [ " +
                          shape_at("1 1 1") + " ] } " + shape_at("1 1 1") +
                          " ] translation 10 0 0 }");
  ASSERT_EQ(c.points.size(), 2u);
  expect_point(c.points[0], 13, 3, 3);
  expect_point(c.points[1], 11, 1, 1);
}

TEST(VrmlReader, MatrixFieldMultipliesRowVectors) {
  // The last row of the matrix is the translation: x = 1 * 2 + 3 = 5, y = 1 + 4 = 5 and z = 1 + 5
  // = 6.
  const Captured c = read("#VRML V2.0 utf8\nMatrixTransform { matrix 2 0 0 0  0 1 0 0  0 0 1 0  "
                          "3 4 5 1 children [ " + shape_at("1 1 1") + " ] }");
  ASSERT_EQ(c.points.size(), 1u);
  expect_point(c.points[0], 5, 5, 6);
}

TEST(VrmlReader, UseInstancesAndTheLatestDefWins) {
  const Captured c = read(
      "#VRML V2.0 utf8\n"
      "DEF S " + shape_at("1 0 0") + "\n"
      "Transform { translation 0 5 0 children USE S }\n"
      "DEF S " + shape_at("7 0 0") + "\n"
      "Transform { translation 0 9 0 children [ USE S ] }");
  // A DEF also places its shape, so the definitions are entries 0 and 2 and the USEs are 1 and 3.
  // Entry 1 still has x = 1: a USE takes the definition read last before it, not the last in the
  // file.
  ASSERT_EQ(c.points.size(), 4u);
  expect_point(c.points[1], 1, 5, 0);
  expect_point(c.points[3], 7, 9, 0);
}

TEST(VrmlReader, CommasStringsAndCommentsAreKeptApart) {
  // Nine coordinates and four indices must come out although both lists end in a comma, and the
  // quoted #, comma and brace must not end a line, a value or a node.
  const Captured c = read(
      "#VRML V2.0 utf8\n"
      "WorldInfo { info [ \"a # not a comment\", \"a \\\"quoted\\\" } brace\" ] }\n"
      "Shape{appearance Appearance{texture ImageTexture{url[\"\" \"w,o#d.jpg\"]}}"
      "geometry IndexedFaceSet{coord Coordinate{point[1,2,3,4,5,6,7,8,9,]}"
      "coordIndex[0,1,2,-1,]}}  # trailing comment");
  ASSERT_EQ(c.sets.size(), 1u);
  EXPECT_EQ(c.sets[0].texture_url, "w,o#d.jpg");
  EXPECT_EQ(c.points[0].size(), 9u);
  EXPECT_EQ(c.faces[0], (std::vector<double>{0, 1, 2, -1}));
}

// EXTERNPROTO, Script, ROUTE and unknown nodes are stepped over whole; a PROTO
// instance gives its body's first node (here the shape at 9 9 9).
TEST(VrmlReader, ExternProtoScriptRouteAndUnknownNodesAreSkippedWhole) {
  // The shape at 8 8 8 goes to a field that the body of P never mentions, so it is not placed. The
  // braces in the Script's url would upset the nesting if the string were not read as one token.
  const Captured c = read(
      "#VRML V2.0 utf8\n"
      "PROTO P [ field SFNode n NULL ] { " + shape_at("9 9 9") + " }\n"
      "EXTERNPROTO E [ field SFInt32 x ] [ \"e.wrl#E\" \"http://x/e.wrl\" ]\n"
      "DEF T Script { url \"vrmlscript: function f() { if (a) { b = '}'; } }\" "
      "field SFNode n USE X eventIn SFTime t }\n"
      "P { n " + shape_at("8 8 8") + " }\n"
      "E { x 1 }\n"
      "Unknown { children [ " + shape_at("7 7 7") + " ] }\n"
      "ROUTE T.a TO T.b\n" + shape_at("1 2 3"));
  ASSERT_EQ(c.points.size(), 2u);
  expect_point(c.points[0], 9, 9, 9);
  expect_point(c.points[1], 1, 2, 3);
}

// PROTO instances: IS fields take the instance's value or the interface
// default, nested PROTOs pass their fields through, DEF/USE of an instance
// repeats it, and only the body's first node is placed.
TEST(VrmlReader, ProtoInstancesFillTheirIsFields) {
  const std::string protos =
      "#VRML V2.0 utf8\n"
      "PROTO Dot [ field SFVec3f at 1 2 3 exposedField MFNode more [ ] eventIn SFBool go ] {\n"
      "  Transform { translation IS at children [ " + shape_at("0 0 0") + " Group { children IS more } ] }\n"
      "  " + shape_at("5 5 5") + "\n"  // not the first node: never placed
      "}\n"
      "PROTO Pair [ field SFVec3f left -1 0 0 field SFFloat unused 0 ] {\n"
      "  Group { children [ Dot { at IS left } Dot { at 0 7 0 } ] }\n"
      "}\n";
  struct Case {
    const char* name;
    std::string scene;
    std::vector<std::array<float, 3>> points;
  };
  // Pair hands left to its first Dot only, so the second stays at (0, 7, 0). In the scoping case
  // the instance of Q places its own S at (2, 2, 2), yet the later USE S still finds (1, 1, 1).
  const Case cases[] = {
      {"default value", "Dot { }", {{1, 2, 3}}},
      {"instance value", "Dot { at 4 0 0 }", {{4, 0, 0}}},
      {"nodes through IS", "Dot { at 0 0 0 more [ Transform { translation 0 1 0 children " + shape_at("0 0 0") + " } ] }",
       {{0, 0, 0}, {0, 1, 0}}},
      {"nested with default", "Pair { }", {{-1, 0, 0}, {0, 7, 0}}},
      {"nested with value", "Pair { left 3 3 3 }", {{3, 3, 3}, {0, 7, 0}}},
      {"DEF and USE of an instance", "DEF D Dot { at 2 0 0 } Transform { translation 0 0 1 children USE D }",
       {{2, 0, 0}, {2, 0, 1}}},
      {"DEF names inside a body stay there", "DEF S " + shape_at("1 1 1") + " PROTO Q [ ] { DEF S " + shape_at("2 2 2") +
                                             " } Q { } Transform { children USE S }", {{1, 1, 1}, {2, 2, 2}, {1, 1, 1}}},
      {"instance as geometry", "PROTO Tri [ ] { IndexedFaceSet { coord Coordinate { point [ 6 6 6 ] } } }\n"
                               "Shape { geometry Tri { } }", {{6, 6, 6}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case is a fresh read with the same prototypes in front, so names defined by one cannot
    // reach the next.
    const Captured got = read(protos + c.scene);
    ASSERT_EQ(got.points.size(), c.points.size());
    for (size_t i = 0; i < c.points.size(); ++i) expect_point(got.points[i], c.points[i][0], c.points[i][1], c.points[i][2]);
  }
}

TEST(VrmlReader, MaterialAndTextureComeFromTheEnclosingAppearance) {
  // The first Shape writes its appearance after the geometry, so the set can be handed over only
  // once the appearance is known. The second gets the same values through USE.
  const Captured c = read(
      "#VRML V2.0 utf8\n"
      "Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0 ] } } "
      "appearance DEF A Appearance { material Material { diffuseColor 0.5 0.25 1 shininess 0.7 } "
      "texture ImageTexture { url \"wood.jpg\" } } }\n"
      "Shape { appearance USE A geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0 ] } } }\n"
      "Shape { appearance Appearance { material Material { } texture PixelTexture { image 1 1 1 0xFF } } "
      "geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0 ] } } }");
  ASSERT_EQ(c.sets.size(), 3u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(c.sets[i].texture_url, "wood.jpg");
    EXPECT_TRUE(c.sets[i].material.has_diffuse);
    EXPECT_EQ(c.sets[i].material.diffuse[1], 0.25f);
    EXPECT_FLOAT_EQ(c.sets[i].material.shininess, 0.7f);
  }
  // An empty Material still counts as one, but has_diffuse stays false, so a caller can tell a
  // colour that was given from one that was not.
  EXPECT_TRUE(c.sets[2].has_material);
  EXPECT_FALSE(c.sets[2].material.has_diffuse);
  EXPECT_EQ(c.sets[2].texture_url, "");
}

TEST(VrmlReader, TextLinesAndPointsGiveNothing) {
  std::vector<base::Status> warnings;
  VrmlReport report;
  int sets = 0;
  read_vrml("#VRML V2.0 utf8\n"
            "Shape { geometry Text { string \"hi\" } }\n"
            "Shape { geometry PointSet { coord Coordinate { point [ 0 0 0, 1 1 1, 2 0 0 ] } } }\n"
            "Shape { geometry IndexedLineSet { coord Coordinate { point [ 0 0 0, 1 1 1 ] } coordIndex [ 0 1 -1 ] } }",
            [&](const FaceSet&) { return ++sets > 0; }, warnings, {}, &report);
  EXPECT_EQ(sets, 0);
  // The names stand in file order, one for each Shape that was stepped over.
  EXPECT_EQ(report.skipped, (std::vector<std::string>{"Text", "PointSet", "IndexedLineSet"}));
}

// A Switch shows only the node whichChoice names (counted from 0, in "choice",
// or in "children" as newer files write it); none by default or out of range.
// An LOD gives its first, most detailed level only (in "level", or in "children"
// as newer files write it); the levels after it are the same object again.
TEST(VrmlReader, SwitchAndLodWalkOnlyWhatIsShown) {
  const std::string a = shape_at("1 0 0"), b = shape_at("2 0 0"), c = shape_at("3 0 0");
  struct Case {
    std::string node;
    std::vector<float> xs;  // x of the shapes read, in order
  };
  // whichChoice 2 is one past the end of a two-node list. A Group counts as a single choice or
  // level, so picking it gives both of its shapes, {1, 2}, and the node after it is the next
  // choice.
  const Case cases[] = {
      {"Switch { choice [ " + a + " " + b + " ] }", {}},
      {"Switch { whichChoice 0 choice [ " + a + " " + b + " ] }", {1}},
      {"Switch { whichChoice 1 choice [ " + a + " " + b + " ] }", {2}},
      {"Switch { whichChoice -1 choice [ " + a + " " + b + " ] }", {}},
      {"Switch { whichChoice 2 choice [ " + a + " " + b + " ] }", {}},
      {"Switch { whichChoice 1 children [ " + a + " " + b + " ] }", {2}},
      {"Switch { whichChoice 0 choice [ Group { children [ " + a + " " + b + " ] } " + c + " ] }", {1, 2}},
      {"Switch { whichChoice 1 choice [ " + a + " Switch { whichChoice 0 choice [ " + c + " ] } ] }", {3}},
      {"LOD { range [ 10 ] level [ " + a + " " + b + " ] }", {1}},
      {"LOD { level [ Group { children [ " + a + " " + b + " ] } " + c + " ] }", {1, 2}},
      {"LOD { children [ " + b + " " + a + " ] }", {2}},
      {"LOD { level [ LOD { level [ " + c + " " + a + " ] } " + b + " ] }", {3}},
      {"LOD { level [ ] }", {}},
      {"LOD { range [ 10 20 ] }", {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.node);
    const Captured got = read("#VRML V2.0 utf8\n" + k.node + " " + shape_at("9 0 0"));
    // The extra one is the shape at x = 9 after the node. It gives the empty cases something to
    // check: a node that swallowed the rest of the text would leave no shapes.
    ASSERT_EQ(got.points.size(), k.xs.size() + 1);
    for (size_t i = 0; i < k.xs.size(); ++i) EXPECT_FLOAT_EQ(got.points[i][0], k.xs[i]);
    EXPECT_FLOAT_EQ(got.points.back()[0], 9.0f);  // what follows the node is read
  }
}

// A negative scale factor mirrors the cross-section about the spine.
TEST(VrmlReader, ExtrusionNegativeScaleMirrorsTheCrossSection) {
  // Neither scene gives a spine, so the default one runs along y and the cross-section lies in x
  // and z. The scale -1 1 then flips x alone.
  const Captured plain = read("#VRML V2.0 utf8\nShape { geometry Extrusion { "
                              "crossSection [ 0 0, 2 0, 0 1, 0 0 ] } }");
  const Captured mirrored = read("#VRML V2.0 utf8\nShape { geometry Extrusion { "
                                 "crossSection [ 0 0, 2 0, 0 1, 0 0 ] scale [ -1 1 ] } }");
  ASSERT_EQ(plain.points.size(), 1u);
  ASSERT_EQ(mirrored.points.size(), 1u);
  ASSERT_EQ(plain.points[0].size(), mirrored.points[0].size());
  for (size_t i = 0; i + 2 < plain.points[0].size(); i += 3) {
    EXPECT_FLOAT_EQ(mirrored.points[0][i], -plain.points[0][i]);
    EXPECT_FLOAT_EQ(mirrored.points[0][i + 1], plain.points[0][i + 1]);
    EXPECT_FLOAT_EQ(mirrored.points[0][i + 2], plain.points[0][i + 2]);
  }
  // The loop above would also pass if the x values were 0. The corner at x = 2 must turn up near
  // -2, which rules that out.
  EXPECT_LT(*std::min_element(mirrored.points[0].begin(), mirrored.points[0].end()), -1.9f);
}

// Primitives come through as generated faces in the shape's place.
TEST(VrmlReader, PrimitivesArePlacedLikeFaceSets) {
  const Captured c = read("#VRML V2.0 utf8\nTransform { translation 10 0 0 children [ "
                          "Shape { geometry Box { size 2 4 6 } } ] }");
  ASSERT_EQ(c.points.size(), 1u);
  // The starting values lie far outside the box, so the first point replaces both. A width of 2
  // about x = 10 gives 9 to 11.
  float lo = 1e9f, hi = -1e9f;
  for (size_t i = 0; i < c.points[0].size(); i += 3) {
    lo = std::min(lo, c.points[0][i]);
    hi = std::max(hi, c.points[0][i]);
  }
  EXPECT_FLOAT_EQ(lo, 9.0f);
  EXPECT_FLOAT_EQ(hi, 11.0f);
  // Each face's index list ends in -1, so this counts the sides of the box.
  EXPECT_EQ(std::count(c.faces[0].begin(), c.faces[0].end(), -1.0), 6);
}

TEST(VrmlReader, WarningsSayTheLineAndColumnWhereTheReaderSteppedOver) {
  const std::string text =
      "#VRML V2.0 utf8\n"
      "Group { children [\r\n"
      "  USE Missing\n"
      "  Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0 ] } } }\n"
      "  stray ] }\n"
      "Transform { \"open";
  std::vector<base::Status> warnings;
  std::vector<base::Where> sets;
  read_vrml(text, [&](const FaceSet& fs) {
    sets.push_back(fs.where);
    return true;
  }, warnings);
  std::vector<std::string> lines;
  for (const base::Status& w : warnings) lines.push_back(w.to_text());
  // The warnings are compared in the order they were added, which is not file order: the unclosed
  // Transform, reported at its start in column 1, comes after the bad token at column 13.
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "line 3, column 7: USE of an unknown name: Missing",
                       "line 5, column 3: unexpected word in a list: stray",
                       "line 6, column 13: unexpected token in Transform",
                       "line 6, column 1: node Transform is not closed",
                       "line 6, column 13: a string is not closed before the end of the file",
                   }));
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(sets[0].line, 4);
  // Column 20 is where the word IndexedFaceSet starts; its Shape starts at column 3.
  EXPECT_EQ(sets[0].column, 20);
}

TEST(VrmlReader, Vrml1IsRefused) {
  read("#VRML V1.0 ascii\nSeparator { Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0 ] } "
       "IndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] } }",
       VrmlStatus::kVrml1);
}

TEST(VrmlReader, DeepNestingAndExponentialUseStayBounded) {
  std::string deep = "#VRML V2.0 utf8\n";
  for (int i = 0; i < 5000; ++i) deep += "Group { children [ ";
  deep += shape_at("1 1 1");
  for (int i = 0; i < 5000; ++i) deep += " ] }";
  read(deep);
  // Each group uses the one before it twice, so following G63 in full would reach G0 2^63 times.
  // The test passes only if read comes back without doing that.
  std::string wide = "#VRML V2.0 utf8\nDEF G0 Group { }\n";
  for (int i = 1; i < 64; ++i)
    wide += "DEF G" + std::to_string(i) + " Group { children [ USE G" + std::to_string(i - 1) +
            " USE G" + std::to_string(i - 1) + " ] }\n";
  read(wide);
  // Each group holds the previous one through USE: 20000 levels of groups while
  // no node is written more than two levels down.
  std::string chain = "#VRML V2.0 utf8\nWorldInfo { info [ DEF G0 Group { }\n";
  for (int i = 1; i < 20000; ++i)
    chain += "DEF G" + std::to_string(i) + " Group { children USE G" + std::to_string(i - 1) + " }\n";
  // The groups are defined inside an info list, and this USE outside it reaches down the whole
  // chain.
  read(chain + "] }\nGroup { children USE G19999 }");
  // This text and the next have no header line, yet the expected status is still kOk.
  read(std::string(100000, '{') + std::string(3, '['));
  read("DEF DEF DEF USE USE \"unterminated");
}

// PROTOs that each hold two instances of the one before, passing a field down
// through IS, would make 2^40 copies: the copying stops at a bound.
TEST(VrmlReader, ExponentialProtoInstancesStayBounded) {
  std::string text = "#VRML V2.0 utf8\nPROTO P0 [ field SFVec3f t 0 0 0 ] { Transform { translation IS t children " +
                     shape_at("0 0 0") + " } }\n";
  // P1 holds two shapes, P2 four and P40 2^40, from about forty short lines of text.
  for (int i = 1; i <= 40; ++i) {
    const std::string prev = "P" + std::to_string(i - 1);
    text += "PROTO P" + std::to_string(i) + " [ field SFVec3f t 0 0 0 ] { Group { children [ " + prev +
            " { t IS t } " + prev + " { t IS t } ] } }\n";
  }
  text += "P40 { t 1 0 0 }";
  std::vector<base::Status> warnings;
  long sets = 0;
  read_vrml(text, [&](const FaceSet&) { return ++sets > 0; }, warnings);
  // 1 << 23 is 8,388,608, far below 2^40. The count alone would not show that the reader told its
  // caller about the cut, so a warning is required too.
  EXPECT_LT(sets, 1L << 23);
  bool warned = false;
  for (const base::Status& w : warnings) warned = warned || w.what.find("too large") != std::string::npos;
  EXPECT_TRUE(warned);
}

// 100,000 nested Transforms keep their geometry: each moves it by 0.001.
TEST(VrmlReader, DeepNestingKeepsTheGeometry) {
  const int levels = 100000;
  std::string text = "#VRML V2.0 utf8\n";
  // One level takes 45 characters to open, newline included, and 4 to close, so 60 leaves room and
  // the string need not grow while it is built.
  text.reserve(size_t(levels) * 60);
  for (int i = 0; i < levels; ++i) text += "Transform { translation 0.001 0 0 children [\n";
  text += shape_at("0 0 0");
  for (int i = 0; i < levels; ++i) text += " ] }";
  std::vector<base::Status> warnings;
  const Captured c = read(text);
  ASSERT_EQ(c.points.size(), 1u);
  // 100,000 steps of 0.001 add up to 100. The tolerance is wider than in expect_point because
  // 0.001 has no exact binary form and rounding errors can build up over the levels.
  EXPECT_NEAR(c.points[0][0], 100.0f, 1e-2);
}

}  // namespace
}  // namespace import
