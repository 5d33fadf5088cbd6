// Parts two and three of the sample show, loaded in this process as the
// program loads them and drawn frame by frame on Mesa: what their frames show,
// the state they put back, the effect part three chooses, and init refusing an
// effect of the wrong kind.
#include <gtest/gtest.h>
#include <epoxy/gl.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "assets/qBitmap.h"
#include "assets/qGeomObject.h"
#include "core/globals.h"
#include "effects/qPostBlur.h"
#include "effects/qPostEffects.h"
#include "show/SampleShow.h"
#include "show/qPart2.h"
#include "show/qPart3.h"
#include "support/GLFrameCheck.h"
#include "timeline/qParameter.h"

namespace {

using Pixels = std::vector<unsigned char>;

int width() { return mainWindow.width; }
int height() { return mainWindow.height; }

int channel(const Pixels& px, int x, int y, int c) {
    return px[(static_cast<size_t>(y) * width() + x) * 3 + c];
}

// Mean of all channels over the box [x0, x1) x [y0, y1) (pixels from the lower left).
double meanOver(const Pixels& px, int x0, int y0, int x1, int y1) {
    double sum = 0;
    int n = 0;
    for (int y = std::max(0, y0); y < std::min(height(), y1); ++y)
        for (int x = std::max(0, x0); x < std::min(width(), x1); ++x)
            for (int c = 0; c < 3; ++c, ++n) sum += channel(px, x, y, c);
    return n ? sum / n : 0;
}

double mean(const Pixels& px) { return meanOver(px, 0, 0, width(), height()); }

int darkest(const Pixels& px) {
    int low = 255;
    for (unsigned char v : px) low = std::min<int>(low, v);
    return low;
}

// Mean difference of horizontally neighbouring pixels: how sharp the frame is.
double sharpness(const Pixels& px) {
    double sum = 0;
    for (int y = 0; y < height(); ++y)
        for (int x = 1; x < width(); ++x)
            for (int c = 0; c < 3; ++c) sum += std::abs(channel(px, x, y, c) - channel(px, x - 1, y, c));
    return sum / (static_cast<double>(height()) * (width() - 1) * 3);
}

// Share of horizontally neighbouring pixels that look alike: high in a mosaic.
double flatness(const Pixels& px) {
    size_t alike = 0, all = 0;
    for (int y = 0; y < height(); ++y)
        for (int x = 1; x < width(); ++x, ++all) {
            int d = 0;
            for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(channel(px, x, y, c) - channel(px, x - 1, y, c)));
            if (d <= 3) ++alike;
        }
    return static_cast<double>(alike) / static_cast<double>(all);
}

double difference(const Pixels& a, const Pixels& b) {
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) sum += std::abs(a[i] - b[i]);
    return sum / static_cast<double>(a.size());
}

// Pixel of the 2D view's point (x from -aspect to aspect, y from -1 to 1).
int screenX(float x) { return static_cast<int>((x / camera.aspect + 1) * 0.5 * width()); }
int screenY(float y) { return static_cast<int>((y + 1) * 0.5f * height()); }

// A curve's keys, put back when the scope ends.
class KeepKeys {
public:
    explicit KeepKeys(qParameter& curve) : curve(curve), keys(curve.keys) {}
    ~KeepKeys() { curve.keys = keys; }
    KeepKeys(const KeepKeys&) = delete;
    KeepKeys& operator=(const KeepKeys&) = delete;

private:
    qParameter& curve;
    std::map<float, ParameterKey> keys;
};

void setConstant(qParameter& curve, float value) {
    curve.keys.clear();
    curve.setKey(0, value);
}

// Time of the first key after 0 holding the value; -1 when none does.
float keyWith(const qParameter& curve, float value) {
    for (const auto& [time, key] : curve.keys)
        if (time > 0 && key.value == value) return time;
    return -1;
}

class SampleParts : public ::testing::Test {
protected:
    static void SetUpTestSuite() { started = showtest::startSampleShow(); }

