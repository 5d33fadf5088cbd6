// The program with its music: a short track plays and the program ends
// cleanly; a track that is not audio, or is missing, ends with its message.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <map>
#include <regex>
#include <string>

#include "support/PrivateDisplay.h"
#include "support/ShowArchive.h"
#include "support/TestSupport.h"
#include "support/ToneMp3.h"

using namespace testsupport;

namespace {

struct ShowRun {
    int exitCode;
    std::string errors;
};

// Runs the show on an X server of its own (a shared one resets when another
// test's last client leaves, dropping connections meanwhile).
ShowRun runShow(const std::map<std::string, std::string>& archive, const std::string& audioDriver,
                const std::string& moreEnv = "") {
    TempDir dir;
    writeZip(dir.file("data.dat"), archive);
    PrivateDisplay display;
    if (display.name.empty()) return {-2000, "no X server of our own"};
    std::string env = audioDriver.empty() ? "env -u SDL_AUDIODRIVER " : "env SDL_AUDIODRIVER=" + audioDriver + " ";
    env += moreEnv + " MORVANE_ANSWER=yes DISPLAY=" + display.name + " ";
    std::string command = "cd '" + dir.path() + "' && " + env + "timeout 60 '" MORVANE_BINARY_DIR "/tramodine' 2>'" +
                          dir.file("stderr.txt") + "' >/dev/null";
    int status = std::system(command.c_str());
    ShowRun run{WIFEXITED(status) ? WEXITSTATUS(status) : -1000, readFile(dir.file("stderr.txt"))};
    return run;
}

// The demo ends with the track.
const std::string kConfig = "<engine><music/><part name=\"demo\"/></engine>\n";

std::map<std::string, std::string> withTrack(const std::string& bytes) {
    std::map<std::string, std::string> archive = showArchive(kConfig);
    archive["music.mp3"] = bytes;
    return archive;
}

}  // namespace

TEST(MusicE2E, AShortTrackPlaysAndTheProgramEndsCleanly) {
    std::string track = toneMp3(44100, 2, 13230, 440.0);  // 0.3 s
    // No sound card: the default device fails and the silent one plays; then
    // SDL's dummy driver as a sound device with its own output thread.
    for (const std::string driver : {"", "dummy"}) {
        ShowRun run = runShow(withTrack(track), driver);
        EXPECT_EQ(run.exitCode, 0) << "driver '" << driver << "'\n" << run.errors;
        EXPECT_EQ(run.errors.find("BASS ERROR"), std::string::npos) << run.errors;
    }
}

TEST(MusicE2E, NoSoundDeviceSaysSoInOneLine) {
    // ALSA asked for a device that does not exist fails on any machine, and
    // would write its own diagnostics.
    ShowRun run = runShow(withTrack(toneMp3(44100, 2, 13230, 440.0)), "alsa", "AUDIODEV=morvane-no-such-device");
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_TRUE(std::regex_match(run.errors, std::regex("music: no sound device \\([^\n]+\\): playing on the silent device\n")))
        << run.errors;
}

TEST(MusicE2E, BadOrMissingTrackEndsWithItsMessage) {
    struct Case {
        std::map<std::string, std::string> archive;
        const char* message;
    };
    const Case cases[] = {
        {withTrack("ID3 but nothing after it"), "Morvane: BASS ERROR!\nunsupported file format"},
        {withTrack(""), "Morvane: BASS ERROR!\nunsupported file format"},
        {showArchive(kConfig), "Morvane: FILE NOT FOUND music.mp3 IN data.dat"},
    };
    for (const Case& c : cases) {
        ShowRun run = runShow(c.archive, "");
        EXPECT_EQ(run.exitCode, 255) << run.errors;
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
    }
}

TEST(MusicE2E, DisabledMusicNeedsNoTrack) {
    ShowRun run = runShow(showArchive("<engine><music enable=\"false\"/><part name=\"demo\"/></engine>\n"), "");
    EXPECT_EQ(run.exitCode, 0) << run.errors;
}
