/*
 * Tests the math and text helpers: scalar wrapping, spherical coordinates, column-major 4x4
 * matrices held as 16 floats, and frustum planes extracted from projection and view matrices, with
 * a sphere test against those planes. It also tests converting vectors and matrices to and from
 * text and XML. Matrix inputs are built with setIdentity, setTranslation and setScale, and
 * products and inverses are checked element by element within a tolerance. The text tests pin down
 * what a parse does on too few numbers, leaving the target unchanged or partly filled, and check
 * that numbers read and print with a dot under any process locale.
 */
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <limits>
#include <random>

#include "core/qMath.h"
#include "core/textUtil.h"
#include "support/TestSupport.h"

namespace {

// setIdentity returns its argument by reference, so this returns a copy of the identity.
Matrix4 identity() {
    Matrix4 m{};
    return setIdentity(m);
}

// Identity with s on the first three diagonal entries; element 15 stays 1.
Matrix4 scale(float s) {
    Matrix4 m = identity();
    setScale(m, s, s, s);
    return m;
}

// Compares all 16 elements and names each index that strays beyond the tolerance.
void expectNear(const Matrix4& a, const Matrix4& b, float tolerance) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a[i], b[i], tolerance) << "element " << i;
}

}  // namespace

// frac maps every input into [0, 1), so -0.25 gives 0.75. For positive m, wrap(a, m) lands in [0,
// m): 7.5 - 2 * 3 = 1.5 and -1 + 3 = 2. With negative m it takes m's sign, so wrap(1, -3) is -2,
// and m = 0 gives NaN.
TEST(Scalar, FracAndWrap) {
    EXPECT_FLOAT_EQ(frac(2.75f), 0.75f);
    EXPECT_FLOAT_EQ(frac(-0.25f), 0.75f);
    EXPECT_EQ(frac(3.0f), 0.0f);
    EXPECT_EQ(frac(0.0f), 0.0f);
    // A tiny negative value must not round up to 1.
    EXPECT_LT(frac(-1e-10f), 1.0f);
    EXPECT_GE(frac(-1e-10f), 0.99f);

    EXPECT_FLOAT_EQ(wrap(7.5f, 3.0f), 1.5f);
    EXPECT_NEAR(wrap(-1.0f, 3.0f), 2.0f, 1e-6f);
    EXPECT_NEAR(wrap(1.0f, -3.0f), -2.0f, 1e-6f);
    EXPECT_TRUE(std::isnan(wrap(1.0f, 0.0f)));
    for (float a : {-100.3f, -3.0f, -0.001f, 0.0f, 2.999f, 3.0f, 1e4f}) {
        float w = wrap(a, 3.0f);
        EXPECT_GE(w, 0.0f) << a;
        EXPECT_LT(w, 3.0f) << a;
    }
}

// Angles are in degrees. The cases pin the convention: (0, 0, 5) gives azimuth 90 and elevation
// -90, (0, -2, 0) gives azimuth -90, and (-1, 0, 0) gives azimuth 180. The origin gives zero for
// all three outputs rather than NaN.
TEST(Spherical, EdgeCasesAndRoundTrip) {
    float r = -1, az = -1, el = -1;
    toSpherical(0, 0, 0, r, az, el);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(az, 0);
    EXPECT_EQ(el, 0);

    toSpherical(0, 0, 5, r, az, el);
    EXPECT_FLOAT_EQ(r, 5);
    EXPECT_FLOAT_EQ(az, 90);
    EXPECT_FLOAT_EQ(el, -90);

    toSpherical(0, -2, 0, r, az, el);
    EXPECT_FLOAT_EQ(az, -90);
    EXPECT_FLOAT_EQ(el, 0);

    toSpherical(-1, 0, 0, r, az, el);
    EXPECT_FLOAT_EQ(az, 180);

    // The tolerances allow for the inexact cosine of 90 degrees.
    Vec3 v = fromSpherical(5, 90, -90);
    EXPECT_NEAR(v[0], 0, 1e-5);
    EXPECT_NEAR(v[1], 0, 1e-5);
    EXPECT_NEAR(v[2], 5, 1e-5);

    // Positive elevation points towards negative z; the two are inverses.
    for (const Vec3& p : {Vec3{1, 2, 3}, Vec3{-4, 0.5f, -2}, Vec3{3, -3, 0}}) {
        toSpherical(p[0], p[1], p[2], r, az, el);
        Vec3 q = fromSpherical(r, az, el);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(q[i], p[i], 1e-4) << i;
    }
    v = fromSpherical(1, 0, 30);
    EXPECT_LT(v[2], 0);
}

