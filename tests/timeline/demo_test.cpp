/*
 * Tests how qDemo owns its parts and resources, which <part> elements let loadPart keep a part,
 * and how partAt picks the part that runs at a clock time. BoundDemo parses an engine document and
 * points the demo at the wrapper <part> that engineWith builds, with a window of 0 to 240. Each
 * test then hands the demo freshly allocated parts through loadPart and reads back the parts list,
 * each part's window and the dispatch result. The lifetime test turns destruction order into
 * booleans: the resource clears a flag when it goes, and the part copies that flag when it goes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "timeline/qDemo.h"
#include "timeline/qResource.h"

namespace {

// A demo bound to the first <part> of the given <engine> text, with its window.
struct BoundDemo {
    // The default window of 0 to 240 is what the load cases measure "before the demo", "touches
    // its start" and "overlaps its end" against.
    explicit BoundDemo(const std::string& xml, float start = 0, float end = 240) {
        EXPECT_TRUE(doc.loadBuffer(xml.size(), xml.data())) << doc.errorText();
        // The demo's element is the wrapper <part>, so the elements under test are its children
        // and loadPart searches among them.
        demo.element = doc.FirstChildElement("engine")->FirstChildElement("part");
        demo.start = start;
        demo.end = end;
    }
    qXmlDocument doc;
    qDemo demo;
};

// Wraps the given elements in an engine and a part, so that they become children of the element
// BoundDemo binds.
std::string engineWith(const std::string& parts) { return "<engine><part>" + parts + "</part></engine>"; }

// A part of the show's names that loads without resources: the timeline's
// dispatch does not depend on what a part draws.
struct NamedPart : qPart {
    explicit NamedPart(const char* partName) : qPart(partName) {}
};

// A resource that says when it goes, and a part that looks at it when it goes.
struct WatchedResource : qResource {
    // alive is true exactly while this resource exists, so a part can read from it whether the
    // resource has gone.
    explicit WatchedResource(bool& alive) : alive(alive) { alive = true; }
    ~WatchedResource() override { alive = false; }
    bool& alive;
};
struct BorrowingPart : qPart {
    BorrowingPart(const bool& lent, bool& seen) : qPart("part1"), lent(lent), seen(seen) {}
    // seen ends true only if the resource was still alive when this part was destroyed.
    ~BorrowingPart() override { seen = lent; }
    const bool& lent;
    bool& seen;
};

}  // namespace

// The part records true only if qDemo deletes it while its resource still exists; alive being
// false afterwards shows that the resource was deleted as well.
TEST(DemoLifetime, PartsGoBeforeTheSharedResourcesTheyBorrow) {
    bool alive = false, seenAlive = false;
    auto* d = new qDemo();
    d->resources["part1"] = new WatchedResource(alive);
    d->parts.push_back(new BorrowingPart(alive, seenAlive));
    delete d;
    EXPECT_TRUE(seenAlive) << "a part outlived the demo's resources";
    EXPECT_FALSE(alive);
}

TEST(DemoLoadPart, WhichElementsLoad) {
    struct Case {
        const char* element;
        bool loaded;
    };
    // The rows show the rules: enable must be exactly "yes" or "1", start must parse and end must
    // be present, the window must overlap 0 to 240 by more than a point, and the name must match
    // the part's.
    const Case cases[] = {
        {R"(<part name="part3" start="10" end="20" enable="yes"/>)", true},
        {R"(<part name="part3" start="10" end="20" enable="1"/>)", true},
        {R"(<part name="part3" start="10" end="20" enable="Yes"/>)", false},
        {R"(<part name="part3" start="10" end="20"/>)", false},
        {R"(<part name="part3" start="10" end="20" enable="no"/>)", false},
        {R"(<part name="part3" start="abc" end="20" enable="1"/>)", false},
        {R"(<part name="part3" start="10" enable="1"/>)", false},
        {R"(<part name="part3" start="-20" end="-5" enable="1"/>)", false},   // before the demo
        {R"(<part name="part3" start="-20" end="0" enable="1"/>)", false},    // touches its start
        {R"(<part name="part3" start="240" end="250" enable="1"/>)", false},  // starts at its end
        {R"(<part name="part3" start="230" end="250" enable="1"/>)", true},   // overlaps its end
        {R"(<part name="part4" start="10" end="20" enable="1"/>)", false},    // another name
    };
    for (const Case& c : cases) {
        BoundDemo b(engineWith(c.element));
        // Every row offers the same part3, so only the element decides whether the part is listed.
        b.demo.loadPart(new NamedPart("part3"));
        EXPECT_EQ(b.demo.parts.size(), c.loaded ? 1u : 0u) << c.element;
        if (c.loaded) {
            // The path is "demo." followed by the part's name.
            EXPECT_EQ(b.demo.parts.front()->path, "demo.part3");
        }
    }
}

TEST(DemoLoadPart, LaterElementOfTheSameNameStillSetsTheWindow) {
    // Only the first element is enabled, yet the window is taken from the second, 500 to 510. The
    // part is listed, but partAt(15) finds nothing because 15 lies outside 500 to 510.
    BoundDemo b(engineWith(R"(<part name="part3" start="10" end="20" enable="1"/>
                              <part name="part3" start="500" end="510"/>)"));
    b.demo.loadPart(new NamedPart("part3"));
    ASSERT_EQ(b.demo.parts.size(), 1u);
    EXPECT_FLOAT_EQ(b.demo.parts.front()->start, 500.0f);
    EXPECT_FLOAT_EQ(b.demo.parts.front()->end, 510.0f);
    EXPECT_EQ(b.demo.partAt(15.0f), nullptr);
}

TEST(DemoLoadPart, AnElementMatchedTwiceListsThePartOnce) {
    // Both elements are enabled and both match part2, yet parts holds one entry.
    BoundDemo b(engineWith(R"(<part name="part2" start="10" end="20" enable="1"/>
                              <part name="part2" start="30" end="40" enable="1"/>)"));
    b.demo.loadPart(new NamedPart("part2"));
    EXPECT_EQ(b.demo.parts.size(), 1u);
}

TEST(DemoDispatch, PriorityAndWindows) {
    // part2 comes first in the XML but is loaded second. At 7 both part1 and part2 cover the clock
    // and part1 wins, so the order of loading, not the order of the elements, sets priority.
    BoundDemo b(engineWith(R"(<part name="part2" start="5" end="15" enable="1"/>
                              <part name="part1" start="0" end="10" enable="1"/>
                              <part name="part3" start="30" end="40" enable="1"/>)"));
    b.demo.loadPart(new NamedPart("part1"));
    b.demo.loadPart(new NamedPart("part2"));
    b.demo.loadPart(new NamedPart("part3"));
    ASSERT_EQ(b.demo.parts.size(), 3u);
    struct Case {
        float clock;
        const char* part;  // null: none runs
        float progress;
    };
    const Case cases[] = {
        {0.0f, "part1", 0.0f},  {7.0f, "part1", 0.7f},  {10.0f, "part1", 1.0f}, {12.0f, "part2", 0.7f},
        {15.0f, "part2", 1.0f}, {20.0f, nullptr, 0.0f}, {35.0f, "part3", 0.5f}, {41.0f, nullptr, 0.0f},
    };
    for (const Case& c : cases) {
        qPart* p = b.demo.partAt(c.clock);
        if (!c.part) {
            EXPECT_EQ(p, nullptr) << c.clock;
            continue;
        }
        ASSERT_NE(p, nullptr) << c.clock;
        EXPECT_EQ(p->name, c.part) << c.clock;
        EXPECT_FLOAT_EQ(partProgress(c.clock, p->start, p->end), c.progress) << c.clock;
    }
}

TEST(DemoDispatch, DisabledPartDoesNotRun) {
    BoundDemo b(engineWith(R"(<part name="part1" start="0" end="10" enable="1"/>
                              <part name="part2" start="0" end="10" enable="1"/>)"));
    b.demo.loadPart(new NamedPart("part1"));
    b.demo.loadPart(new NamedPart("part2"));
    // enable is read at dispatch time, so clearing it after loading is enough to make partAt fall
    // through to the next part that covers 5.
    b.demo.parts.front()->enable = false;
    ASSERT_NE(b.demo.partAt(5.0f), nullptr);
    EXPECT_EQ(b.demo.partAt(5.0f)->name, "part2");
}

TEST(DemoDispatch, ZeroLengthWindowGivesAFiniteProgress) {
    // A window of zero length must not give a NaN or an infinity.
    EXPECT_TRUE(std::isfinite(partProgress(5.0f, 5.0f, 5.0f)));
    EXPECT_FLOAT_EQ(partProgress(35.0f, 30.0f, 40.0f), 0.5f);
}
