#pragma once
// The fixture of the scene tests that draw: an archive of scene files with
// "data\material.cgfx", a 64 x 64 GL context from Mesa and the Cg context.
#include <gtest/gtest.h>
#include <epoxy/gl.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "assets/qScene.h"
#include "core/globals.h"
#include "support/GLDraw.h"
#include "support/TestImages.h"
#include "support/TestSupport.h"

namespace scenegl {

using testsupport::content;

inline std::string rgb(const std::vector<int>& p) {
    return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
}

class SceneFixture : public ::testing::Test {
protected:
    // Opens the archive of the entries and "data/material.cgfx", then the contexts.
    static void open(std::map<std::string, std::string> entries) {
        entries["data/material.cgfx"] = content("data/material.cgfx");
        testsupport::openArchive(entries);
        gl = new testsupport::GLContext(64, 64);
        ASSERT_TRUE(gl->ok());
        shaderManager.enable = true;
        ASSERT_TRUE(shaderManager.createContext());
    }
    static void TearDownTestSuite() {
        delete gl;
        gl = nullptr;
    }
    // A black frame, no light enabled, white current colour, the shader node on.
    void SetUp() override {
        shaderManager.enable = true;
        glViewport(0, 0, 64, 64);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDisable(GL_DEPTH_TEST);
        glColor4f(1, 1, 1, 1);
        for (int i = 0; i < 8; ++i) glDisable(GL_LIGHT0 + i);
    }
    // The scene of an archive file, initialised.
    std::unique_ptr<qScene> load(const std::string& file) {
        auto s = std::make_unique<qScene>();
        s->fileName = file;
        EXPECT_TRUE(s->init()) << file;
        return s;
    }
    std::vector<int> at(int x, int y) const { return gl->pixel(x, y); }

    inline static testsupport::GLContext* gl = nullptr;
};

}  // namespace scenegl
