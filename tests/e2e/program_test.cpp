/*
 * Runs the real program on archives that fail before any show starts, and checks that every such
 * start ends by itself, with no signal, exit code 255 and exactly the expected lines on standard
 * error. The cases cover a missing or non-zip archive, a missing demo.xml, XML the parser rejects,
 * a root other than engine, a truncated archive, a corrupted entry, and a preset answer that must
 * leave the code alone. Each case uses a fresh ProgramRunner, which writes data.dat into its work
 * folder before run starts the program.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/ProgramRunner.h"

using testsupport::ProgramResult;
using testsupport::ProgramRunner;

namespace {

using Lines = std::vector<std::string>;

// A case with a non-empty archive goes through writeArchive, and a non-empty rawArchive is written
// as data.dat byte for byte; with both empty the program starts without data.dat.
struct StartFailure {
    const char* what;
    std::map<std::string, std::string> archive;  // empty: no data.dat at all
    std::string rawArchive;                      // written as data.dat when not empty
    Lines err;
};

}  // namespace

TEST(Program, FatalStartsEndWith255AndOneLine) {
    // After the 9 characters of the first line, each unclosed three-character tag adds to the
    // nesting, so the expected column 2998 is the first character after 999 of them.
    std::string deepXml = "<engine>\n";
    for (int i = 0; i < 100000; ++i) deepXml += "<a>";
    const StartFailure cases[] = {
        {"no archive", {}, "", {"Morvane: CAN NOT OPEN ZIP FILE data.dat"}},
        {"not a zip", {}, "PK but not really", {"Morvane: CAN NOT OPEN ZIP FILE data.dat"}},
        {"no demo.xml",
         {{"data/other.xml", "<engine/>"}},
         "",
         {"Morvane: FILE NOT FOUND data\\demo.xml IN data.dat"}},
        {"broken XML",
         {{"data/demo.xml", "<?xml version=\"1.0\"?>\r\n<engine>\r\n  <window a=\"1\" a=\"2\"/>\r\n</engine>\r\n"}},
         "",
         {"Morvane: data\\demo.xml parser error! Error parsing Element. row:3 col:17 "}},
        {"unclosed element",
         {{"data/demo.xml", "<engine>\n  <window>\n</engine>\n"}},
         "",
         {"Morvane: data\\demo.xml parser error! Error reading end tag. row:3 col:1 "}},
        {"elements nested 100 000 deep", {{"data/demo.xml", deepXml}}, "",
         {"Morvane: data\\demo.xml parser error! Error elements nested deeper than 1000. row:2 col:2998 "}},
        {"empty file",
         {{"data/demo.xml", ""}},
         "",
         {"Morvane: data\\demo.xml parser error! Error document empty. row:0 col:0 "}},
        {"no <engine>",
         {{"data/demo.xml", "<?xml version=\"1.0\"?>\n<show><window/></show>\n"}},
         "",
         {"Morvane: root node is not found!"}},
        // The lookup ignores case, so this entry is found and parsed.
        {"entry in other case",
         {{"DATA/Demo.XML", "<config/>"}},
         "",
         {"Morvane: root node is not found!"}},
    };
    // Every case gets its own runner, so no data.dat carries over from one case to the next.
    for (const StartFailure& c : cases) {
        ProgramRunner p;
        if (!c.archive.empty()) p.writeArchive(c.archive);
        if (!c.rawArchive.empty()) p.writeWorkFile("data.dat", c.rawArchive);
        ProgramResult r = p.run(20);
        EXPECT_FALSE(r.timedOut) << c.what;
        EXPECT_EQ(r.signal, 0) << c.what;
        EXPECT_EQ(r.exitCode, 255) << c.what;
        EXPECT_EQ(r.errLines(), c.err) << c.what;
    }
}

TEST(Program, ArchiveCutShortIsUnreadable) {
    // It used to open and report its first file as missing.
    ProgramRunner p;
    // A valid archive is written first and then rewritten without its last 10 bytes, where a zip
    // keeps the record that ends its directory.
    p.writeArchive({{"data/demo.xml", "<engine><part/></engine>"}});
    std::string zip = testsupport::readFile(p.workDir() + "/data.dat");
    p.writeWorkFile("data.dat", zip.substr(0, zip.size() - 10));
    ProgramResult r = p.run(20);
    EXPECT_EQ(r.exitCode, 255);
    EXPECT_EQ(r.errLines(), (Lines{"Morvane: CAN NOT OPEN ZIP FILE data.dat"}));
}

TEST(Program, CorruptEntryIsReportedNotCrashed) {
    std::string text;
    // Varying numbers on 3000 lines keep the compressed entry long enough for the flipped range to
    // fall inside it.
    for (int i = 0; i < 3000; ++i) text += "<!-- " + std::to_string(i * 7919 % 1000) + " -->\n";
    ProgramRunner p;
    p.writeArchive({{"data/demo.xml", text}});
    std::string zip = testsupport::readFile(p.workDir() + "/data.dat");
    // The first match of the name is in the local header, so the bits flipped from 40 to 400 bytes
    // past it hit the entry's data, stopping at the archive's end.
    size_t at = zip.find("data/demo.xml") + 13;
    for (size_t i = at + 40; i < at + 400 && i < zip.size(); ++i) zip[i] = static_cast<char>(~zip[i]);
    p.writeWorkFile("data.dat", zip);
    ProgramResult r = p.run(20);
    EXPECT_EQ(r.exitCode, 255);
    EXPECT_EQ(r.errLines(), (Lines{"Morvane: DECOMPRESSION ERROR data\\demo.xml IN data.dat"}));
}

TEST(Program, MessageAnswerDoesNotChangeFatalExits) {
    // An error box has no answer: the exit code stays 255 whatever the preset.
    ProgramRunner p;
    // With no data.dat the run fails on opening, before anything asks for an answer.
    p.setEnv("MORVANE_ANSWER", "no");
    ProgramResult r = p.run(20);
    EXPECT_EQ(r.exitCode, 255);
    EXPECT_EQ(r.errLines(), (Lines{"Morvane: CAN NOT OPEN ZIP FILE data.dat"}));
}
