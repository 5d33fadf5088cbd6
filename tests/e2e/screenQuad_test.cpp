// The demo's screen quad, the mesh resource "plane", is one of its shared
// resources: a show without it is refused at start.
#include <gtest/gtest.h>

#include <string>

#include "support/PrivateDisplay.h"
#include "support/ProgramRunner.h"
#include "support/ShowArchive.h"

using testsupport::ProgramResult;
using testsupport::ProgramRunner;

// Runs the same one-second demo twice on a private X server: first with the archive as built, then
// with the plane resource element cut out of data/demo.xml. Only the first run may exit with code
// 0.
TEST(ScreenQuadE2E, ADemoWithoutThePlaneIsRefused) {
    testsupport::PrivateDisplay display;
    ASSERT_FALSE(display.name.empty());
    testsupport::ScopedEnv env("DISPLAY", display.name);
    const std::string plane =
        "<resource type=\"mesh\" name=\"plane\"><parameter name=\"make\" value=\"plane\"/></resource>";
    for (bool withPlane : {true, false}) {
        auto entries = testsupport::showArchive(
            testsupport::showXml("<window title=\"Quad\"/><music enable=\"0\"/>", "name=\"demo\" start=\"0\" end=\"1\""));
        std::string& xml = entries["data/demo.xml"];
        // The element must appear as this exact text so that the erase below finds it and removes
        // it whole, leaving the rest of the show unchanged.
        ASSERT_NE(xml.find(plane), std::string::npos);
        if (!withPlane) xml.erase(xml.find(plane), plane.size());
        ProgramRunner p;
        p.writeArchive(entries);
        ASSERT_TRUE(p.start());
        ProgramResult r = p.wait(60);
        EXPECT_FALSE(r.timedOut);
        if (withPlane) {
            EXPECT_EQ(r.exitCode, 0) << r.err;
        } else {
            // Without the plane, start-up fails with 255 and a resource error naming plane; only
            // the message's start is matched.
            EXPECT_EQ(r.exitCode, 255);
            EXPECT_NE(r.err.find("Morvane: RESOURCE ERROR:\nplane NOT FOUND in "), std::string::npos) << r.err;
        }
    }
}
