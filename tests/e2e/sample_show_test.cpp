// The sample archive that the build makes, played by the real program.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cstdlib>
#include <map>
#include <regex>
#include <string>

#include "support/ProgramRunner.h"
#include "support/TestSupport.h"

using namespace testsupport;

namespace {

const std::string kSampleArchive = std::string(MORVANE_BINARY_DIR) + "/sample/data.dat";

// The <progress> element's attribute, or "" when it has none.
std::string progressAttribute(const std::string& demoXml, const char* name) {
    TiXmlDocument doc;
    doc.Parse(demoXml.c_str());
    const TiXmlElement* engine = doc.FirstChildElement("engine");
    const TiXmlElement* progress = engine ? engine->FirstChildElement("progress") : nullptr;
    const char* value = progress ? progress->Attribute(name) : nullptr;
    return value ? value : "";
}

// demo.xml with the loading screen's step count shown when loading ends.
std::string withStepCountShown(const std::string& demoXml) {
    std::smatch tag;
    if (!std::regex_search(demoXml, tag, std::regex("<progress\\b[^>]*>"))) return demoXml;
    std::string element = std::regex_replace(tag.str(), std::regex("\\sdebug\\s*=\\s*\"[^\"]*\""), "");
    element.insert(9, " debug=\"1\"");
    return tag.prefix().str() + element + tag.suffix().str();
}

}  // namespace

// The bar is full on the last step, "START DEMO", which comes after the count
// the loading screen shows: its max is that count plus one. Content added to the
// sample show adds steps, so the count is taken from a run, not written down.
TEST(SampleShow, LoadingBarEndsOnTheLastStep) {
    std::map<std::string, std::string> archive = readZip(kSampleArchive);
    const std::string demoXml = archive["data/demo.xml"];
    ASSERT_FALSE(demoXml.empty());
    const std::string max = progressAttribute(demoXml, "max");
    ASSERT_FALSE(max.empty()) << "the sample demo.xml sets no <progress max>";

    archive["data/demo.xml"] = withStepCountShown(demoXml);
    ASSERT_EQ(progressAttribute(archive["data/demo.xml"], "debug"), "1");
    ProgramRunner p;
    p.writeArchive(archive);
    p.setEnv("MORVANE_ANSWER", "no");  // ends the run at the count's question
    ProgramResult r = p.run(120);
    ASSERT_EQ(r.exitCode, 1) << r.err;

    std::smatch count;
    ASSERT_TRUE(std::regex_search(r.err, count, std::regex("(^|\n)Morvane: ([0-9]+)\n"))) << r.err;
    EXPECT_EQ(std::atoi(max.c_str()), std::atoi(count[2].str().c_str()) + 1)
        << "set <progress max=\"" << std::atoi(count[2].str().c_str()) + 1 << "\"> in content/data/demo.xml";
}