// Filling with 7, and later 2, first shows which elements each setter writes. setIdentity writes
// all 16, with 1 where i % 5 == 0, that is 0, 5, 10 and 15. setTranslation writes only 12 to 14
// and setScale only 0, 5 and 10, so every other 2 survives in expected.
TEST(Matrix, IdentityTranslationScaleAndCopy) {
    Matrix4 m;
    m.fill(7);
    Matrix4& ref = setIdentity(m);
    EXPECT_EQ(&ref, &m);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], i % 5 == 0 ? 1.0f : 0.0f) << i;

    m.fill(2);
    setTranslation(m, 1, 2, 3);
    setScale(m, 4, 5, 6);
    Matrix4 expected{4, 2, 2, 2, 2, 5, 2, 2, 2, 2, 6, 2, 1, 2, 3, 2};
    EXPECT_EQ(m, expected);

    Matrix4 copy{};
    copyMatrix(copy, m);
    EXPECT_EQ(copy, m);
}

// Element (row r, column c) sits at index 4 * c + r, with the translation in 12 to 14. In this
// layout T * S keeps (1, 2, 3) unscaled as the translation, while S * T doubles it to (2, 4, 6).
TEST(Matrix, MultiplyIsColumnMajor) {
    Matrix4 t = identity();
    setTranslation(t, 1, 2, 3);
    Matrix4 s = scale(2);
    // T * S applied to a point scales first, then translates.
    Matrix4 ts = multiplyMatrix(t, s);
    Matrix4 expected = scale(2);
    setTranslation(expected, 1, 2, 3);
    EXPECT_EQ(ts, expected);
    // S * T scales the translation too.
    Matrix4 st = multiplyMatrix(s, t);
    EXPECT_FLOAT_EQ(st[12], 2);
    EXPECT_FLOAT_EQ(st[13], 4);
    EXPECT_FLOAT_EQ(st[14], 6);

    Matrix4 a{}, b{};
    for (int i = 0; i < 16; ++i) {
        a[i] = float(i + 1);
        b[i] = float(16 - i);
    }
    Matrix4 p = multiplyMatrix(a, b);
    // (row 1, column 2) = sum over k of a(1, k) * b(k, 2)
    float e = 0;
    // a(1, k) is a[4k + 1] and b(k, 2) is b[8 + k] in the same layout.
    for (int k = 0; k < 4; ++k) e += a[4 * k + 1] * b[4 * 2 + k];
    EXPECT_FLOAT_EQ(p[4 * 2 + 1], e);
}

// The angle is in degrees about the axis (x, y, z), and 90 about z turns x into y. Starting from
// 9s shows that the translation and the bottom row are overwritten with 0, with 1 at element 15.
TEST(Matrix, RotationAsGlRotate) {
    Matrix4 m;
    m.fill(9);
    setRotation(m, 90, 0, 0, 1);
    Vec3 v{1, 0, 0};
    rotateVector(m, v);
    EXPECT_NEAR(v[0], 0, 1e-6);
    EXPECT_NEAR(v[1], 1, 1e-6);
    EXPECT_NEAR(v[2], 0, 1e-6);
    for (int i : {3, 7, 11, 12, 13, 14}) EXPECT_EQ(m[i], 0) << i;
    EXPECT_EQ(m[15], 1);

    setRotation(m, 90, 1, 0, 0);
    v = {0, 1, 0};
    rotateVector(m, v);
    EXPECT_NEAR(v[2], 1, 1e-6);

    // The translation is not applied by rotateVector.
    Matrix4 t = identity();
    setTranslation(t, 5, 5, 5);
    v = {1, 2, 3};
    rotateVector(t, v);
    EXPECT_EQ(v, (Vec3{1, 2, 3}));
}

