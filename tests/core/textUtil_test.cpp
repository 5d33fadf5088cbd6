#include <gtest/gtest.h>

#include "core/textUtil.h"
#include "support/TestSupport.h"

#include <cstdlib>

TEST(Tokens, TableOfCases) {
    EXPECT_EQ(token(0, "a,b", ','), "");
    EXPECT_EQ(token(3, "a,b", ','), "");
    EXPECT_EQ(token(2, ",a,,b,", ','), "b");
    EXPECT_EQ(tokenCount(",a,,b,", ','), 2);
    EXPECT_EQ(tokenCount("", ','), 0);
    EXPECT_EQ(tokenCount(",,,", ','), 0);
    EXPECT_EQ(indexInList("on", "y,true,igen,yes,1,t,i,on", ','), 8);
    for (const char* w : {"On", "TRUE", " yes", ""}) EXPECT_EQ(indexInList(w, "y,true,igen,yes,1,t,i,on", ','), 0) << w;
}

TEST(ParseFloat, ReadsTheLeadingNumber) {
    EXPECT_FLOAT_EQ(parseFloat("2.5xyz"), 2.5f);
    EXPECT_FLOAT_EQ(parseFloat("abc"), 0.0f);
    EXPECT_FLOAT_EQ(parseFloat(""), 0.0f);
    EXPECT_FLOAT_EQ(parseFloat("  -1e2"), -100.0f);
}

TEST(Scan, NumbersAsScanfReadsThem) {
    struct Case {
        const char* text;
        char separator;
        int count;
        int read;
        float values[3];
    };
    const Case cases[] = {
        {"1,2,3", ',', 3, 3, {1, 2, 3}},    {"1, 2,\t3", ',', 3, 3, {1, 2, 3}},
        {"1 ,2,3", ',', 3, 1, {1, 0, 0}},   {"1;2", ',', 2, 1, {1, 0, 0}},
        {"  4 5\n6", ' ', 3, 3, {4, 5, 6}}, {"4,5", ' ', 2, 1, {4, 0, 0}},
        {"x", ',', 1, 0, {0, 0, 0}},        {"", ',', 1, 0, {0, 0, 0}},
        {"-1e-1,+2.", ',', 2, 2, {-0.1f, 2}}, {"1.5abc", ',', 1, 1, {1.5f}},
    };
    for (const Case& c : cases) {
        float v[3] = {0, 0, 0};
        EXPECT_EQ(scanFloats(c.text, v, c.count, c.separator), c.read) << c.text;
        for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(v[i], c.values[i]) << c.text << " " << i;
    }
    int n[2] = {0, 0};
    EXPECT_EQ(scanInts("12abc", n, 1), 1);
    EXPECT_EQ(n[0], 12);
    EXPECT_EQ(scanInts("2.7", n, 1), 1);
    EXPECT_EQ(n[0], 2);
    EXPECT_EQ(scanInts("- 3", n, 1), 0);
    EXPECT_EQ(scanInts("7,-8", n, 2), 2);
    EXPECT_EQ(n[1], -8);
    EXPECT_EQ(scanInts(nullptr, n, 2), 0);
}

TEST(TextUtilities, UnusedButBuilt) {
    EXPECT_EQ(intToString(-42), "-42");

    struct Ext {
        const char* path;
        const char* ext;
    };
    for (const Ext& e : {Ext{"data\\mesh.bin", "bin"}, {"a.b.c", "c"}, {"name.", ""}, {"noext", ""}, {"", ""},
                         {".x", "x"}, {"x", ""}, {"dir.d\\file", "d\\file"}}) {
        char out[64] = "junk";
        fileExtension(e.path, out);
        EXPECT_STREQ(out, e.ext) << e.path;
    }

    std::string s = "MiXeD 1";
    toLowerCase(s);
    EXPECT_EQ(s, "mixed 1");
    toUpperCase(s);
    EXPECT_EQ(s, "MIXED 1");

    s = "  text \t ";
    trimRight(s, " \t");
    EXPECT_EQ(s, "  text");
    trimLeft(s, " ");
    EXPECT_EQ(s, "text");
    s = "    ";
    trimRight(s, " ");
    EXPECT_EQ(s, "");
    s = "xxx";
    trimLeft(s, "x");
    EXPECT_EQ(s, "");

    s = "000";
    replaceLeading(s, "0", ' ');
    EXPECT_EQ(s, "  0");
    s = "0042";
    replaceLeading(s, "0", ' ');
    EXPECT_EQ(s, "  42");
    s = "";
    replaceLeading(s, "0", ' ');
    EXPECT_EQ(s, "");
}

TEST(TextUtilities, RawDump) {
    testsupport::TempDir dir;
    std::string path = dir.file("dump.bin");
    rawDump("abc\0d", 5, path);
    EXPECT_EQ(testsupport::readFile(path), std::string("abc\0d", 5));
    rawDump("x", 1, path);
    EXPECT_EQ(testsupport::readFile(path), "x");
    rawDump(nullptr, 4, path);
    EXPECT_EQ(testsupport::readFile(path), "x");
    rawDump("x", 1, dir.file("no/such/folder/file"));  // cannot open: nothing happens

    setenv("MORVANE_ANSWER", "yes", 1);
    std::string big(100000, 'b');
    EXPECT_EXIT(rawDump(big.data(), static_cast<int>(big.size()), "/dev/full"), ::testing::ExitedWithCode(255),
                "Morvane: RawDump ERROR\n/dev/full\nNo space left on device\n");
    EXPECT_EXIT(rawDump("small", 5, "/dev/full"), ::testing::ExitedWithCode(255), "Morvane: RawDump ERROR\n");
}
