/*
 * Tests qMusic, which loads its track from the shared archive through fileSystem and plays it as a
 * BASS stream. It drives the demo clock from that stream, from a millisecond counter when music is
 * disabled, or from a fixed step per frame when MORVANE_FRAME_STEP is set. Each frame calls
 * updateTime, reads time and deltaTime, and finishes with endFrame, which makes the current time
 * the last one. handleKeys turns Space, Left and Right into pause and seeks that show at the next
 * updateTime. The suite opens one archive for every test and resets the audio layer, the key table
 * and demo.repeat after each test, since all of them are globals.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "core/globals.h"
#include "platform/audio/Bass.h"
#include "platform/window/Win32.h"
#include "support/FatalTrap.h"
#include "support/PrivateDisplay.h"
#include "support/TestSupport.h"
#include "support/ToneMp3.h"

using namespace testsupport;

namespace {

// Bin 8 << k of a (256 << k)-point spectrum at 44100 Hz.
constexpr double kBinTone = 1378.125;

// Real sleeps, so checks on played time use wide windows.
void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// One archive for the whole program, opened once.
class Music : public ::testing::Test {
protected:
    // The threadsafe style runs each death test in a fresh run of the binary rather than forking a
    // process that may already run other threads. The static directory lives until the process
    // ends, so the archive that fileSystem keeps open stays on disk, and the flag limits open to
    // one call per process.
    static void SetUpTestSuite() {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        static TempDir dir;
        static bool opened = false;
        if (opened) return;
        opened = true;
        writeZip(dir.file("data.dat"), {{"music.mp3", toneMp3(44100, 2, 44100, kBinTone)},
                                        {"data/song.mp3", toneMp3(22050, 1, 22050, 440.0)},
                                        {"notaudio.mp3", "<engine><music/></engine>\n"},
                                        {"empty.mp3", ""}});
        // The working directory changes only for open; later tests read through the archive
        // already open.
        ScopedChdir cd(dir.path());
        fileSystem.open();
    }

    // BASS_Free lets the next test set up the audio layer afresh; the key table and demo.repeat
    // are globals that handleKeys and play read.
    void TearDown() override {
        BASS_Free();
        std::fill(std::begin(mainWindow.keys), std::end(mainWindow.keys), 0);
        demo.repeat = false;
    }

    // Marks the key as held in the shared key table.
    static void press(int key) { mainWindow.keys[key] = 1; }
};

}  // namespace

TEST_F(Music, DefaultsAndSettingsFromTheMusicElement) {
    // A null parent gives the values that hold before any XML is read.
    qMusic defaults(nullptr);
    EXPECT_EQ(defaults.tag, "music");
    EXPECT_EQ(defaults.name, "music.mp3");
    EXPECT_TRUE(defaults.enable);
    EXPECT_EQ(defaults.step, 1.0f);
    EXPECT_EQ(defaults.stream, 0u);
    EXPECT_EQ(defaults.file, nullptr);

    struct Case {
        const char* xml;
        std::string name;
        bool enable;
        float end, start, step;
        bool published;
    };
    // Valid attributes are read, and the three floats are published in floatRegistry under the
    // node path. A non-numeric step and an empty start keep their defaults and publish nothing.
    const Case cases[] = {
        {"<engine><music/></engine>", "music.mp3", true, 0, 0, 1, false},
        {"<engine><music name=\"data\\song.mp3\" enable=\"no\" end=\"12.5\" start=\"1.5\" step=\"2\"/></engine>",
         "data\\song.mp3", false, 12.5f, 1.5f, 2.0f, true},
        {"<engine><music step=\"fast\" start=\"\"/></engine>", "music.mp3", true, 0, 0, 1, false},
    };
    for (const Case& c : cases) {
        // root exists before m is built on it and gets its element only afterwards; loadTree then
        // reads the attributes into m, whose path joins the tags with a dot.
        qXmlNode root("engine");
        qMusic m(&root);
        qXmlDocument doc;
        ASSERT_TRUE(doc.loadBuffer(std::string(c.xml).size(), c.xml));
        root.element = doc.FirstChildElement("engine");
        root.loadTree();
        EXPECT_EQ(m.path, "engine.music");
        EXPECT_EQ(m.name, c.name) << c.xml;
        EXPECT_EQ(m.enable, c.enable) << c.xml;
        EXPECT_EQ(m.end, c.end) << c.xml;
        EXPECT_EQ(m.start, c.start) << c.xml;
        EXPECT_EQ(m.step, c.step) << c.xml;
        if (c.published) {
            EXPECT_EQ(floatRegistry["engine.music.end"], &m.end);
            EXPECT_EQ(floatRegistry["engine.music.start"], &m.start);
            EXPECT_EQ(floatRegistry["engine.music.step"], &m.step);
        } else {
            EXPECT_EQ(floatRegistry.count("engine.music.start"), 0u) << c.xml;
        }
        // Registry entries point into m, so they are removed by address and by name before m goes
        // out of scope and the next case runs.
        floatRegistryRemoveRange(&m, &m + 1);
        floatRegistry.erase("engine.music.end");
        floatRegistry.erase("engine.music.start");
        floatRegistry.erase("engine.music.step");
    }
}

TEST_F(Music, OpenMeasuresTheTrackAndPlayTheClockFollowsIt) {
    qMusic m(nullptr);
    // open reads music.mp3 through the shared cache, so m.file is the buffer fileSystem hands out
    // for that name, and open sets end to the track's length in seconds.
    m.open();
    ASSERT_NE(m.stream, 0u);
    ASSERT_NE(m.file, nullptr);
    EXPECT_EQ(m.file, fileSystem.readFile("music.mp3"));
    EXPECT_FLOAT_EQ(m.end, 1.0f);

    m.play();
    EXPECT_FLOAT_EQ(m.end, 1.0f);
    m.updateTime();
    // The first frame's step is the whole clock.
    EXPECT_FLOAT_EQ(m.deltaTime(), m.time);
    // endFrame makes this frame's time the last one, from which the next deltaTime is measured.
    m.endFrame();
    EXPECT_EQ(m.lastTime, m.time);
    // 200 ms of real time; the window from 0.1 to 0.6 allows for start-up and scheduling.
    sleepMs(200);
    m.updateTime();
    EXPECT_GT(m.time, 0.1f);
    EXPECT_LT(m.time, 0.6f);
    EXPECT_GT(m.deltaTime(), 0.1f);
    // Without demo.repeat the stream is not set to loop.
    EXPECT_EQ(BASS_ChannelFlags(m.stream, 0, 0) & BASS_SAMPLE_LOOP, 0u);
}

TEST_F(Music, PlayStartsAtTheStartSettingAndLoopsWhenTheDemoRepeats) {
    qMusic m(nullptr);
    m.start = 0.5f;
    demo.repeat = true;
    // play starts at start, 0.5, and sets the loop flag because demo.repeat is true.
    m.open();
    m.play();
    m.updateTime();
    EXPECT_GE(m.time, 0.5f);
    EXPECT_LT(m.time, 0.7f);
    EXPECT_EQ(BASS_ChannelFlags(m.stream, 0, 0) & BASS_SAMPLE_LOOP, BASS_SAMPLE_LOOP);
    // Past its end the looping track goes on from its start.
    m.seek(0.9f);
    sleepMs(300);
    m.updateTime();
    // From 0.9, after 0.3 s of play, the one-second track has wrapped to about 0.2, below 0.85.
    EXPECT_LT(m.time, 0.85f);
    EXPECT_EQ(BASS_ChannelIsActive(m.stream), BASS_ACTIVE_PLAYING);
}

TEST_F(Music, SpaceLeftAndRightWithAStream) {
    qMusic m(nullptr);
    m.step = 0.25f;
    m.open();
    m.play();

    // Space toggles pause and is consumed: handleKeys clears it from the key table.
    press(VK_SPACE);
    m.handleKeys();
    EXPECT_EQ(mainWindow.keys[VK_SPACE], 0);
    EXPECT_TRUE(m.paused);
    m.updateTime();
    float held = m.time;
    sleepMs(80);
    m.updateTime();
    EXPECT_EQ(m.time, held) << "the clock stands while paused";

    // Seeks still move the paused clock; Left and Right together end one step on.
    struct Case {
        bool left, right;
        float from, expected;
    };
    // Positions are whole samples at 44100 Hz, so a seek lands within one sample of its target.
    const float tolerance = 1.0f / 44100 + 1e-6f;
    // With step 0.25: Right from 0.3 gives 0.55, Left from 0.55 gives 0.3, and both keys together
    // give 0.55. Left from 0.1 would go below 0, so it leaves the clock at 0.1.
    for (Case c : {Case{false, true, 0.3f, 0.55f}, Case{true, false, 0.55f, 0.3f}, Case{true, true, 0.3f, 0.55f},
                   Case{true, false, 0.1f, 0.1f}}) {
        m.seek(c.from);
        m.updateTime();
        if (c.left) press(VK_LEFT);
        if (c.right) press(VK_RIGHT);
        m.handleKeys();
        EXPECT_EQ(mainWindow.keys[VK_LEFT], 0);
        EXPECT_EQ(mainWindow.keys[VK_RIGHT], 0);
        EXPECT_EQ(m.time, c.from) << "the clock moves at the next update only";
        m.updateTime();
        EXPECT_NEAR(m.time, c.expected, tolerance) << c.left << c.right << " from " << c.from;
    }

    press(VK_SPACE);
    m.handleKeys();
    EXPECT_FALSE(m.paused);
    m.updateTime();
    held = m.time;
    sleepMs(120);
    m.updateTime();
    EXPECT_GT(m.time, held + 0.05f);
}

TEST_F(Music, DisabledMusicCountsMillisecondsAndLeavesKeysAndSpectrum) {
    qMusic m(nullptr);
    m.enable = false;
    m.name = "missing.mp3";  // never read
    m.open();
    EXPECT_EQ(m.stream, 0u);
    EXPECT_EQ(m.file, nullptr);
    EXPECT_FALSE(BASS_Start()) << "the audio layer was never initialised";

    // origin is the millisecond count taken at play, so it is at least the count read just before.
    DWORD before = GetTickCount();
    m.play();
    EXPECT_GE(m.origin, before);
    sleepMs(150);
    m.updateTime();
    EXPECT_GT(m.time, 0.1f);
    EXPECT_LT(m.time, 0.6f);
    m.endFrame();
    sleepMs(20);
    m.updateTime();
    EXPECT_GT(m.deltaTime(), 0.0f);

    // Without a stream, handleKeys leaves the keys in the table and pause stays off.
    press(VK_SPACE);
    press(VK_LEFT);
    press(VK_RIGHT);
    m.handleKeys();
    EXPECT_EQ(mainWindow.keys[VK_SPACE], 1) << "Space is left for the camera";
    EXPECT_EQ(mainWindow.keys[VK_LEFT], 1);
    EXPECT_EQ(mainWindow.keys[VK_RIGHT], 1);
    EXPECT_FALSE(m.paused);

    // getFFT without a stream leaves every spectrum buffer at zero.
    m.getFFT(BASS_DATA_FFT1024);
    EXPECT_TRUE(std::all_of(&m.fftBuffers[0][0], &m.fftBuffers[5][8191] + 1, [](float v) { return v == 0.0f; }));
}

namespace {
// Uptime returned by the replacement for qMusic::milliseconds, set by each case.
DWORD fakeUptime = 0;
DWORD readFakeUptime() { return fakeUptime; }
}  // namespace

TEST_F(Music, ClockWithoutAStreamKeepsItsPrecisionWhateverTheUptime) {
    // As float milliseconds the origin was 128 ms coarse after 25 days and
    // wrapped after 49.7; the clock now counts only from play.
    const DWORD day = 86400000u;
    struct Case {
        const char* what;
        DWORD atPlay;
    };
    const Case cases[] = {
        {"just booted", 1234u},
        {"30 days up", 30 * day + 321u},
        {"timer wraps during the show", 0xFFFFFFFFu - 500u},
    };
    // The clock source is a replaceable static function pointer; it is restored after the cases so
    // later tests use the real counter.
    auto saved = qMusic::milliseconds;
    qMusic::milliseconds = readFakeUptime;
    // time is the DWORD difference from the count at play, divided by 1000, so it stays exact
    // whatever the uptime. In the wrap case atPlay is 0xFFFFFFFF - 500, so 1001 ms later the
    // counter reads 500. Then 500 - atPlay modulo 2^32 is still 1001, giving 1.001.
    for (const Case& c : cases) {
        qMusic m(nullptr);
        m.enable = false;
        m.open();
        fakeUptime = c.atPlay;
        m.play();
        for (DWORD elapsed : {0u, 1u, 17u, 1001u, 60017u, 216999u}) {
            fakeUptime = c.atPlay + elapsed;
            m.updateTime();
            EXPECT_EQ(m.time, static_cast<float>(elapsed / 1000.0)) << c.what << ", " << elapsed << " ms in";
        }
    }
    qMusic::milliseconds = saved;
}

TEST_F(Music, SpectrumFillsTheBufferOfTheSizeAsked) {
    qMusic m(nullptr);
    m.start = 0.3f;
    m.open();
    m.play();
    for (unsigned k = 0; k < 6; ++k) {
        const int size = 256 << k;
        // FFT256 + k asks for 256 << k points written into fftBuffers[k], and the tone's peak
        // falls on bin 8 << k, for example 32 for 1024 points.
        m.getFFT(BASS_DATA_FFT256 + k);
        const float* b = m.fftBuffers[k];
        EXPECT_EQ(std::max_element(b, b + size / 2) - b, 8 << k) << size;
        // The other buffers keep what they held.
        for (unsigned j = k + 1; j < 6; ++j) EXPECT_EQ(m.fftBuffers[j][8 << j], 0.0f) << j;
    }
    // Bin 32 of the 1024-point buffer holds the tone's peak; overwriting it with -1 shows whether
    // the types below write anything.
    float kept = m.fftBuffers[2][32];
    EXPECT_GT(kept, 0.1f);
    m.fftBuffers[2][32] = -1.0f;
    // 0, 2, 1024 and one past FFT8192 are not spectrum types that getFFT handles.
    for (unsigned bad : {0u, 2u, 1024u, BASS_DATA_FFT8192 + 1}) m.getFFT(bad);
    EXPECT_EQ(m.fftBuffers[2][32], -1.0f) << "an unknown type does nothing";
}

TEST_F(Music, ErrorTexts) {
    struct Case {
        int code;
        const char* text;
    };
    // Codes map to BASS's texts and -1 to its catch-all text; codes with no text, such as 0, 10
    // and 46, map to an empty string.
    for (Case c : {Case{1, "memory error"}, Case{3, "can't find a free/valid driver"},
                   Case{8, "BASS_Init has not been successfully called"},
                   Case{14, "already initialized/paused/whatever"},
                   Case{38, "the channel is a \"decoding channel\""}, Case{41, "unsupported file format"},
                   Case{45, "the channel/file has ended"}, Case{-1, "some other mystery problem"}, Case{0, ""},
                   Case{10, ""}, Case{46, ""}})
        EXPECT_STREQ(bassErrorText(c.code), c.text) << c.code;

    qMusic m(nullptr);
    // checkError returns false while BASS reports no error and ends the process with the code's
    // text otherwise.
    EXPECT_FALSE(m.checkError()) << "no error yet";
    EXPECT_EXIT(
        {
            BASS_ChannelPlay(12345, 0);
            m.checkError();
        },
        ::testing::ExitedWithCode(255), "Morvane: BASS ERROR!\ninvalid handle");
}

TEST_F(Music, ATrackThatIsNotAudioOrIsMissingEndsWithAMessage) {
    struct Case {
        const char* name;
        const char* message;
    };
    // A text entry and an empty entry are found but fail stream creation with BASS's text; a
    // missing name fails earlier, in the file system lookup.
    for (Case c : {Case{"notaudio.mp3", "Morvane: BASS ERROR!\nunsupported file format"},
                   Case{"empty.mp3", "Morvane: BASS ERROR!\nunsupported file format"},
                   Case{"missing.mp3", "Morvane: FILE NOT FOUND missing.mp3 IN data.dat"}}) {
        EXPECT_EXIT(
            {
                qMusic m(nullptr);
                m.name = c.name;
                m.open();
            },
            ::testing::ExitedWithCode(255), c.message)
            << c.name;
    }
}

TEST_F(Music, AnotherTrackFromTheArchive) {
    qMusic m(nullptr);
    m.name = "data\\song.mp3";
    m.open();
    EXPECT_FLOAT_EQ(m.end, 1.0f);
    // The decoded length, 22050 * 2 bytes, agrees with the one-second end measured at open.
    EXPECT_EQ(BASS_ChannelGetLength(m.stream, BASS_POS_BYTE), 22050u * 2);
}

// MORVANE_FRAME_STEP: the clock counts frames, not time; keys act on it as
// on the track, which stands silent at the clock's time.
TEST_F(Music, FrameStepClockCountsFramesWhateverTheTimeBetweenThem) {
    // The variable is set only for this test and restored when stepped goes out of scope.
    ScopedEnv stepped("MORVANE_FRAME_STEP", "0.125");
    qMusic m(nullptr);
    m.start = 0.25f;
    m.step = 0.25f;
    m.open();
    m.play();
    EXPECT_EQ(m.frameStep, 0.125);
    EXPECT_EQ(BASS_ChannelIsActive(m.stream), BASS_ACTIVE_PAUSED) << "nothing is heard";
    const auto trackTime = [&] {
        return BASS_ChannelBytes2Seconds(m.stream, BASS_ChannelGetPosition(m.stream, BASS_POS_BYTE));
    };
    // Each frame adds exactly one step after endFrame, whatever the sleeps in between. Frame 3
    // reads 0.25 + 3 * 0.125 = 0.625, and deltaTime is 0.125 from the second frame on.
    for (int frame = 0; frame < 4; ++frame) {
        m.updateTime();
        EXPECT_EQ(m.time, 0.25f + 0.125f * static_cast<float>(frame)) << frame;
        if (frame > 0) {
            EXPECT_EQ(m.deltaTime(), 0.125f) << frame;
        }
        sleepMs(frame * 30);
        m.updateTime();
        EXPECT_EQ(m.time, 0.25f + 0.125f * static_cast<float>(frame)) << "time alone moves nothing, " << frame;
        // The paused track is kept at the clock's time to within one sample.
        EXPECT_NEAR(trackTime(), m.time, 1.0 / 44100) << frame;
        m.endFrame();
    }
    // The spectrum is the track's at that time.
    m.getFFT(BASS_DATA_FFT1024);
    EXPECT_EQ(std::max_element(m.fftBuffers[2], m.fftBuffers[2] + 512) - m.fftBuffers[2], 32);

    // Paused frames stand; seeks move the clock by the music's step, paused or not.
    struct Key {
        int key;
        float after;  // the next frame's time
    };
    // Each row updates, applies the key, ends the frame and updates again. From 0.75, Space
    // pauses, so 0.75 holds for two rows, and Right then seeks to 1.0 while paused. Space resumes
    // and the frame adds 0.125 to reach 1.125. Left seeks back to 0.875 and the frame brings it to
    // 1.0, and a plain frame then gives 1.125.
    const Key keys[] = {{VK_SPACE, 0.75f}, {0, 0.75f},      {VK_RIGHT, 1.0f},
                        {VK_SPACE, 1.125f}, {VK_LEFT, 1.0f}, {0, 1.125f}};
    for (const Key& k : keys) {
        m.updateTime();
        if (k.key) press(k.key);
        m.handleKeys();
        m.endFrame();
        m.updateTime();
        EXPECT_EQ(m.time, k.after) << "after key " << k.key;
    }
    // A seek the track cannot follow moves neither.
    m.seek(-1);
    m.updateTime();
    EXPECT_EQ(m.time, 1.125f);
}

// Without a track the stepped clock starts at 0, the default start, and adds 0.5 per frame.
TEST_F(Music, FrameStepWithoutMusicCountsFromZero) {
    ScopedEnv stepped("MORVANE_FRAME_STEP", "0.5");
    qMusic m(nullptr);
    m.enable = false;
    m.open();
    m.play();
    for (float expected : {0.0f, 0.5f, 1.0f}) {
        m.updateTime();
        EXPECT_EQ(m.time, expected);
        m.endFrame();
    }
}

// Only a whole-string, finite, positive number is accepted, and null means no stepping and returns
// 0. Any other text ends with code -1 and a message that quotes the text.
TEST_F(Music, FrameStepSettingIsAPositiveNumberOfSeconds) {
    EXPECT_EQ(frameStepSetting(nullptr), 0.0);
    EXPECT_EQ(frameStepSetting("0.04"), 0.04);
    EXPECT_EQ(frameStepSetting("2"), 2.0);
    for (const char* bad : {"", "fast", "0", "-0.5", "0.1s", "inf", "nan"}) {
        auto ending = testsupport::catchFatal([&] { frameStepSetting(bad); });
        ASSERT_TRUE(ending) << bad;
        EXPECT_EQ(ending->code, -1) << bad;
        EXPECT_EQ(ending->text, "MORVANE_FRAME_STEP=" + std::string(bad) + " IS NOT A POSITIVE NUMBER OF SECONDS");
    }
}
