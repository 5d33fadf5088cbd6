// The start-up dialog and the debug title, with the real program under X.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <regex>
#include <string>
#include <thread>

#include "support/TestSupport.h"

namespace {

// Set once the window layer opens the show's window after the dialog.
constexpr bool kShowWindowBuilt = false;
const char* const kNoShowWindow = "the show's window is not built on this branch yet";

std::string run(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buffer[512];
    while (size_t n = fread(buffer, 1, sizeof buffer, p)) out.append(buffer, n);
    pclose(p);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

// The program running in a folder with its archive; stderr goes to a file.
class Program {
public:
    Program(const std::string& dir, const std::string& demoXml) : dir(dir), errPath(dir + "/stderr.txt") {
        testsupport::writeZip(dir + "/data.dat", {{"data/demo.xml", demoXml}});
        pid = fork();
        if (pid == 0) {
            if (chdir(dir.c_str()) != 0) _exit(120);
            int fd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd >= 0) dup2(fd, 2);
            setenv("MORVANE_DIALOG_LOG", "1", 1);
            setenv("MORVANE_ANSWER", "yes", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            const std::string binary = std::string(MORVANE_BINARY_DIR) + "/tramodine";
            execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~Program() {
        if (pid > 0 && !exited) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // The exit code, or -1000 after the timeout (the program is then killed).
    int waitExit(double seconds) {
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < until) {
            int status = 0;
            pid_t r = waitpid(pid, &status, WNOHANG);
            if (r == pid) {
                exited = true;
                if (WIFEXITED(status)) return static_cast<signed char>(WEXITSTATUS(status));
                return -2000 - (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1000;
    }
    bool running() {
        if (exited) return false;
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            exited = true;
            exitStatus = status;
            return false;
        }
        return true;
    }
    std::string stderrText() const { return testsupport::readFile(errPath); }

    std::string dir;
    std::string errPath;
    pid_t pid = -1;
    bool exited = false;
    int exitStatus = 0;
};

// The id of the first window whose name is exactly `title`, or "" after the timeout.
std::string waitForWindow(const std::string& title, double seconds, Program* program = nullptr) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        std::string ids = run("xdotool search --name '^" + title + "$' 2>/dev/null");
        if (!ids.empty()) return ids.substr(0, ids.find('\n'));
        if (program && !program->running()) return "";
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return "";
}

std::string dialogXml(const std::string& title, const std::string& extra = "") {
    return "<engine><window dialog=\"true\" title=\"" + title + "\"/>" + extra + "</engine>";
}

class DialogE2E : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
        if (run("command -v xdotool").empty()) GTEST_SKIP() << "needs xdotool";
    }
    testsupport::TempDir dir;
};

}  // namespace

TEST_F(DialogE2E, OpensWithTheWindowTitleAsCaptionAndShowsTheGLVendor) {
    const std::string title = "Dialog Caption Check";
    Program program(dir.path(), dialogXml(title));
    std::string window = waitForWindow(title, 20, &program);
    ASSERT_FALSE(window.empty()) << program.stderrText();
    EXPECT_EQ(run("xdotool getwindowname " + window), title);
    // The dialog is sized from its template (242 x 143 dialog units).
    std::string geometry = run("xdotool getwindowgeometry " + window);
    EXPECT_NE(geometry.find("363x232"), std::string::npos) << geometry;
    run("xdotool key --window " + window + " Escape");
    EXPECT_EQ(program.waitExit(20), 0);

    const std::string log = program.stderrText();
    std::smatch m;
    ASSERT_TRUE(std::regex_search(log, m, std::regex("dialog control 1001: text=([^\n]*) checked"))) << log;
    EXPECT_FALSE(std::string(m[1]).empty()) << "vendor line empty:\n" << log;
    EXPECT_NE(log.find("dialog control 1003: text=" ), std::string::npos);
    EXPECT_NE(log.find("dialog open: caption=" + title), std::string::npos) << log;
}

TEST_F(DialogE2E, EscapeEndsWithCodeZeroAndNoShowWindow) {
    const std::string title = "Dialog Escape Check";
    Program program(dir.path(), dialogXml(title));
    std::string window = waitForWindow(title, 20, &program);
    ASSERT_FALSE(window.empty()) << program.stderrText();
    run("xdotool key --window " + window + " Escape");
    // No window of that title may appear again before the program ends.
    bool sawShowWindow = false;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (program.running() && std::chrono::steady_clock::now() < until) {
        std::string ids = run("xdotool search --name '^" + title + "$' 2>/dev/null");
        if (!ids.empty() && ids.find(window) == std::string::npos) sawShowWindow = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_FALSE(program.running());
    ASSERT_TRUE(WIFEXITED(program.exitStatus));
    EXPECT_EQ(WEXITSTATUS(program.exitStatus), 0);
    EXPECT_FALSE(sawShowWindow);
    EXPECT_NE(program.stderrText().find("dialog result: 0"), std::string::npos) << program.stderrText();
}

TEST_F(DialogE2E, ReturnStartsTheShowWithThePreselectedMode) {
    const std::string title = "Dialog Return Check";
    Program program(dir.path(), dialogXml(title));
    std::string window = waitForWindow(title, 20, &program);
    ASSERT_FALSE(window.empty()) << program.stderrText();
    run("xdotool key --window " + window + " Return");

    // Xvfb lists one mode, the screen's own at 0 Hz: it is item 0 and preselected,
    // and the window radio stays checked.
    if (!kShowWindowBuilt) {
        EXPECT_EQ(program.waitExit(30), 0);
        const std::string log = program.stderrText();
        EXPECT_NE(log.find("dialog result: 1"), std::string::npos) << log;
        EXPECT_NE(log.find("dialog control 1004: text= checked=0 enabled=1 items=1 selected=1024 x 768 0 Hz"),
                  std::string::npos)
            << log;
        EXPECT_NE(log.find("dialog control 1005: text=window checked=1"), std::string::npos) << log;
        GTEST_SKIP() << kNoShowWindow << "; the dialog part was checked";
    }
    std::string show = waitForWindow(title, 30, &program);
    ASSERT_FALSE(show.empty()) << program.stderrText();
    EXPECT_NE(show, window);
    std::string geometry = run("xdotool getwindowgeometry " + show);
    EXPECT_NE(geometry.find("1024x768"), std::string::npos) << geometry;
    run("xdotool key --window " + show + " Escape");
    EXPECT_EQ(program.waitExit(30), 0);
}

TEST_F(DialogE2E, DebugTitleIsReadBackFromTheShowWindow) {
    if (!kShowWindowBuilt) GTEST_SKIP() << kNoShowWindow;
    const std::string xml =
        "<engine><window title=\"Debug Title Check\"/><debug title=\"time\"/></engine>";
    Program program(dir.path(), xml);
    // The title becomes "mm:ss seconds" from the first frame on.
    const std::regex timeTitle("^[0-9]{2}:[0-9]{2} -?[0-9]+\\.[0-9]{6}$");
    std::string seen;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (program.running() && std::chrono::steady_clock::now() < until) {
        std::string ids = run("xdotool search --name '^[0-9]{2}:[0-9]{2} ' 2>/dev/null");
        if (!ids.empty()) {
            seen = run("xdotool getwindowname " + ids.substr(0, ids.find('\n')));
            if (std::regex_match(seen, timeTitle)) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(std::regex_match(seen, timeTitle)) << "title: " << seen << "\n" << program.stderrText();
}
