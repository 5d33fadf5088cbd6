#pragma once
// Runs the real program for end-to-end tests.
//
//   testsupport::ProgramRunner p;                 // fresh working folder
//   p.writeArchive({{"data/demo.xml", xml}});     // data.dat in that folder
//   p.setEnv("MORVANE_ANSWER", "no");             // overrides for the child only
//   ProgramResult r = p.run(10);                  // start, wait, kill after 10 s
//   EXPECT_EQ(r.exitCode, 255);
//   EXPECT_EQ(r.errLines(), (std::vector<std::string>{"Morvane: CAN NOT OPEN ZIP FILE data.dat"}));
//
// A windowed run:
//
//   ASSERT_TRUE(p.start());
//   std::string id = p.waitForWindow("^Tramodine$", 10);   // or waitForProgramWindow(10)
//   EXPECT_EQ(ProgramRunner::windowTitle(id), "Tramodine");
//   ProgramRunner::sendKey(id, "Escape");
//   ProgramResult r = p.wait(10);
//
// The child inherits the test's environment (under ctest: MORVANE_ANSWER=yes,
// SDL_AUDIODRIVER=dummy, and DISPLAY from xvfb-run for e2e tests) plus the
// overrides; MORVANE_ANSWER=yes and SDL_AUDIODRIVER=dummy are added when the
// test's environment lacks them and no override names them, and
// XDG_CACHE_HOME is a fresh folder of the runner's (the program's disk cache
// starts empty) unless an override names it. Standard input is /dev/null; standard output and error are
// collected. The child leads its own process group, and a timeout or the
// runner's destructor kills that whole group. Window helpers use xdotool on the
// X display named by DISPLAY; they return "" / false when there is none.
#include <map>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace testsupport {

struct ProgramResult {
    int exitCode = -1;      // 0 to 255 when the program exited; -1 otherwise
    int signal = 0;         // the signal that ended it (SIGKILL after a timeout), 0 when it exited
    bool timedOut = false;  // the runner killed it after the timeout
    std::string err;        // all of standard error
    std::string out;        // all of standard output
    // Standard error split into lines, without the line ends.
    std::vector<std::string> errLines() const;
};

// build/tramodine of this build tree.
std::string programPath();

struct WindowPixels {
    int width = 0;
    int height = 0;
    std::string rgb;
};

class ProgramRunner {
public:
    explicit ProgramRunner(const std::string& binary = programPath());
    ~ProgramRunner();
    ProgramRunner(const ProgramRunner&) = delete;
    ProgramRunner& operator=(const ProgramRunner&) = delete;

    // The program's working folder.
    const std::string& workDir() const { return work; }
    // Writes data.dat (a zip of name -> bytes, "/" separators) into the working folder.
    void writeArchive(const std::map<std::string, std::string>& entries, bool store = false);
    // Writes any file into the working folder.
    void writeWorkFile(const std::string& name, const std::string& bytes);

    // Environment of the child: set or remove a variable.
    void setEnv(const std::string& name, const std::string& value);
    void unsetEnv(const std::string& name);
    // Command-line arguments after the program name.
    std::vector<std::string> arguments;

    // Starts the program; false when it is already running or cannot be started.
    bool start();
    // True while the started program has not ended.
    bool running();
    int pid() const { return child; }
    // Waits for the end; after timeoutSeconds the process group is killed.
    ProgramResult wait(double timeoutSeconds);
    // start() and wait(); a failed start gives exitCode -1.
    ProgramResult run(double timeoutSeconds);

    // Id of the first visible window whose title matches the extended regular
    // expression; "" when none appeared within the timeout or the program ended.
    std::string waitForWindow(const std::string& titleRegex, double timeoutSeconds);
    // Id of the first visible window of this program (by its _NET_WM_PID).
    std::string waitForProgramWindow(double timeoutSeconds);
    // Title of a window; "" when it cannot be read.
    static std::string windowTitle(const std::string& windowId);
    // What the window shows, as RGB bytes, top row first (through xwd and
    // ImageMagick's convert); false when it cannot be read.
    static bool windowPixels(const std::string& windowId, WindowPixels& out);
    // Title of the active window (or of the focused one without a window manager).
    static std::string activeWindowTitle();
    // Gives the window the input focus and sends one key to it; key names as
    // xdotool knows them: "Escape", "space", "Left", "Right", "w".
    static bool sendKey(const std::string& windowId, const std::string& key);
    // Only the press, or only the release, of a key: a press that must reach
    // a frame is held until the test sees that frame. The focused window gets
    // them as typed keys, which an X server with auto-repeat repeats while
    // held; a PrivateDisplay has it off.
    static bool pressKey(const std::string& windowId, const std::string& key);
    static bool releaseKey(const std::string& windowId, const std::string& key);

    // Runs a command, collecting its standard output; returns its exit code
    // (-1 when it could not run or did not end within the timeout).
    static int capture(const std::vector<std::string>& argv, std::string& output, double timeoutSeconds = 10);

private:
    void kill();
    std::string binaryPath;
    TempDir dir;
    std::string work;
    std::map<std::string, std::string> envSet;
    std::vector<std::string> envUnset;
    int child = -1;
    bool ended = false;
    int status = 0;
};

}  // namespace testsupport