// invertMatrix works in place and returns false for an input it will not invert. scale(0.001),
// with determinant 1e-9, is refused, while scale(0.01), with 1e-6, becomes scale(100), so the
// cut-off falls between the two.
TEST(Matrix, InvertTableOfCases) {
    Matrix4 zero{};
    EXPECT_FALSE(invertMatrix(zero));

    Matrix4 tiny = scale(0.001f);
    EXPECT_FALSE(invertMatrix(tiny));

    Matrix4 small = scale(0.01f);
    ASSERT_TRUE(invertMatrix(small));
    expectNear(small, scale(100.0f), 1e-3f);

    Matrix4 id = identity();
    ASSERT_TRUE(invertMatrix(id));
    EXPECT_EQ(id, identity());

    // A rotation, a translation and a scale together, and one that needs
    // row and column exchanges (zeros on the diagonal).
    Matrix4 r;
    setRotation(r, 33, 0.48f, 0.6f, 0.64f);
    setTranslation(r, 3, -2, 7);
    Matrix4 perm{0, 1, 0, 0, 0, 0, 2, 0, 4, 0, 0, 0, 1, 2, 3, 1};
    Matrix4 dense{2, 1, 0, 3, 1, 3, 2, 1, 0, 2, 4, 1, 3, 1, 1, 5};
    for (const Matrix4& m : {r, perm, dense}) {
        Matrix4 inv = m;
        ASSERT_TRUE(invertMatrix(inv));
        // Both products must give the identity, which checks the inverse from each side.
        expectNear(multiplyMatrix(m, inv), identity(), 1e-5f);
        expectNear(multiplyMatrix(inv, m), identity(), 1e-5f);
    }
}

TEST(Matrix, InvertRandomMatrices) {
    // A fixed seed runs the same 200 matrices every time. Those reported as not invertible are
    // skipped, and the loose 2e-3 tolerance allows for badly conditioned ones.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> d(-3.0f, 3.0f);
    for (int n = 0; n < 200; ++n) {
        Matrix4 m;
        for (float& v : m) v = d(rng);
        Matrix4 inv = m;
        if (!invertMatrix(inv)) continue;
        Matrix4 p = multiplyMatrix(m, inv);
        for (int i = 0; i < 16; ++i) ASSERT_NEAR(p[i], i % 5 == 0 ? 1.0f : 0.0f, 2e-3f) << "matrix " << n;
    }
}

TEST(Matrix, InvertSingularByRank) {
    // Column 1 is twice column 0, so the rank is below 4.
    Matrix4 m{1, 2, 3, 4, 2, 4, 6, 8, 0, 1, 0, 1, 1, 0, 0, 1};  // two dependent columns
    EXPECT_FALSE(invertMatrix(m));
}

// With identity matrices the six planes are the faces of the cube from -1 to 1, each stored as (a,
// b, c, d) with a unit normal. A sphere is rejected once its centre lies at least its radius
// outside a plane. At (2, 0, 0) the distance to plane 0 is -2 + 1 = -1, which equals -r for r = 1
// and is rejected, while r = 1.01 passes.
TEST(Frustum, PlanesFromIdentityMatrices) {
    Frustum f;
    extractFrustum(f, identity(), identity());
    const Vec4 expected[6] = {{-1, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1},
                              {0, -1, 0, 1}, {0, 0, -1, 1}, {0, 0, 1, 1}};
    for (int p = 0; p < 6; ++p)
        for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(f.planes[p][i], expected[p][i]) << "plane " << p;

    EXPECT_FALSE(sphereInFrustum(f, 2, 0, 0, 1));  // touches the right plane from outside
    EXPECT_TRUE(sphereInFrustum(f, 2, 0, 0, 1.01f));
    EXPECT_TRUE(sphereInFrustum(f, 0, 0, 0, 0.1f));
    EXPECT_TRUE(sphereInFrustum(f, 1, 1, 1, 0.5f));  // straddles three planes
    EXPECT_FALSE(sphereInFrustum(f, 0, -3, 0, 1));
    EXPECT_FALSE(sphereInFrustum(f, 0, 0, 5, 1));
}