    void SetUp() override {
        ASSERT_TRUE(started);
        part2 = dynamic_cast<qPart2*>(showtest::samplePart("part2"));
        part3 = dynamic_cast<qPart3*>(showtest::samplePart("part3"));
        ASSERT_NE(part2, nullptr) << "part2 did not load";
        ASSERT_NE(part3, nullptr) << "part3 did not load";
        freeCamera.active = false;
        while (glGetError() != GL_NO_ERROR) {
        }
    }

    // One frame of the part at the progress, as the demo starts a frame.
    static Pixels frame(qPart& part, float p) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        part.progress = p;
        part.update(p * (part.end - part.start));
        return showtest::windowPixels();
    }

    static bool started;
    qPart2* part2 = nullptr;
    qPart3* part3 = nullptr;
};
bool SampleParts::started = false;

// Both parts: the fixed camera even while the free-fly camera steers, the
// field of view and the blur's size given back, and GL as it was.
TEST_F(SampleParts, FramesPutBackWhatTheyChange) {
    struct Case {
        const char* name;
        qPart* part;
        Vec3 position, target;
    } cases[] = {
        {"part2", part2, qPart2::kCameraPosition, qPart2::kCameraTarget},
        {"part3", part3, qPart3::kCameraPosition, qPart3::kCameraTarget},
    };
    const double oldFovy = camera.fovy;
    const float oldSize = demo.blur->size;
    for (const Case& c : cases)
        for (bool freeFly : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (freeFly ? ", free-fly camera on" : ""));
            freeCamera.active = freeFly;
            camera.fovy = 47.3;  // no float holds it exactly
            demo.blur->size = 0.25f;
            testsupport::GLFrameCheck check;
            frame(*c.part, 0.3f);
            EXPECT_TRUE(check.clean());
            EXPECT_EQ(camera.fovy, static_cast<double>(47.3f));
            EXPECT_EQ(demo.blur->size, 0.25f);
            for (int k = 0; k < 3; ++k) {
                EXPECT_EQ(camera.position[k], c.position[k]) << "axis " << k;
                EXPECT_EQ(camera.target[k], c.target[k]) << "axis " << k;
            }
        }
    freeCamera.active = false;
    camera.fovy = oldFovy;
    demo.blur->size = oldSize;
    // Part two leaves the shared cube's own transform off.
    demo.cubeObject->transformEnabled = true;
    frame(*part2, 0.3f);
    EXPECT_FALSE(demo.cubeObject->transformEnabled);
}

// Part two's white quad flashes on each configured "whiteColor" key and is
// gone 0.005 of progress either side of it.
TEST_F(SampleParts, Part2FlashesOnItsWhiteKeys) {
    // The first flash after the part's start (the one at 0 has no key before it).
    float at = -1, peak = 0;
    for (const auto& [time, key] : part2->whiteColor->keys)
        if (time > 0 && key.value > 0.2f) {
            at = time;
            peak = key.value;
            break;
        }
    ASSERT_GT(at, 0) << "no flash in part two";
    EXPECT_EQ(part2->whiteColor->evaluate(at - 0.005f), 0);
    EXPECT_EQ(part2->whiteColor->evaluate(at + 0.005f), 0);

    const Pixels flash = frame(*part2, at);
    const Pixels after = frame(*part2, at + 0.0075f);
    // Added over the whole picture: nothing stays darker than the flash.
    EXPECT_GE(darkest(flash), static_cast<int>(peak * 255) - 8) << "at progress " << at;
    EXPECT_LT(darkest(after), 40) << "at progress " << at + 0.0075f;
    EXPECT_GT(mean(flash), mean(after) + 40);
}

