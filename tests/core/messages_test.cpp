/*
 * Tests the fatal-error and question helpers: their prefixed stderr text, their exit codes of 255
 * and 1, the cut applied to long texts and the exit hook that catchFatal uses. MORVANE_ANSWER is
 * set to yes before each test so that a question is answered without a dialog. Tests that switch
 * it to no set it back to yes before they return.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/messages.h"
#include "platform/msgbox/MessageBox.h"
#include "support/FatalTrap.h"
#include "support/TestSupport.h"

namespace {
struct Messages : ::testing::Test {
    // This variable answers the question box: with yes, askOrQuit returns IDYES; with no, the
    // process exits with code 1.
    void SetUp() override { setenv("MORVANE_ANSWER", "yes", 1); }
};
}  // namespace

TEST_F(Messages, FatalErrorPrintsAndExitsWith255) {
    // The C string holds a single backslash, and the regex needs one escaped backslash to match
    // it, hence four in the source.
    EXPECT_EXIT(fatalError("FILE NOT FOUND %s IN %s", "data\\x.jpg", "data.dat"), ::testing::ExitedWithCode(255),
                "^Morvane: FILE NOT FOUND data\\\\x\\.jpg IN data\\.dat\n$");
    // A null format prints "(NULL)" instead of crashing.
    EXPECT_EXIT(fatalError(nullptr), ::testing::ExitedWithCode(255), "^Morvane: \\(NULL\\)\n$");
    // An argument that holds a format is printed as it is.
    EXPECT_EXIT(fatalError("%s", "%d %s %n"), ::testing::ExitedWithCode(255), "^Morvane: %d %s %n\n$");
}

TEST_F(Messages, FatalErrorCutsLongTexts) {
    testsupport::TempDir dir;
    std::string log = dir.file("stderr.txt");
    std::string huge(100000, 'a');
    EXPECT_EXIT(
        {
            if (!std::freopen(log.c_str(), "w", stderr)) std::exit(3);
            fatalError("%s", huge.c_str());
        },
        ::testing::ExitedWithCode(255), "");
    // 100000 characters are cut to 65535, followed by the newline.
    EXPECT_EQ(testsupport::readFile(log), "Morvane: " + std::string(65535, 'a') + "\n");
}

TEST_F(Messages, AskOrQuitAnswers) {
    EXPECT_EQ(askOrQuit("LOAD PART ERROR: %s", "part3"), IDYES);
    EXPECT_EQ(askOrQuit(nullptr), IDYES);
    setenv("MORVANE_ANSWER", "no", 1);
    EXPECT_EXIT(askOrQuit("LOAD PART ERROR: %s", "part3"), ::testing::ExitedWithCode(1),
                "^Morvane: LOAD PART ERROR: part3\n$");
    // A pair prints as "first,second", a bool prints as TRUE, and a float uses the six-decimal %f
    // spelling.
    EXPECT_EXIT(askOrQuitValue(std::make_pair(3, -4)), ::testing::ExitedWithCode(1), "^Morvane: 3,-4\n$");
    EXPECT_EXIT(askOrQuitValue(true), ::testing::ExitedWithCode(1), "^Morvane: TRUE\n$");
    EXPECT_EXIT(askOrQuitValue(0.5f), ::testing::ExitedWithCode(1), "^Morvane: 0\\.500000\n$");
    EXPECT_EXIT(askOrQuitDebug(), ::testing::ExitedWithCode(1), "^Morvane: DEBUG\n$");
    setenv("MORVANE_ANSWER", "yes", 1);
}

TEST_F(Messages, WithoutADisplayAQuestionAnswersYes) {
    // With no preset answer and no X11 or Wayland display, the question is printed to stderr and
    // answered yes.
    unsetenv("MORVANE_ANSWER");
    const char* display = std::getenv("DISPLAY");
    std::string saved = display ? display : "";
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    testing::internal::CaptureStderr();
    int answer = askOrQuit("%d steps", 12);
    std::string err = testing::internal::GetCapturedStderr();
    // The saved DISPLAY is restored before the assertions, so a failing check cannot leave it
    // unset for later tests.
    if (!saved.empty()) setenv("DISPLAY", saved.c_str(), 1);
    setenv("MORVANE_ANSWER", "yes", 1);
    EXPECT_EQ(answer, IDYES);
    EXPECT_EQ(err, "Morvane: 12 steps\n");
}

TEST_F(Messages, ExitHookMakesEndingsCatchable) {
    // Tests and fuzz targets catch fatal endings in-process; nothing is shown.
    testing::internal::CaptureStderr();
    // Under the trap, fatalError prints nothing and reports code -1 with the raw, unprefixed text,
    // whereas the untrapped ending exits with 255.
    auto fatal = testsupport::catchFatal([] { fatalError("FILE NOT FOUND %s IN %s", "data\\x.jpg", "data.dat"); });
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_TRUE(fatal);
    EXPECT_EQ(fatal->code, -1);
    EXPECT_EQ(fatal->text, "FILE NOT FOUND data\\x.jpg IN data.dat");

    setenv("MORVANE_ANSWER", "no", 1);
    testing::internal::CaptureStderr();
    // A trapped "no" answer still prints the question before it ends with code 1.
    auto no = testsupport::catchFatal([] { askOrQuit("LOAD PART ERROR: %s", "part3"); });
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Morvane: LOAD PART ERROR: part3\n") << "the question is asked";
    setenv("MORVANE_ANSWER", "yes", 1);
    ASSERT_TRUE(no);
    EXPECT_EQ(no->code, 1);

    // Nested traps: the inner one gives the hook back to the outer one.
    auto outer = testsupport::catchFatal([] {
        // The inner trap catches only its own ending; the outer body goes on to reach "outer".
        EXPECT_TRUE(testsupport::catchFatal([] { fatalError("inner"); }));
        fatalError("outer");
    });
    ASSERT_TRUE(outer);
    EXPECT_EQ(outer->text, "outer");
    // A body that does not end fatally yields an empty result.
    EXPECT_FALSE(testsupport::catchFatal([] {}));
    // Without a trap the ending is the real one again.
    EXPECT_EXIT(fatalError("after"), ::testing::ExitedWithCode(255), "^Morvane: after\n$");
}