TEST(Frustum, PlanesAreNormalisedAndFollowTheView) {
    // A view translated by -10 on z and a projection that scales x by 2.
    Matrix4 view = identity();
    setTranslation(view, 0, 0, -10);
    Matrix4 proj = identity();
    setScale(proj, 2, 1, 0.1f);
    Frustum f;
    // The projection keeps x within [-0.5, 0.5], since 2x must stay in [-1, 1], and the view maps
    // z = 10 to eye z = 0. Normalised planes give distances in world units: the sphere at x = 0.6
    // is 0.1 past the plane, more than its 0.05 radius, while x = 0.4 is inside.
    extractFrustum(f, proj, view);
    for (const Vec4& p : f.planes) EXPECT_NEAR(std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]), 1.0f, 1e-6);
    EXPECT_TRUE(sphereInFrustum(f, 0, 0, 10, 0.1f));
    EXPECT_FALSE(sphereInFrustum(f, 0.6f, 0, 10, 0.05f));  // beyond x = 0.5
    EXPECT_TRUE(sphereInFrustum(f, 0.4f, 0, 10, 0.05f));
}

// A parse needs the full count of whitespace-separated numbers and otherwise leaves the target
// unchanged. "4 5" and the comma form both keep the old vector, while text after the third number
// is ignored. parseMatrix likewise needs 16 values, so 15 leave the identity.
TEST(TextForms, ParseRestoresOnTooFewNumbers) {
    Vec3 v{1, 2, 3};
    parseVec3(v, "4 5");
    EXPECT_EQ(v, (Vec3{1, 2, 3}));
    parseVec3(v, " 4\t5\n6 trailing");
    EXPECT_EQ(v, (Vec3{4, 5, 6}));
    parseVec3(v, "7,8,9");
    EXPECT_EQ(v, (Vec3{4, 5, 6}));

    Vec2 w{1, 2};
    parseVec2(w, "x 3");
    EXPECT_EQ(w, (Vec2{1, 2}));
    parseVec2(w, "3 4");
    EXPECT_EQ(w, (Vec2{3, 4}));

    Matrix4 m = identity();
    parseMatrix(m, "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15");
    EXPECT_EQ(m, identity());
    parseMatrix(m, "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16");
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], float(i + 1));
}

// Numbers print with six decimals. matrixToString puts four per line, the first line holding
// elements 0 to 3, and parsing that text restores the matrix exactly because every value is a
// small integer.
TEST(TextForms, PrintersAndRoundTrip) {
    EXPECT_EQ(vec3ToString(Vec3{1, -2.5f, 0}), "1.000000 -2.500000 0.000000");
    EXPECT_EQ(vec2ToString(Vec2{0.25f, 3}), "0.250000 3.000000");
    Matrix4 m{};
    for (int i = 0; i < 16; ++i) m[i] = float(i);
    std::string text = matrixToString(m);
    EXPECT_EQ(text.substr(0, text.find('\n')), "0.000000 1.000000 2.000000 3.000000");
    Matrix4 back = identity();
    parseMatrix(back, text);
    EXPECT_EQ(back, m);
}

TEST(TextForms, IndependentOfTheProcessLocale) {
    // A locale with a decimal comma, built for the test when none is installed.
    testsupport::TempDir dir;
    // The current LC_NUMERIC setting is saved and later restored, since every later test in the
    // process shares it.
    std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    bool ok = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    if (!ok) {
        // localedef compiles a de_DE locale into the temporary directory, and LOCPATH makes
        // setlocale look there; both output streams are discarded.
        std::string cmd = "localedef -i de_DE -f ISO-8859-1 '" + dir.file("de_DE.iso88591") + "' >/dev/null 2>&1";
        if (std::system(cmd.c_str()) == 0) {
            setenv("LOCPATH", dir.path().c_str(), 1);
            ok = std::setlocale(LC_NUMERIC, "de_DE.ISO-8859-1") != nullptr;
        }
    }
    // The test is skipped, not failed, when neither way yields a locale.
    if (!ok) GTEST_SKIP() << "no locale with a decimal comma";
    // probe shows whether the locale is active by printing 1.5 with a comma.
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    Vec3 v{0, 0, 0};
    parseVec3(v, "1.5 2.5 3.5");
    std::string text = vec3ToString(v);
    float f = parseFloat("0.25");
    float pair[2] = {0, 0};
    int n = scanFloats("1.5,2.5", pair, 2, ',');
    // Every call is made under the comma locale before the locale and LOCPATH are restored, and
    // the results are checked only afterwards under the original locale.
    std::setlocale(LC_NUMERIC, saved.c_str());
    unsetenv("LOCPATH");
    EXPECT_STREQ(probe, "1,5") << "the locale is active";
    EXPECT_EQ(v, (Vec3{1.5f, 2.5f, 3.5f}));
    EXPECT_EQ(text, "1.500000 2.500000 3.500000");
    EXPECT_EQ(f, 0.25f);
    // scanFloats splits on the given ',' and returns how many numbers it read.
    EXPECT_EQ(n, 2);
    EXPECT_EQ(pair[1], 2.5f);
}

