/*
 * Tests qAnimation and its function: the value each function type gives at chosen times, how the
 * tempo function copes with odd beats and huge times, and how an animation writes its function's
 * value to each assigned float. It also checks how function numbers enter and leave floatRegistry,
 * and which link errors end the process. Functions are built with makeFunction, animations with
 * linkAnimation under a part name, and resources with loadResource. floatRegistry and music are
 * global, so each test erases what it published and restores any music value it changed. Death
 * tests run the statement in a child process and expect exit code 255 together with the message.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>

#include "TimelineTestUtil.h"
#include "assets/qPalette.h"
#include "core/globals.h"
#include "support/TestImages.h"
#include "timeline/qAnimation.h"

using timelinetest::linkAnimation;
using timelinetest::loadResource;
using timelinetest::makeFunction;

namespace {

std::string param(const std::string& name, const std::string& value) {
    return "<parameter name=\"" + name + "\" value=\"" + value + "\"/>";
}

// attrs is pasted straight after the type attribute, so it must begin with a space.
std::string function(const std::string& type, const std::string& params, const std::string& attrs = "") {
    return "<function type=\"" + type + "\"" + attrs + ">" + params + "</function>";
}

// Each function gets a path of its own, so that its numbers are published.
std::string freshPath() {
    // The counter lives for the whole test binary, so paths never repeat, even across tests.
    static int n = 0;
    return "fn" + std::to_string(++n) + ".animation.function";
}

}  // namespace

TEST(AnimationFunction, EveryTypeAtChosenTimes) {
    struct Row {
        std::string xml;
        float time;
        float expected;
    };
    const std::string tempo = param("bpm", "120") + param("beat", "2");
    // Some traced rows: sin with amp 2, freq 2 and offset 1 at 0.125 gives 2 * sin(pi/2) + 1 = 3.
    // Square with amp 2 and offset 3 at 0.75 gives 2 * -1 + 3 = 1. time gives 2 * 2 + 1 = 5. Saw
    // wraps, so -0.25 reads like 0.75. At 120 bpm with beat 2, the times 0.25 and 1.25 fall in
    // beats 0 and 2 and give 0.5, while 0.75 falls in beat 1 and gives 0. Unknown, miscased and
    // missing types all give 0.
    const Row rows[] = {
        {function("sin", ""), 0.0f, 0.0f},
        {function("sin", ""), 0.25f, 1.0f},
        {function("sin", param("phase", "90")), 0.0f, 1.0f},
        {function("sin", param("amp", "2") + param("offset", "1") + param("freq", "2")), 0.125f, 3.0f},
        {function("saw", ""), 0.0f, -1.0f},
        {function("saw", ""), 0.25f, -0.5f},
        {function("saw", ""), 0.999f, 0.998f},
        {function("saw", ""), -0.25f, 0.5f},
        {function("square", ""), 0.25f, 1.0f},
        {function("square", ""), 0.5f, -1.0f},
        {function("square", param("amp", "2") + param("offset", "3")), 0.75f, 1.0f},
        {function("triangle", ""), 0.0f, 0.0f},
        {function("triangle", ""), 0.25f, 1.0f},
        {function("triangle", ""), 0.5f, 0.0f},
        {function("triangle", ""), 0.75f, -1.0f},
        {function("triangle", ""), 0.125f, 0.5f},
        {function("time", param("speed", "2") + param("offset", "1")), 2.0f, 5.0f},
        {function("bpm", tempo), 0.25f, 0.5f},
        {function("bpm", tempo), 0.75f, 0.0f},
        {function("bpm", tempo), 1.25f, 0.5f},
        {function("bpm", tempo + param("attenuation", "0") + param("offset", "1")), 0.75f, 2.0f},
        {function("bpm", tempo + param("attenuation", "2") + param("freq", "4")), 0.25f, 1.0f},
        {function("sampler", ""), 1.0f, 0.0f},
        {function("Sin", ""), 0.25f, 0.0f},
        {function("", ""), 0.25f, 0.0f},
        {"<function/>", 0.25f, 0.0f},
        // without music the spectrum stays as it is: all zeros here
        {function("bass", param("offset", "0.5") + param("fft", "1024") + param("index", "1023")), 3.0f, 0.5f},
    };
    for (const Row& row : rows) {
        auto f = makeFunction(freshPath(), row.xml);
        EXPECT_NEAR(f->update(row.time), row.expected, 1e-5f) << row.xml << " at " << row.time;
    }
}

TEST(AnimationFunction, SpectrumReadsItsBand) {
    // music is global, so the band is cleared again at the end. The expected value is 0.25 * 4 + 1
    // = 2.
    music.fftBuffers[1][7] = 0.25f;  // the 512 buffer
    auto f = makeFunction(freshPath(), function("bass", param("fft", "512") + param("index", "7") +
                                                             param("freq", "4") + param("offset", "1")));
    EXPECT_FLOAT_EQ(f->update(0), 2.0f);
    music.fftBuffers[1][7] = 0.0f;
}

TEST(AnimationFunction, MusicTimeRunsOnTheClock) {
    // With musicTime on, the function reads music.time (30) instead of the local 0.01 it is given.
    music.time = 30.0f;
    auto onClock = makeFunction(freshPath(), function("time", "", " musicTime=\"yes\""));
    auto local = makeFunction(freshPath(), function("time", "", " musicTime=\"no\""));
    EXPECT_FLOAT_EQ(onClock->update(0.01f), 30.0f);
    EXPECT_FLOAT_EQ(local->update(0.01f), 0.01f);
    music.time = 0.0f;
}

TEST(AnimationFunction, TempoWithoutWholeBeatsOrHugeTimes) {
    struct Row {
        const char* bpm;
        const char* beat;
        float time;
        float expected;
    };
    // Every row must stay finite. A beat of 0, 0.5 or -0.9 has no whole beat count and gives 0. At
    // 60 bpm, 1e10 s is exactly beat 1e10, which is even, so the row with beat 2 gives a full 1.
    const Row rows[] = {
        {"120", "0", 0.25f, 0.0f},      {"120", "0.5", 0.25f, 0.0f}, {"120", "-0.9", 0.25f, 0.0f},
        {"60", "2", 1e10f, 1.0f},       // 1e10 beats: a second beat starts there
        {"60", "3", 1e10f, 0.0f},       // 1e10 mod 3 = 1
        {"120", "2", FLT_MAX, 0.0f},    // the beat count overflows to infinity
        {"120", "1e30", 0.25f, 0.5f},   // beat 0 of any count pulses
        {"1e38", "2", 1e5f, 0.0f},
    };
    for (const Row& row : rows) {
        auto f = makeFunction(freshPath(), function("bpm", param("bpm", row.bpm) + param("beat", row.beat)));
        const float v = f->update(row.time);
        // This is checked before the value, so an infinity or NaN shows as its own failure.
        EXPECT_TRUE(std::isfinite(v));
        EXPECT_FLOAT_EQ(v, row.expected) << row.bpm << " " << row.beat << " at " << row.time;
    }
}

TEST(AnimationFunction, TempoBeatDrivenToZero) {
    // The beat is published: another animation can set it to 0 between frames.
    float target = -1;
    // target receives the tempo animation's output, which shows that the zeroed beat reaches the
    // animation's result as well.
    floatRegistryPublish("drive.target", &target);
    auto tempo = linkAnimation("drive", "<animation><assign value=\"drive.target\"/>" +
                                            function("bpm", param("bpm", "120") + param("beat", "2")) +
                                            "</animation>");
    ASSERT_TRUE(floatRegistry.count("drive.animation.function.beat"));
    auto zero = linkAnimation("other", "<animation><assign value=\"drive.animation.function.beat\"/>" +
                                           function("time", param("speed", "0")) + "</animation>");
    // Speed 0 makes the driver output 0, and that 0 is written into the tempo function's published
    // beat.
    zero->update(5.0f);
    ASSERT_TRUE(tempo->function);
    EXPECT_EQ(tempo->function->beat, 0.0f);
    EXPECT_EQ(tempo->function->update(0.25f), 0.0f);
    // With the beat at 0, even 1e10, whose beat count would otherwise be a multiple of 2, gives 0.
    EXPECT_EQ(tempo->function->update(1e10f), 0.0f);
    tempo->update(0.25f);
    EXPECT_EQ(target, 0.0f);
    // The driver, which writes into the tempo function's beat, is dropped first.
    zero.reset();
    tempo.reset();
    floatRegistry.erase("drive.target");
}

TEST(Animation, WritesEveryTargetAndPublishesItsNumbers) {
    float a = 0, b = 0;
    floatRegistryPublish("anim1.a", &a);
    floatRegistryPublish("anim1.b", &b);
    // The assign without a value attribute is skipped, which leaves two targets. Only the first
    // function is kept: time with speed 2 and offset 1 gives 2 * 3 + 1 = 7 at 3, and sin is
    // ignored.
    auto anim = linkAnimation("anim1", "<animation><assign value=\"anim1.a\"/><assign other=\"x\"/>"
                                       "<assign value=\"anim1.b\"/>" +
                                           function("time", param("speed", "2") + param("offset", "1")) +
                                           function("sin", "") + "</animation>");
    ASSERT_EQ(anim->targets.size(), 2u);
    ASSERT_TRUE(anim->function);
    EXPECT_EQ(anim->function->path, "anim1.animation.function");
    // update returns 0 here even though both targets receive 7.
    EXPECT_EQ(anim->update(3.0f), 0.0f);
    EXPECT_EQ(a, 7.0f);
    EXPECT_EQ(b, 7.0f);
    // Its numbers are published, those its element sets only.
    EXPECT_EQ(floatRegistry.at("anim1.animation.function.speed"), &anim->function->speed);
    // The time element never sets amp, so amp is not published.
    EXPECT_EQ(floatRegistry.count("anim1.animation.function.amp"), 0u);
    // Destroying it withdraws them.
    anim.reset();
    EXPECT_EQ(floatRegistry.count("anim1.animation.function.speed"), 0u);
    floatRegistry.erase("anim1.a");
    floatRegistry.erase("anim1.b");
}

TEST(Animation, WithoutTargetsOrFunctionDoesNothing) {
    float a = 4;
    floatRegistryPublish("anim2.a", &a);
    // An assign that uses name instead of value gives no targets, and then no function is kept.
    // The disabled animation is not linked at all, so its missing float does not end the process.
    auto noTargets = linkAnimation("anim2", "<animation><assign name=\"anim2.a\"/>" + function("time", "") + "</animation>");
    auto noFunction = linkAnimation("anim3", "<animation><assign value=\"anim2.a\"/></animation>");
    auto disabled = linkAnimation("anim4", "<animation enable=\"0\"><assign value=\"not.there\"/></animation>");
    EXPECT_FALSE(noTargets->function);
    EXPECT_FALSE(noFunction->function);
    EXPECT_FALSE(disabled->function);
    EXPECT_EQ(noTargets->update(2), 0.0f);
    EXPECT_EQ(noFunction->update(2), 0.0f);
    EXPECT_EQ(a, 4.0f);
    floatRegistry.erase("anim2.a");
}

TEST(Animation, FirstFunctionOfAPartKeepsTheName) {
    float a = 0;
    floatRegistryPublish("anim5.a", &a);
    // All three animations share the path "anim5.animation.function", and the registry keeps the
    // first one's amp under that name.
    auto first = linkAnimation("anim5", "<animation><assign value=\"anim5.a\"/>" + function("sin", param("amp", "1")) + "</animation>");
    auto second = linkAnimation("anim5", "<animation><assign value=\"anim5.a\"/>" + function("sin", param("amp", "2")) + "</animation>");
    auto driver = linkAnimation("anim5", "<animation><assign value=\"anim5.animation.function.amp\"/>" +
                                             function("time", param("speed", "0") + param("offset", "9")) + "</animation>");
    // The driver writes its constant 9, so only first's amp changes, while second keeps its own 2.
    driver->update(0);
    EXPECT_EQ(first->function->amp, 9.0f);
    EXPECT_EQ(second->function->amp, 2.0f);
    // The animations are released in the reverse order of their creation, the driver first.
    driver.reset();
    second.reset();
    first.reset();
    floatRegistry.erase("anim5.a");
}

TEST(AnimationDeath, LinkFailures) {
    struct Row {
        std::string xml;
        const char* message;
    };
    const Row rows[] = {
        {"<animation><assign value=\"no.such.float\"/>" + function("sin", "") + "</animation>",
         "Morvane: FLOAT NOT FOUND :no.such.float"},
        {"<animation><assign value=\"nope\"/></animation>", "Morvane: FLOAT NOT FOUND :nope"},
        {"<animation><assign value=\"death.x\"/>" + function("sin", param("fft", "100")) + "</animation>",
         "Morvane: FFT TYPE NOT SUPPORTED: 100"},
        {"<animation><assign value=\"death.x\"/>" + function("sin", param("index", "256")) + "</animation>",
         "Morvane: FFT INDEX ERROR: index=256 fft=256>"},
        {"<animation><assign value=\"death.x\"/>" + function("bass", param("fft", "8192") + param("index", "-1")) +
             "</animation>",
         "Morvane: FFT INDEX ERROR: index=-1 fft=8192>"},
    };
    for (const Row& row : rows) {
        EXPECT_EXIT(
            {
                float x = 0;
                floatRegistryPublish("death.x", &x);
                linkAnimation("death", row.xml);
            },
            ::testing::ExitedWithCode(255), row.message)
            << row.xml;
    }
}

TEST(AnimationDeath, DroppedResourceValuesCannotBeAssigned) {
    // A sky box publishes its size before its faces load; when the load fails
    // (its first face is an empty file) the resource is dropped and its size
    // leaves the registry with it.
    testsupport::openArchive({{"data/empty.jpg", ""}});
    std::string faces;
    for (const char* face : {"upFile", "leftFile", "forwardFile", "rightFile", "backFile", "downFile"})
        faces += std::string("<parameter name=\"") + face + "\" value=\"data\\empty.jpg\"/>";
    auto sky = loadResource("gone", "<resource type=\"skybox\" name=\"sky\"><parameter name=\"size\" value=\"5\"/>" +
                                        faces + "</resource>");
    // Loading fails on the empty face, yet a resource object is still returned and must be
    // released.
    ASSERT_FALSE(sky.loaded);
    EXPECT_EQ(floatRegistry.count("gone.resource.sky.size"), 0u);
    sky.resource.reset();
    EXPECT_EXIT(linkAnimation("gone", "<animation><assign value=\"gone.resource.sky.size\"/>" + function("sin", "") +
                                          "</animation>"),
                ::testing::ExitedWithCode(255), "Morvane: FLOAT NOT FOUND :gone.resource.sky.size");
}

TEST(AnimationDeath, KeptPaletteColoursAreDrivenUntilTheResourceGoes) {
    // The key at time 0.5 is published as three floats, x, y and z, under
    // "kept.resource.p.rgb,0.5".
    auto pal = loadResource("kept", "<resource type=\"palette\" name=\"p\"><parameter name=\"rgb,0.5\" value=\"1,0,0\"/></resource>");
    ASSERT_TRUE(pal.loaded);
    qPalette* palette = nullptr;
    pal.resource->getPalette(palette);
    ASSERT_TRUE(palette);
    {
        auto anim = linkAnimation("kept", "<animation><assign value=\"kept.resource.p.rgb,0.5.y\"/>" +
                                              function("time", param("speed", "0") + param("offset", "0.75")) +
                                              "</animation>");
        anim->update(0);
        // y is component 1 of the key, and it now holds the driver's constant 0.75.
        EXPECT_EQ(palette->keys.at(0.5f)[1], 0.75f);
    }
    // The part drops the resource (a second one of its name, say): its colours go with it.
    pal.resource.reset();
    // Releasing the resource withdraws all three names, so a later link that needs one of them is
    // fatal.
    for (const char* c : {"x", "y", "z"})
        EXPECT_EQ(floatRegistry.count(std::string("kept.resource.p.rgb,0.5.") + c), 0u);
    EXPECT_EXIT(linkAnimation("kept", "<animation><assign value=\"kept.resource.p.rgb,0.5.x\"/>" +
                                          function("sin", "") + "</animation>"),
                ::testing::ExitedWithCode(255), "Morvane: FLOAT NOT FOUND :kept.resource.p.rgb,0.5.x");
}
