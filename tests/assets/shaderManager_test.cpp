// The shader manager's settings, context creation and error box (no GL needed).
#include <gtest/gtest.h>

#include "assets/qShaderManager.h"
#include "core/globals.h"
#include "support/FatalTrap.h"

namespace {

class ShaderManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        shaderManager.attributes.clear();
        shaderManager.enable = true;
        shaderManager.dumpArb = false;
        shaderManager.vertexProfileName.clear();
        shaderManager.fragmentProfileName.clear();
    }
};

TEST_F(ShaderManagerTest, DefaultsUseTheLatestProfiles) {
    qXmlNode root("engine");
    qShaderManager manager(&root);
    EXPECT_EQ(manager.tag, "shader");
    ASSERT_EQ(root.children.size(), 1u);
    EXPECT_EQ(manager.vertexProfile, cgGetProfile("arbvp1"));
    EXPECT_EQ(manager.fragmentProfile, cgGetProfile("arbfp1"));
    manager.readParameters();
    EXPECT_TRUE(manager.enable);
    EXPECT_FALSE(manager.dumpArb);
    ASSERT_TRUE(manager.createContext());
    EXPECT_NE(manager.context, nullptr);
    EXPECT_EQ(manager.vertexProfile, cgGLGetLatestProfile(CG_GL_VERTEX));
    EXPECT_EQ(manager.fragmentProfile, cgGLGetLatestProfile(CG_GL_FRAGMENT));
}

TEST_F(ShaderManagerTest, SettingsAreReadFromTheAttributes) {
    struct Case {
        StringMap attributes;
        bool enable, dump;
        CGprofile vertex, fragment;
    } cases[] = {
        {{{"vertex_profile", "arbvp1"}}, true, false, CG_PROFILE_ARBVP1, cgGLGetLatestProfile(CG_GL_FRAGMENT)},
        {{{"fragment_profile", "fp40"}, {"vertex_profile", "unknownvp"}},
         true, false, cgGLGetLatestProfile(CG_GL_VERTEX), CG_PROFILE_FP40},
        {{{"enable", "false"}, {"dump_arb", "yes"}}, false, true, cgGLGetLatestProfile(CG_GL_VERTEX),
         cgGLGetLatestProfile(CG_GL_FRAGMENT)},
        {{{"enable", "TRUE"}, {"dump_arb", ""}}, false, false, cgGLGetLatestProfile(CG_GL_VERTEX),
         cgGLGetLatestProfile(CG_GL_FRAGMENT)},
    };
    for (const Case& c : cases) {
        qShaderManager manager(nullptr);
        manager.attributes = c.attributes;
        manager.readParameters();
        EXPECT_EQ(manager.enable, c.enable);
        EXPECT_EQ(manager.dumpArb, c.dump);
        // createContext runs whatever enable says.
        EXPECT_TRUE(manager.createContext());
        EXPECT_NE(manager.context, nullptr);
        EXPECT_EQ(manager.vertexProfile, c.vertex);
        EXPECT_EQ(manager.fragmentProfile, c.fragment);
    }
}

TEST_F(ShaderManagerTest, ReportCgErrorWithoutAPendingErrorReturns) {
    ASSERT_TRUE(shaderManager.createContext());
    cgGetError();
    reportCgError("data\\material.cgfx", "creating effect");
    SUCCEED();
}

TEST_F(ShaderManagerTest, CompileErrorsEndTheProgramWithTheCompilationBox) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            shaderManager.createContext();
            cgCreateProgram(shaderManager.context, CG_SOURCE, "float4 f() : COLOR\n{\n  return missing;\n}\n",
                            shaderManager.fragmentProfile, "f", nullptr);
            reportCgError("data\\broken.cg", "creating %s", "effect");
        },
        ::testing::ExitedWithCode(1),
        "Cg compilation error: Program: data\\\\broken.cg\nSituation: creating effect\nError: [^\n]+\n\\(3\\) : error");
}

// Tests and fuzz targets catch the box's ending through the message exit hook.
TEST_F(ShaderManagerTest, CompilationBoxEndingIsCatchable) {
    ASSERT_TRUE(shaderManager.createContext());
    cgCreateProgram(shaderManager.context, CG_SOURCE, "float4 f() : COLOR\n{\n  return missing;\n}\n",
                    shaderManager.fragmentProfile, "f", nullptr);
    testing::internal::CaptureStderr();
    auto ending = testsupport::catchFatal([] { reportCgError("data\\broken.cg", "creating effect"); });
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_TRUE(ending);
    EXPECT_EQ(ending->code, 1);
    EXPECT_EQ(ending->text.rfind("Program: data\\broken.cg\nSituation: creating effect\nError: ", 0), 0u) << ending->text;
    EXPECT_NE(ending->text.find("(3) : error"), std::string::npos) << ending->text;
}

TEST_F(ShaderManagerTest, OtherErrorsShowTheRuntimeBox) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            shaderManager.createContext();
            CGprogram p = cgCreateProgram(shaderManager.context, CG_SOURCE, "float4 f() : COLOR { return 1; }",
                                          shaderManager.fragmentProfile, "f", nullptr);
            cgGLBindProgram(p);  // never loaded
            reportCgError("x.cg", "binding");
        },
        ::testing::ExitedWithCode(1), "Cg runtime error: Program: x.cg\nSituation: binding\nError: ");
}

}  // namespace