namespace {
// load replaces the document and points root at its top element; a parse error fails the test with
// the parser's message.
struct MathXml : ::testing::Test {
    TiXmlDocument doc;
    TiXmlElement* root = nullptr;
    void load(const char* xml) {
        doc.Clear();
        doc.Parse(xml);
        ASSERT_FALSE(doc.Error()) << doc.ErrorDesc();
        root = doc.RootElement();
    }
};
}  // namespace

// readValueVec3Strict reads the value attribute of the named child as comma-separated numbers and
// returns true only when it gets three. On fewer it still writes those it read: "4,5" leaves z at
// 9, and "6 7 8" stops after 6 because a space is not a separator. A missing element or attribute
// writes nothing. Leading spaces and trailing text are accepted, as case f shows.
TEST_F(MathXml, ReadValueVec3StrictCases) {
    load("<o><a value='1,2,3'/><b value='4,5'/><c value='6 7 8'/><d other='1' value='1,2,3'/>"
         "<e/><f value=' 1, 2, 3 extra'/></o>");
    struct Case {
        const char* tag;
        bool ok;
        Vec3 after;
    };
    const Case cases[] = {
        {"a", true, {1, 2, 3}},    {"b", false, {4, 5, 9}},    {"c", false, {6, 9, 9}},
        {"d", false, {9, 9, 9}},   {"e", false, {9, 9, 9}},    {"missing", false, {9, 9, 9}},
        {"f", true, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        Vec3 v{9, 9, 9};
        EXPECT_EQ(readValueVec3Strict(v, root, c.tag), c.ok) << c.tag;
        EXPECT_EQ(v, c.after) << c.tag;
    }
    Vec3 v{9, 9, 9};
    EXPECT_FALSE(readValueVec3Strict(v, nullptr, "a"));
}

TEST_F(MathXml, ReadValueVec3StrictNeedsAnElementByThatName) {
    // A comment whose text is the tag is the first child by name: not an element.
    load("<o><!--a--><a value='1,2,3'/></o>");
    Vec3 v{9, 9, 9};
    EXPECT_FALSE(readValueVec3Strict(v, root, "a"));
}

// Row r fills elements 4r to 4r + 2 from three comma-separated numbers and sets 4r + 3 to 0, or
// element 15 to 1 for row3. A missing row3 returns false after rows 0 to 2 have been stored.
TEST_F(MathXml, ReadMatrixRows) {
    load("<o><row0 value='1,2,3'/><row1 value='4,5,6'/><row2 value='7,8,9'/><row3 value='10,11,12'/></o>");
    Matrix4 m;
    m.fill(-1);
    ASSERT_TRUE(readMatrixRows(m, root));
    Matrix4 expected{1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 1};
    EXPECT_EQ(m, expected);

    load("<o><row0 value='1,2,3'/><row1 value='4,5,6'/><row2 value='7,8,9'/></o>");
    m.fill(-1);
    EXPECT_FALSE(readMatrixRows(m, root));
    Matrix4 partial{1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, -1, -1, -1, -1};
    EXPECT_EQ(m, partial);

    load("<o><row0 value='1,2,3'/><row1 value='4,5'/></o>");
    m.fill(-1);
    EXPECT_FALSE(readMatrixRows(m, root));
    EXPECT_EQ(m[4], -1);  // a half-read row is not stored
    // A null parent returns false.
    EXPECT_FALSE(readMatrixRows(m, nullptr));
}