// A picture shows where its curve and wobble put it, added onto the frame,
// and only while its alpha curve lets it.
TEST_F(SampleParts, PicturesShowWhereTheirCurvesAndWobblePutThem) {
    struct Case {
        const char* name;
        qPart* part;
        WobblingPicture* picture;
    } cases[] = {
        {"01 of part2", part2, &part2->pictures[0]},
        {"the demo's 05 in part2", part2, &part2->pictures[4]},
        {"09 of part3", part3, &part3->pictures[2]},
        {"12 of part3", part3, &part3->pictures[5]},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WobblingPicture& w = *c.picture;
        // The middle of its time in full view.
        float from = -1, to = -1;
        for (const auto& [time, key] : w.alpha->keys)
            if (key.value >= 0.89f) (from < 0 ? from : to) = time;
        ASSERT_GT(from, 0);
        const float p = to > 0 ? (from + to) / 2 : from;
        const float t = p * (c.part->end - c.part->start);
        const Pixels shown = frame(*c.part, p);
        Pixels hidden;
        {
            KeepKeys keep(*w.alpha);
            setConstant(*w.alpha, 0);
            hidden = frame(*c.part, p);
        }
        Vec2 at{w.position->x.evaluate(p), w.position->y.evaluate(p)};
        at = wobbled(at, t, w.phaseY, w.phaseX);
        const int x = screenX(at[0]), y = screenY(at[1]);
        const int rx = static_cast<int>(w.picture->halfSize[0] / camera.aspect * 0.5 * width() * 0.5);
        const int ry = static_cast<int>(w.picture->halfSize[1] * 0.5 * height() * 0.5);
        EXPECT_GT(meanOver(shown, x - rx, y - ry, x + rx, y + ry), meanOver(hidden, x - rx, y - ry, x + rx, y + ry) + 8)
            << "around (" << x << ", " << y << ") at progress " << p;
        // Far from it the frame is the same.
        const int fx = x < width() / 2 ? width() - 40 : 0, fy = y < height() / 2 ? height() - 40 : 0;
        EXPECT_NEAR(meanOver(shown, fx, fy, fx + 40, fy + 40), meanOver(hidden, fx, fy, fx + 40, fy + 40), 2.0);
    }
}

