/*
 * Checks the GPU vendor rules and the settings node: detectVendor picks a vendor code from a
 * vendor text, and overrideVendor replaces a detected code when a configured name matches. A
 * qOpenGL built under a root node starts with defaults. Once its element points at an opengl tag,
 * readAttributes followed by readParameters turns that tag's attribute strings into typed fields.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/qOpenGL.h"

namespace {

// Matching is case sensitive, and the order of the checks decides ties: NVIDIA wins over ATI, and
// ATI wins over Intel, whatever their order in the text.
TEST(VendorDetection, SubstringTestsInOrder) {
    struct Case {
        const char* text;
        int code;
    } cases[] = {
        {"NVIDIA Corporation", GPU_NVIDIA},
        {"ATI Technologies Inc.", GPU_ATI},
        {"Intel Open Source Technology Center", GPU_INTEL},
        {"Intel", GPU_INTEL},
        {"Mesa/X.org", GPU_OTHER},
        {"nvidia", GPU_OTHER},
        // "ATI" inside another word in capitals, tried before "Intel".
        {"INTEL CORPORATION", GPU_ATI},
        {"Intel NVIDIA", GPU_NVIDIA},
        {"Intel ATI", GPU_ATI},
        {"", GPU_OTHER},
    };
    // Each failure also prints the vendor text that caused it.
    for (const Case& c : cases) EXPECT_EQ(detectVendor(c.text, GPU_OTHER), c.code) << c.text;
}

// The second argument is the fallback: it comes back unchanged when the text is null or matches no
// vendor.
TEST(VendorDetection, NoTextOrNoMatchLeavesTheCode) {
    EXPECT_EQ(detectVendor(nullptr, GPU_INTEL), GPU_INTEL);
    EXPECT_EQ(detectVendor("Mesa", GPU_ATI), GPU_ATI);
}

// Only an exact, whole, case-matching name replaces the detected code, so "nvidia", "Intel " and
// "Intel Corporation" all keep it.
TEST(VendorOverride, WholeCaseSensitiveNames) {
    struct Case {
        const char* name;
        int detected, code;
    } cases[] = {
        {"", GPU_INTEL, GPU_INTEL},
        {"NVIDIA", GPU_OTHER, GPU_NVIDIA},
        {"ATI", GPU_INTEL, GPU_ATI},
        {"Intel", GPU_NVIDIA, GPU_INTEL},
        {"nvidia", GPU_ATI, GPU_ATI},
        {"Intel ", GPU_OTHER, GPU_OTHER},
        {"Intel Corporation", GPU_NVIDIA, GPU_NVIDIA},
    };
    for (const Case& c : cases) EXPECT_EQ(overrideVendor(c.name, c.detected), c.code) << "'" << c.name << "'";
}

TEST(OpenGLSettings, DefaultsAndAttributes) {
    qXmlNode root("engine");
    qOpenGL gl(&root);
    EXPECT_EQ(gl.tag, "opengl");
    EXPECT_EQ(gl.depthBits, 24);
    EXPECT_FALSE(gl.vsync);
    EXPECT_EQ(gl.vendor, 0);
    EXPECT_FALSE(gl.fbo);
    EXPECT_TRUE(gl.postprocess);
    EXPECT_EQ(gl.vendor_name, "");

    // Any of "true", "y", "t" or "1" reads as true and "no" as false, so every spelling is covered
    // in one tag.
    const char* xml = "<engine><opengl depthBits=\"16\" vsync=\"true\" vbo=\"y\" calcTangent=\"t\" "
                      "vendor_name=\"Intel\" fbo=\"1\" postprocess=\"no\"/></engine>";
    qXmlDocument doc;
    ASSERT_TRUE(doc.loadBuffer(std::strlen(xml), xml));
    // The element has to point at the opengl child before readAttributes runs, and readParameters
    // has to come after it to convert what was read.
    gl.element = doc.FirstChildElement("engine")->FirstChildElement("opengl");
    gl.readAttributes();
    gl.readParameters();
    EXPECT_EQ(gl.depthBits, 16);
    EXPECT_TRUE(gl.vsync);
    EXPECT_TRUE(gl.vbo);
    EXPECT_TRUE(gl.calcTangent);
    EXPECT_EQ(gl.vendor_name, "Intel");
    EXPECT_TRUE(gl.fbo);
    EXPECT_FALSE(gl.postprocess);
}

}  // namespace
