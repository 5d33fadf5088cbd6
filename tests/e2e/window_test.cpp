// The program's window under Xvfb: title, position, keys that end the show,
// full screen and the refused display mode.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "support/PrivateDisplay.h"
#include "support/ShowArchive.h"
#include "support/TestSupport.h"

namespace {

using namespace std::chrono_literals;

// Runs a command through popen's shell and returns its standard output without trailing newlines
// or carriage returns. It returns "" when popen fails and never reports the exit status, so
// callers such as the `command -v` checks test for empty output instead.
std::string shell(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

// The show, run in a folder of its own with a complete archive of the given demo.xml.
class Show {
public:
    // Writes the archive as data.dat in a fresh temporary folder, then forks. The child moves into
    // that folder, sets the extra variables, sends standard error to stderr.txt and execs
    // tramodine. The exit codes 120, 121 and 122 tell which child step failed: chdir, freopen or
    // execl.
    Show(const std::string& demoXml, const std::map<std::string, std::string>& env = {}) {
        testsupport::writeZip(dir.file("data.dat"), testsupport::showArchive(demoXml));
        pid = fork();
        if (pid == 0) {
            if (chdir(dir.path().c_str()) != 0) _exit(120);
            // Set only in the child, so the test process's own environment stays as it was.
            for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
            if (!freopen(dir.file("stderr.txt").c_str(), "w", stderr)) _exit(121);
            std::string binary = std::string(MORVANE_BINARY_DIR) + "/tramodine";
            execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
            _exit(122);
        }
    }
    // Kills and reaps the program only while no status has been collected. Once exitCode has
    // reaped it, the pid is not signalled again.
    ~Show() {
        if (pid > 0 && !status) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    // Copying is refused: two copies would both kill and wait on one pid.
    Show(const Show&) = delete;
    Show& operator=(const Show&) = delete;

    // The exit code, or -1000 when the program is still running after the timeout.
    int exitCode(std::chrono::milliseconds timeout = 15s) {
        auto until = std::chrono::steady_clock::now() + timeout;
        while (!status) {
            int s = 0;
            if (waitpid(pid, &s, WNOHANG) == pid) {
                status = s;
                break;
            }
            // With a zero timeout this returns after a single poll.
            if (std::chrono::steady_clock::now() > until) return -1000;
            std::this_thread::sleep_for(20ms);
        }
        int s = *status;
        return WIFEXITED(s) ? WEXITSTATUS(s) : 128 + WTERMSIG(s);
    }
    // A single non-blocking check: -1000 means no status has been collected yet.
    bool running() {
        return exitCode(0ms) == -1000;
    }
    // The program's visible window, "" when none shows within the timeout.
    std::string window(std::chrono::milliseconds timeout = 15s) {
        auto until = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < until && running()) {
            std::string ids = shell("xdotool search --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null");
            if (!ids.empty()) return ids.substr(0, ids.find('\n'));
            std::this_thread::sleep_for(50ms);
        }
        return "";
    }
    // Each space-separated name in `keys` is a separate press, e.g. "a space" is two keys.
    void key(const std::string& window, const std::string& keys) {
        shell("xdotool key --window " + window + " " + keys + " 2>/dev/null");
    }
    std::string errors() { return testsupport::readFile(dir.file("stderr.txt")); }
    void signal(int sig) { kill(pid, sig); }

private:
    testsupport::TempDir dir;
    pid_t pid = -1;
    std::optional<int> status;
};

struct Geometry {
    int x = -1, y = -1, width = -1, height = -1;
};

// Parses the KEY=VALUE lines of xdotool's --shell output. Any field that does not appear stays -1,
// so a failed query fails the size and position checks.
Geometry geometryOf(const std::string& window) {
    std::istringstream in(shell("xdotool getwindowgeometry --shell " + window));
    Geometry g;
    std::string line;
    while (std::getline(in, line)) {
        auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string k = line.substr(0, eq);
        int v = std::atoi(line.c_str() + eq + 1);
        if (k == "X") g.x = v;
        if (k == "Y") g.y = v;
        if (k == "WIDTH") g.width = v;
        if (k == "HEIGHT") g.height = v;
    }
    return g;
}

// Reads the width, then the height; both stay 0 when the output does not parse.
std::pair<int, int> screenSize() {
    std::istringstream in(shell("xdotool getdisplaygeometry"));
    int w = 0, h = 0;
    in >> w >> h;
    return {w, h};
}

// Music off: the show's clock is the timer.
std::string config(const std::string& windowAttributes, const std::string& demo = "<part start=\"0\" end=\"30\"/>") {
    // The default demo is a part from 0 to 30 seconds, long enough that only a key or a signal
    // ends the show within the tests' timeouts.
    return "<engine><window title=\"Tramodine e2e\" " + windowAttributes + "/><music enable=\"0\"/>" + demo +
           "</engine>";
}

// Each test on an X server of its own: focus and keys stay this test's, and
// the server never resets because another test's last client left.
class WindowE2E : public ::testing::Test {
protected:
    // Skips when a tool is missing; otherwise starts an Xvfb of the test's own and points DISPLAY
    // at it for the test's duration.
    void SetUp() override {
        if (shell("command -v xdotool").empty() || shell("command -v Xvfb").empty())
            GTEST_SKIP() << "needs xdotool and Xvfb";
        display = std::make_unique<testsupport::PrivateDisplay>();
        ASSERT_FALSE(display->name.empty()) << "no X server of our own";
        env = std::make_unique<testsupport::ScopedEnv>("DISPLAY", display->name);
    }
    void TearDown() override {
        // Restores DISPLAY before the server goes away, in the reverse order of SetUp.
        env.reset();
        display.reset();
    }
    std::unique_ptr<testsupport::PrivateDisplay> display;
    std::unique_ptr<testsupport::ScopedEnv> env;
};

TEST_F(WindowE2E, TitledCentredWindowEndsWithEscape) {
    Show show(config("width=\"640\" height=\"480\""));
    std::string w = show.window();
    ASSERT_FALSE(w.empty()) << show.errors();
    EXPECT_EQ(shell("xdotool getwindowname " + w), "Tramodine e2e");
    auto [sw, sh] = screenSize();
    Geometry g = geometryOf(w);
    EXPECT_EQ(g.width, 640);
    EXPECT_EQ(g.height, 480);
    // Centred on the screen: a 1280-wide screen puts x at (1280 - 640) / 2 = 320.
    EXPECT_EQ(g.x, (sw - 640) / 2);
    EXPECT_EQ(g.y, (sh - 480) / 2);
    // Without resize the size is fixed.
    EXPECT_NE(shell("xprop -id " + w + " WM_NORMAL_HINTS").find("maximum size: 640 by 480"), std::string::npos);
    // The show keeps running until a key ends it.
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(show.running());
    show.key(w, "Escape");
    EXPECT_EQ(show.exitCode(), 0) << show.errors();
}

TEST_F(WindowE2E, AltF4AndEndRequestsCloseWithCodeZero) {
    {
        Show show(config("resize=\"1\""));
        std::string w = show.window();
        ASSERT_FALSE(w.empty()) << show.errors();
        // With resize on, the window gives no maximum size hint.
        EXPECT_EQ(shell("xprop -id " + w + " WM_NORMAL_HINTS").find("maximum size"), std::string::npos);
        show.key(w, "a space");
        // A chord can lose its Alt when the focus moves between the two keys: try again then.
        int code = -1000;
        // Up to five presses, each followed by a wait of up to 2 s. The loop stops once an exit
        // code is known.
        for (int attempt = 0; attempt < 5 && code == -1000; ++attempt) {
            show.key(w, "alt+F4");
            code = show.exitCode(2s);
        }
        EXPECT_EQ(code, 0) << show.errors();
    }
    {
        Show show(config(""));
        ASSERT_FALSE(show.window().empty()) << show.errors();
        // A SIGTERM must end the program with 0; death by the signal itself would read as 143
        // here.
        show.signal(SIGTERM);
        EXPECT_EQ(show.exitCode(), 0) << show.errors();
    }
}

TEST_F(WindowE2E, ShowWithoutAnEndQuitsAfterItsFirstFrame) {
    // Without music the end is 0.
    Show show("<engine><window/><music enable=\"0\"/><part/></engine>");
    EXPECT_EQ(show.exitCode(), 0) << show.errors();
}

TEST_F(WindowE2E, FullScreenInTheDisplaysMode) {
    auto [sw, sh] = screenSize();
    Show show(config("fullscreen=\"true\" width=\"" + std::to_string(sw) + "\" height=\"" + std::to_string(sh) + "\""),
              {{"MORVANE_ANSWER", "no"}});
    std::string w = show.window();
    ASSERT_FALSE(w.empty()) << show.errors();
    Geometry g = geometryOf(w);
    EXPECT_EQ(g.x, 0);
    EXPECT_EQ(g.y, 0);
    EXPECT_EQ(g.width, sw);
    EXPECT_EQ(g.height, sh);
    show.key(w, "Escape");
    EXPECT_EQ(show.exitCode(), 0) << show.errors();
    EXPECT_EQ(show.errors().find("ChangeDisplaySettings"), std::string::npos);
}

TEST_F(WindowE2E, RefusedModeAsksUnderTheWindowTitle) {
    const std::string question = "Tramodine e2e: ChangeDisplaySettings Error!\nDo you want to use window mode?";
    // Xvfb offers its screen size only: 640 x 480 is refused.
    {
        // Answering "yes" falls back to a centred window of the asked size, under the configured
        // title.
        Show show(config("fullscreen=\"1\" width=\"640\" height=\"480\""), {{"MORVANE_ANSWER", "yes"}});
        std::string w = show.window();
        ASSERT_FALSE(w.empty()) << show.errors();
        auto [sw, sh] = screenSize();
        Geometry g = geometryOf(w);
        EXPECT_EQ(g.width, 640);
        EXPECT_EQ(g.height, 480);
        EXPECT_EQ(g.x, (sw - 640) / 2);
        EXPECT_EQ(shell("xdotool getwindowname " + w), "Tramodine e2e");
        show.key(w, "Escape");
        EXPECT_EQ(show.exitCode(), 0) << show.errors();
        EXPECT_NE(show.errors().find(question), std::string::npos) << show.errors();
    }
    {
        Show show(config("fullscreen=\"1\" width=\"640\" height=\"480\""), {{"MORVANE_ANSWER", "no"}});
        // Answering "no" ends the program with 255, and no window is looked for.
        EXPECT_EQ(show.exitCode(), 255);
        EXPECT_NE(show.errors().find(question), std::string::npos) << show.errors();
    }
}

}  // namespace
