#include <gtest/gtest.h>
#include <epoxy/gl.h>

#include <memory>

#include "assets/qDisplayList.h"
#include "support/GLDraw.h"
#include "support/TestSupport.h"

namespace {

using namespace testsupport;

class DisplayListGL : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gl.ok());
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_TEXTURE_2D);
        clear();
    }
    void clear() {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // Records a full-view quad of one colour.
    void record(qDisplayList& list, float r, float g, float b) {
        list.begin();
        glColor3f(r, g, b);
        drawFullQuad();
        list.end();
    }
    std::vector<int> centre() { return gl.pixel(16, 16); }

    GLContext gl{32, 32};
};

}  // namespace

TEST_F(DisplayListGL, AFreshObjectHasNoRangeAndReplaysNothing) {
    qDisplayList list;
    EXPECT_EQ(list.tag, "displaylist");
    EXPECT_EQ(list.first, 0u);
    EXPECT_EQ(list.count, 1);
    EXPECT_EQ(list.update(3.0f), 0.0f);
    list.end();  // no range: nothing to close
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_TRUE(near(centre(), 0, 0, 0, 0));
}

TEST_F(DisplayListGL, RecordingCompilesWithoutDrawingAndUpdateReplays) {
    qDisplayList list;
    record(list, 1, 0, 0);
    ASSERT_NE(list.first, 0u);
    EXPECT_EQ(list.count, 1);
    EXPECT_TRUE(glIsList(list.first));
    EXPECT_TRUE(near(centre(), 0, 0, 0, 0)) << "compiled, not executed";
    EXPECT_EQ(list.update(0), 0.0f);
    EXPECT_TRUE(near(centre(), 255, 0, 0, 0));
    clear();
    list.update(0);
    EXPECT_TRUE(near(centre(), 255, 0, 0, 0)) << "replays as often as asked";
}

TEST_F(DisplayListGL, RecordingAgainDeletesTheOldListAndPlaysTheLatest) {
    qDisplayList list;
    record(list, 1, 0, 0);
    const unsigned old = list.first;
    record(list, 0, 0, 1);
    EXPECT_FALSE(glIsList(old));
    ASSERT_TRUE(glIsList(list.first));
    EXPECT_EQ(list.count, 1);
    list.update(0);
    EXPECT_TRUE(near(centre(), 0, 0, 255, 0));
}

TEST_F(DisplayListGL, CreateReplacesARecordingWithAFreshRange) {
    qDisplayList list;
    record(list, 1, 0, 0);
    const unsigned recorded = list.first;
    const unsigned first = list.create(256);
    EXPECT_EQ(first, list.first);
    EXPECT_EQ(list.count, 256);
    EXPECT_FALSE(glIsList(recorded) && recorded != first);
    for (unsigned i = 0; i < 256; ++i) EXPECT_TRUE(glIsList(first + i)) << i;
    // setListBase points glCallLists at the range.
    glNewList(first + 7, GL_COMPILE);
    glColor3f(0, 1, 0);
    drawFullQuad();
    glEndList();
    list.setListBase();
    const unsigned char code = 7;
    glCallLists(1, GL_UNSIGNED_BYTE, &code);
    glListBase(0);
    EXPECT_TRUE(near(centre(), 0, 255, 0, 0));
}

TEST_F(DisplayListGL, DestroyingTheObjectKeepsItsLists) {
    unsigned name = 0;
    {
        auto list = std::make_unique<qDisplayList>();
        record(*list, 1, 1, 0);
        name = list->first;
    }
    ASSERT_TRUE(glIsList(name));
    glCallList(name);
    EXPECT_TRUE(near(centre(), 255, 255, 0, 0));
}
