/*
 * Checks qProgress without a GL context: readParameters clamps max and sleep, and step counts
 * nothing until init is called. finish prints the count only with debug and ends the program when
 * the answer is "no". init exits if a picture is missing from the archive.
 */
#include <gtest/gtest.h>

#include "core/globals.h"
#include "support/TestImages.h"

namespace {

TEST(ProgressSettings, OutOfRangeValuesAreHeldToSaneOnes) {
    struct Case {
        const char* max;
        const char* sleep;
        uint32_t expectedMax, expectedSleep;
    };
    // A max of zero, a negative max or a non-numeric max becomes 1, and a bad sleep becomes 0; "7"
    // with "x" keeps 7 and drops only the sleep.
    const Case cases[] = {
        {"20", "100", 20, 100}, {"0", "0", 1, 0}, {"-3", "-5", 1, 0}, {"abc", "", 1, 0}, {"7", "x", 7, 0},
    };
    for (const Case& c : cases) {
        qProgress p(nullptr);
        p.attributes = {{"max", c.max}, {"sleep", c.sleep}, {"debug", "yes"}};
        p.readParameters();
        EXPECT_EQ(p.max, c.expectedMax) << c.max;
        EXPECT_EQ(p.sleep, c.expectedSleep) << c.sleep;
        EXPECT_TRUE(p.debug);
    }
}

// enable stays false until init, so steps, including formatted ones, leave count at zero.
TEST(ProgressSteps, BeforeInitNothingIsCounted) {
    qProgress p(nullptr);
    EXPECT_FALSE(p.enable);
    p.step("start init");
    p.step("init music:%s", "music.mp3");
    EXPECT_EQ(p.count, 0u);
}

TEST(ProgressFinish, ShowsTheCountOnlyWithDebug) {
    qProgress p(nullptr);
    p.count = 42;
    ::testing::internal::CaptureStderr();
    p.finish();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    p.debug = true;
    ::testing::internal::CaptureStderr();
    p.finish();
    // The line reads "Morvane: " followed by the count, then a newline.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Morvane: 42\n");
}

TEST(ProgressFinish, NoEndsTheProgramWithCodeOne) {
    qProgress p(nullptr);
    p.debug = true;
    // The death test runs its block in a child process, so the setenv here does not reach the
    // other tests.
    EXPECT_EXIT(
        {
            setenv("MORVANE_ANSWER", "no", 1);
            p.finish();
        },
        ::testing::ExitedWithCode(1), "Morvane: 0");
}

TEST(ProgressInit, AMissingPictureEndsTheProgram) {
    testsupport::openArchive({{"data/filter1.jpg", "x"}});
    qProgress p(nullptr);
    // The archive holds only filter1.jpg, so the moon picture is missing; the dot in the expected
    // text is a regex wildcard and also matches the slash.
    EXPECT_EXIT(p.init(), ::testing::ExitedWithCode(255), "data.moon1.jpg NOT FOUND!");
}

}  // namespace