// "wrum" as part three's init made it: 0.05 on each configured key, 0.001
// between, driving the pixel size and twenty times it the radial blur.
TEST_F(SampleParts, Part3WrumPulsesOnItsKeys) {
    qParameter& wrum = *part3->wrum;
    const float key = keyWith(wrum, qPart3::kWrumPeak);
    ASSERT_GT(key, 0);
    auto next = wrum.keys.upper_bound(key + qPart3::kWrumDelta);
    ASSERT_NE(next, wrum.keys.end());
    struct Case {
        const char* what;
        float at;
        float wrum;
    } cases[] = {
        {"on a key", key, 0.05f},
        {"half-way up to it", key - qPart3::kWrumDelta / 2, 0.0255f},
        {"its side key", key + qPart3::kWrumDelta, 0.001f},
        {"between pulses", (key + next->first) / 2, 0.001f},
        {"before the first side key", -0.5f, 0.001f},
        {"after the last", 1.5f, 0.001f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(wrum.evaluate(c.at), c.wrum, 1e-5) << c.what;
        EXPECT_EQ(part3->prepareEffect(Part3Effect::Pixel, c.at), part3->pixel) << c.what;
        EXPECT_NEAR(part3->pixel->size, c.wrum, 1e-5) << c.what;
        EXPECT_EQ(part3->prepareEffect(Part3Effect::RadialBlur, c.at), part3->radialBlur) << c.what;
        EXPECT_NEAR(part3->radialBlur->strength, 20 * c.wrum, 2e-4) << c.what;
    }
    EXPECT_EQ(part3->prepareEffect(Part3Effect::FishEye, 0.3f), part3->fishEye);
    EXPECT_FLOAT_EQ(part3->fishEye->strength, 2 * part3->fishEyeStrength->evaluate(0.3f));
    EXPECT_EQ(part3->prepareEffect(Part3Effect::None, 0.3f), nullptr);
}

// One frame of part three per "postEffect" choice, on a "wrum" pulse, against
// the frame without an effect.
TEST_F(SampleParts, Part3FrameThroughEachEffect) {
    const float pulse = keyWith(*part3->wrum, qPart3::kWrumPeak);
    ASSERT_GT(pulse, 0);
    KeepKeys keep(*part3->postEffect);
    setConstant(*part3->postEffect, 3);
    const Pixels plain = frame(*part3, pulse);
    ASSERT_GT(mean(plain), 10) << "the tunnel's frame is black";
    // Pictures come after the effect: keep to a time without them.
    for (const WobblingPicture& w : part3->pictures) ASSERT_EQ(w.alpha->evaluate(pulse), 0) << "at " << pulse;

    struct Case {
        const char* name;
        float postEffect;
    } cases[] = {{"pixel", 0.99f}, {"pixel below zero", -0.5f}, {"fishEye", 1.0f}, {"radialBlur", 2.5f},
                 {"none", 3.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setConstant(*part3->postEffect, c.postEffect);
        testsupport::GLFrameCheck check;
        const Pixels px = frame(*part3, pulse);
        EXPECT_TRUE(check.clean());
        switch (chooseEffect(c.postEffect)) {
        case Part3Effect::Pixel:
            // Cells 0.05 of the width across: neighbours alike almost everywhere.
            EXPECT_EQ(part3->pixel->size, qPart3::kWrumPeak);
            EXPECT_GT(flatness(px), 0.9) << "plain frame: " << flatness(plain);
            EXPECT_LT(flatness(plain), 0.8);
            break;
        case Part3Effect::FishEye:
            EXPECT_GT(difference(px, plain), 8);
            EXPECT_NEAR(mean(px), mean(plain), mean(plain) * 0.5);
            break;
        case Part3Effect::RadialBlur:
            EXPECT_EQ(part3->radialBlur->strength, 20 * qPart3::kWrumPeak);
            EXPECT_LT(sharpness(px), sharpness(plain) * 0.7);
            EXPECT_GT(mean(px), 10);
            break;
        case Part3Effect::None:
            EXPECT_EQ(px, plain);
            break;
        }
    }
}

// Frames move: the sky, the clouds, the tunnel and the arms turn with time.
TEST_F(SampleParts, FramesChangeWithTime) {
    for (qPart* part : {static_cast<qPart*>(part2), static_cast<qPart*>(part3)}) {
        const Pixels a = frame(*part, 0.4f);
        const Pixels b = frame(*part, 0.4f + 0.1f / (part->end - part->start));
        EXPECT_GT(mean(a), 10) << part->name;
        EXPECT_GT(difference(a, b), 2) << part->name;
    }
}

// A part whose effect resource holds another kind of effect than the one it
// writes settings into, or no effect at all, does not load.
TEST_F(SampleParts, AnEffectOfTheWrongKindFailsInit) {
    struct Case {
        const char* part;
        const char* resource;
        const char* resourceType;  // the <resource> element's type
        const char* effectType;    // the effect's "type" parameter
    } cases[] = {
        {"part3", "pixel", "postprocess", "ripple"},
        {"part3", "fishEye", "postprocess", "pixel"},
        {"part3", "radialBlur", "postprocess", "motionBlur"},
        {"part3", "ripple", "palette", ""},
        {"part2", "glitch", "palette", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.part) + " " + c.resource);
        const TiXmlElement* configured = nullptr;
        for (const TiXmlElement* e = demo.element->FirstChildElement("part"); e; e = e->NextSiblingElement("part"))
            if (qXmlNode::getAttribute(const_cast<TiXmlElement*>(e), "name") == c.part) configured = e;
        ASSERT_NE(configured, nullptr);
        TiXmlElement element(*configured);
        bool changed = false;
        for (TiXmlElement* r = element.FirstChildElement("resource"); r; r = r->NextSiblingElement("resource")) {
            if (qXmlNode::getAttribute(r, "name") != c.resource) continue;
            r->SetAttribute("type", c.resourceType);
            for (TiXmlElement* p = r->FirstChildElement("parameter"); p; p = p->NextSiblingElement("parameter"))
                if (qXmlNode::getAttribute(p, "name") == "type") p->SetAttribute("value", c.effectType);
            changed = true;
        }
        ASSERT_TRUE(changed);
        std::unique_ptr<qPart> part;
        if (std::string(c.part) == "part2")
            part = std::make_unique<qPart2>();
        else
            part = std::make_unique<qPart3>();
        part->path = demo.name + "." + part->name;
        EXPECT_FALSE(part->parse(&element));
    }
}

}  // namespace
