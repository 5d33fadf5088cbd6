/*
 * Tests the archive-backed file system. qFileSystem opens data.dat from the working directory,
 * looks entries up by name and hands out cached qFileBuffer objects. Those buffers' read and
 * readBlock methods walk the bytes through one position shared by every caller of the same name.
 * Each test writes its own zip into a TempDir with writeZip, switches into it, then opens and
 * reads. Failures end the process with a message instead of returning, so they are checked with
 * death tests or with catchFatal, which hands back the ending text.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/qFileSystem.h"
#include "support/FatalTrap.h"
#include "support/TestSupport.h"

using testsupport::ScopedChdir;
using testsupport::TempDir;
using testsupport::writeZip;

namespace {

// Small text entry whose bytes are compared after every read; its first 8 characters are the head
// read in the shared-position test.
const std::string kDemo = "<engine><window/></engine>";

// Each test gets a fresh temporary directory; SetUp overwrites MORVANE_ANSWER with yes in the
// process environment before every test.
struct Archive : ::testing::Test {
    TempDir dir;
    void SetUp() override { setenv("MORVANE_ANSWER", "yes", 1); }
    // Writes data.dat into the temporary directory, replacing any earlier one; store true writes
    // the entries stored instead of deflated.
    void make(const std::map<std::string, std::string>& entries, bool store = false) {
        writeZip(dir.file("data.dat"), entries, store);
    }
};

// Builds the string from data and size rather than up to a terminator, so entries holding zero
// bytes compare whole.
std::string bytesOf(const qFileBuffer* b) { return std::string(reinterpret_cast<const char*>(b->data), b->size); }

}  // namespace

TEST_F(Archive, LookupsExactCaseSlash) {
    // The same checks run on a deflated and then a stored archive; make rewrites data.dat and each
    // pass builds a new qFileSystem, so no cache carries over.
    for (bool store : {false, true}) {
        make({{"data/demo.xml", kDemo}, {"data/other.bin", std::string("\0\1\2", 3)}}, store);
        // open is called with the temporary directory as working directory, where data.dat was
        // just written.
        ScopedChdir cd(dir.path());
        qFileSystem fs;
        fs.open();
        EXPECT_EQ(fs.archiveName, "data.dat");
        EXPECT_FALSE(fs.baseDirectory.empty());
        EXPECT_EQ(fs.baseDirectory.back(), '/');

        // The entry is stored with a forward slash, yet the backslash name finds it; the buffer
        // keeps the name as asked and starts at position 0.
        qFileBuffer* exact = fs.readFile("data\\demo.xml");
        EXPECT_EQ(exact->name, "data\\demo.xml");
        EXPECT_EQ(bytesOf(exact), kDemo);
        EXPECT_EQ(exact->position, 0u);
        EXPECT_EQ(fs.readFile("data\\demo.xml"), exact) << "cached by the name as asked";

        // The lookup ignores letter case, but a different spelling is a new cache key, so it gets
        // its own buffer and its own copy of the data.
        qFileBuffer* upper = fs.readFile("DATA\\Demo.XML");
        EXPECT_NE(upper, exact);
        EXPECT_NE(upper->data, exact->data);
        EXPECT_EQ(bytesOf(upper), kDemo);
        qFileBuffer* slash = fs.readFile("data/demo.xml");
        EXPECT_NE(slash, exact);
        EXPECT_EQ(bytesOf(slash), kDemo);
        // The cache lists buffers in the order they were first read, one per distinct name.
        EXPECT_EQ(fs.cache, (std::vector<qFileBuffer*>{exact, upper, slash}));

        qFileBuffer* bin = fs.readFile("data\\other.bin");
        EXPECT_EQ(bytesOf(bin), std::string("\0\1\2", 3));

        // exists matches without regard to letter case as well.
        EXPECT_TRUE(fs.exists("data\\DEMO.xml"));
        EXPECT_EQ(fs.cache.size(), 4u) << "exists neither reads nor caches";
        EXPECT_EQ(fs.readFile("data\\demo.xml"), exact) << "exists does not disturb later reads";
    }
}

// Buffers handed out for one name share a single read position, and a zero-byte entry yields a
// buffer that is at its end from the start.
TEST_F(Archive, SharedPositionAndZeroByteEntry) {
    make({{"data/demo.xml", kDemo}, {"empty.txt", ""}});
    ScopedChdir cd(dir.path());
    qFileSystem fs;
    fs.open();
    qFileBuffer* a = fs.readFile("data\\demo.xml");
    // Nine zeroed bytes, so the eight read still leave a terminated string for EXPECT_STREQ.
    char head[9] = {0};
    a->read(head, 8);
    EXPECT_STREQ(head, "<engine>");
    EXPECT_EQ(fs.readFile("data\\demo.xml")->position, 8u) << "a second reader starts where the first stopped";

    qFileBuffer* e = fs.readFile("empty.txt");
    EXPECT_EQ(e->size, 0u);
    EXPECT_TRUE(e->eof());
    // A read from an empty buffer must copy nothing, so the destination keeps its x bytes.
    char untouched[4] = {'x', 'x', 'x', 'x'};
    e->read(untouched, 4);
    EXPECT_EQ(std::string(untouched, 4), "xxxx");
    // On this empty entry readBlock reports true and copies nothing, unlike the buffer with null
    // data at the end of BlocksRawPackedShort, which reports false.
    EXPECT_TRUE(e->readBlock(untouched, 4));
    EXPECT_EQ(std::string(untouched, 4), "xxxx");
    EXPECT_EQ(e->position, 0u);
}

TEST_F(Archive, ReadStopsAtTheEndOfTheData) {
    std::vector<unsigned char> bytes = {1, 2, 3};
    qFileBuffer b("b", bytes.data(), 3);
    unsigned char out[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    // Reads are clamped to what remains: this one moves position from 0 to 2, and the next copies
    // only out[2] = 3, leaving out[3] as 9 and position at 3.
    b.read(out, 2);
    b.read(out + 2, 5);  // only one byte is left
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[2], 3);
    EXPECT_EQ(out[3], 9);
    EXPECT_EQ(b.position, 3u);
    EXPECT_TRUE(b.eof());
    // At the end a read copies nothing, so out[0] stays 1, and negative or zero counts leave
    // position at 3.
    b.read(out, 1);
    EXPECT_EQ(out[0], 1);
    b.read(out, -4);
    b.read(out, 0);
    EXPECT_EQ(b.position, 3u);
}

// Both lookups end the process with status 255. readFile names the entry as asked, backslashes
// included, together with the archive, while exists names it with forward slashes. In the patterns
// a doubled backslash matches one backslash and an escaped dot matches a literal dot.
TEST_F(Archive, FatalLookups) {
    make({{"data/demo.xml", kDemo}});
    ScopedChdir cd(dir.path());
    EXPECT_EXIT(
        {
            qFileSystem fs;
            fs.open();
            fs.readFile("data\\missing.xml");
        },
        ::testing::ExitedWithCode(255), "Morvane: FILE NOT FOUND data\\\\missing\\.xml IN data\\.dat");
    EXPECT_EXIT(
        {
            qFileSystem fs;
            fs.open();
            fs.exists("data\\missing.xml");
        },
        ::testing::ExitedWithCode(255), "Morvane: data/missing\\.xml NOT FOUND!");
}

// A missing archive and a file that is not a zip give the same fatal message at open, before any
// lookup.
TEST_F(Archive, MissingOrBrokenArchive) {
    ScopedChdir cd(dir.path());
    EXPECT_EXIT(
        {
            qFileSystem fs;
            fs.open();
        },
        ::testing::ExitedWithCode(255), "Morvane: CAN NOT OPEN ZIP FILE data\\.dat");
    testsupport::writeFile(dir.file("data.dat"), "this is not a zip archive");
    EXPECT_EXIT(
        {
            qFileSystem fs;
            fs.open();
        },
        ::testing::ExitedWithCode(255), "Morvane: CAN NOT OPEN ZIP FILE data\\.dat");
}

TEST_F(Archive, CorruptEntryIsFatal) {
    // Entries whose stored bytes were damaged after the archive was written:
    // a deflated one (the stream breaks) and a stored one (the checksum fails).
    std::string text;
    // Lines with varied numbers keep the text from deflating to a few bytes, so the damaged range
    // falls inside the entry's data.
    for (int i = 0; i < 2000; ++i) text += "line " + std::to_string(i * 7919 % 1000) + "\n";
    for (bool store : {false, true}) {
        make({{"data/demo.xml", text}}, store);
        std::string zip = testsupport::readFile(dir.file("data.dat"));
        // The name's first occurrence in the file is its copy in the local header, which comes
        // before the entry's data; the 200 bytes starting 40 past the name are XORed with 0x5A.
        size_t start = zip.find("data/demo.xml") + std::strlen("data/demo.xml");
        for (size_t i = start + 40; i < start + 240; ++i) zip[i] = static_cast<char>(zip[i] ^ 0x5A);
        testsupport::writeFile(dir.file("data.dat"), zip);
        ScopedChdir cd(dir.path());
        // open still succeeds on the damaged file; the error comes when the entry is read, naming
        // the entry as asked and the archive.
        EXPECT_EXIT(
            {
                qFileSystem fs;
                fs.open();
                fs.readFile("data\\demo.xml");
            },
            ::testing::ExitedWithCode(255), "Morvane: DECOMPRESSION ERROR data\\\\demo\\.xml IN data\\.dat")
            << (store ? "stored" : "deflated");
    }
}

namespace {

// A packed-block stream: the blocks one after the other.
struct Blocks {
    // The stream built so far; each block starts with a flag byte.
    std::vector<unsigned char> bytes;
    // A raw block is flag 0 followed by the bytes, with no length field; the reader takes as many
    // bytes as it asks for.
    void raw(const std::string& data) {
        bytes.push_back(0);
        bytes.insert(bytes.end(), data.begin(), data.end());
    }
    // Returns the packed size written into the header.
    uint32_t packed(const std::string& data, int flag = 1) {
        // compressBound gives the worst-case size; compress then lowers n to the bytes actually
        // written, which the resize keeps.
        uLongf n = compressBound(data.size());
        std::vector<unsigned char> z(n);
        EXPECT_EQ(compress(z.data(), &n, reinterpret_cast<const Bytef*>(data.data()), data.size()), Z_OK);
        z.resize(n);
        // The flag and the zlib stream's size go before the stream, so the reader knows where a
        // packed block ends.
        header(static_cast<unsigned char>(flag), static_cast<uint32_t>(n));
        bytes.insert(bytes.end(), z.begin(), z.end());
        return static_cast<uint32_t>(n);
    }
    // Flag byte, then the size in four little-endian bytes: 1000 becomes E8 03 00 00.
    void header(unsigned char flag, uint32_t size) {
        bytes.push_back(flag);
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<unsigned char>(size >> (8 * i)));
    }
};

}  // namespace

// Positions trace the layout. The raw block is 1 flag byte plus 4 data bytes, giving position 5.
// The packed block adds a 5-byte header and its packed size, and the short one adds 5 plus
// shortSize. The final empty raw block is only its flag byte, which readBlock with length 0
// consumes, leaving the buffer at its end.
TEST_F(Archive, BlocksRawPackedShort) {
    Blocks s;
    s.raw("abcd");
    uint32_t packed = s.packed(std::string(100, 'z'));
    uint32_t shortSize = s.packed("xy", 7);  // any non-zero flag means packed
    s.raw("");
    qFileBuffer b("mesh", s.bytes.data(), static_cast<uint32_t>(s.bytes.size()));

    char raw[4];
    ASSERT_TRUE(b.readBlock(raw, 4));
    EXPECT_EQ(std::string(raw, 4), "abcd");
    EXPECT_EQ(b.position, 5u);

    std::string big(100, '.');
    ASSERT_TRUE(b.readBlock(&big[0], 100));
    EXPECT_EQ(big, std::string(100, 'z'));
    EXPECT_EQ(b.position, 5u + 5u + packed);

    std::string dest = "------";
    ASSERT_TRUE(b.readBlock(&dest[0], 6));
    EXPECT_EQ(dest, "xy----") << "a shorter block fills only the start";
    EXPECT_EQ(b.position, 10u + packed + 5u + shortSize);

    ASSERT_TRUE(b.readBlock(&dest[0], 0));
    EXPECT_TRUE(b.eof());

    // A buffer with null data and size 0 has no block to read, and readBlock reports false instead
    // of ending the process.
    qFileBuffer none("none", nullptr, 0);
    EXPECT_FALSE(none.readBlock(&dest[0], 6));
}

// Each malformed stream must end the process with a Z STREAM ERROR naming the buffer, whichever
// part of the block is wrong.
TEST_F(Archive, BlocksBadOrTruncatedAreFatal) {
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
        unsigned length;
    };
    std::vector<Case> cases;
    {
        Blocks s;
        s.packed(std::string(64, 'q'));
        // The block inflates to 64 bytes, but only 32 are asked for.
        cases.push_back({"inflates to more than asked", s.bytes, 32});
    }
    {
        Blocks s;
        s.packed(std::string(64, 'q'));
        // Index 7 skips the 5-byte block header and the 2-byte zlib header, so only the deflate
        // data and its trailer are inverted.
        for (size_t i = 7; i < s.bytes.size(); ++i) s.bytes[i] ^= 0xFF;
        cases.push_back({"corrupt stream", s.bytes, 64});
    }
    {
        Blocks s;
        s.packed(std::string(64, 'q'));
        // Dropping 3 bytes cuts into the 4-byte zlib trailer.
        s.bytes.resize(s.bytes.size() - 3);
        cases.push_back({"stream cut short", s.bytes, 64});
    }
    {
        Blocks s;
        s.header(1, 1000000);  // packed size beyond the data
        s.bytes.push_back(0x78);
        cases.push_back({"packed size beyond the data", s.bytes, 64});
    }
    {
        Blocks s;
        // Flag 1, then only two of the four size bytes.
        s.bytes = {1, 9, 0};  // the size field itself is cut
        cases.push_back({"size field cut", s.bytes, 64});
    }
    {
        Blocks s;
        s.raw("abc");
        cases.push_back({"raw block shorter than asked", s.bytes, 8});
    }
    {
        Blocks s;
        // A packed block whose size is 0 has no stream to inflate.
        s.header(1, 0);
        cases.push_back({"empty packed stream", s.bytes, 8});
    }
    for (Case& c : cases) {
        // Keep the data in its own block so that a read past it would show under ASan.
        std::vector<unsigned char> exact(c.bytes);
        unsigned length = c.length;
        // The block runs in a child process; should readBlock return, std::exit(0) makes the
        // status differ from the 255 expected.
        EXPECT_EXIT(
            {
                qFileBuffer b("data\\mesh.bin", exact.data(), static_cast<uint32_t>(exact.size()));
                std::vector<unsigned char> dest(length);
                b.readBlock(dest.data(), length);
                std::exit(0);
            },
            ::testing::ExitedWithCode(255), "Morvane: Z STREAM ERROR data\\\\mesh\\.bin")
            << c.what;
    }
}

namespace {

// Little-endian fields of a zip file, patched in place.
void put32(std::string& zip, size_t at, uint32_t value) {
    // Writes value low byte first: 0x7FFFFFF0 goes in as F0 FF FF 7F.
    for (int i = 0; i < 4; ++i) zip[at + i] = static_cast<char>(value >> (8 * i));
}

// The fatal text that opening and reading data\demo.xml from the archive
// ends with; "" when the entry reads back as `expected`.
std::string openAndRead(const std::string& dir, const std::string& expected) {
    // fs is declared outside the lambda so it outlives catchFatal; the working directory goes back
    // to its old value when this call ends.
    ScopedChdir cd(dir);
    qFileSystem fs;
    auto ending = testsupport::catchFatal([&] {
        fs.open();
        qFileBuffer* b = fs.readFile("data\\demo.xml");
        EXPECT_EQ(bytesOf(b), expected);
    });
    // No fatal ending means the read completed, and the byte comparison inside the lambda has
    // already been reported.
    return ending ? ending->text : "";
}

}  // namespace

// Every cut, from 1 byte up to 200, must be refused at open rather than later at lookup. Cuts of
// up to 22 bytes land in the end-of-central-directory record, which is at least 22 bytes long;
// larger cuts remove that record and part of what precedes it.
TEST_F(Archive, ArchiveCutShortCannotBeOpened) {
    // Cutting the end record short once opened and then reported every file
    // as missing.
    std::string text(3000, 'x');
    make({{"data/demo.xml", text}, {"data/music.mp3", std::string(500, 'm')}});
    const std::string whole = testsupport::readFile(dir.file("data.dat"));
    for (size_t cut : {1u, 4u, 10u, 16u, 21u, 22u, 60u, 200u}) {
        testsupport::writeFile(dir.file("data.dat"), whole.substr(0, whole.size() - cut));
        EXPECT_EQ(openAndRead(dir.path(), text), "CAN NOT OPEN ZIP FILE data.dat") << "cut " << cut;
    }
    // Restoring the whole file reads the entry back, so the refusals come from the cuts alone.
    testsupport::writeFile(dir.file("data.dat"), whole);
    EXPECT_EQ(openAndRead(dir.path(), text), "");
}

// Sizes in the central and local headers are patched so that the stored bytes cannot yield the
// claimed length; reading the entry must end with a decompression error.
TEST_F(Archive, SizesTheStoredBytesCannotGiveAreRefused) {
    // Before the refusal, an entry claiming 2 GB was allocated before it failed.
    struct Case {
        const char* what;
        bool store;
        uint32_t uncompressed;
        uint32_t compressed;  // 0: as written
    };
    const std::string text(4000, 'a');
    const Case cases[] = {
        {"deflated, 2 GB claimed", false, 0x7FFFFFF0u, 0},
        {"deflated, past 1032 times its bytes", false, 0, 0},
        {"stored, larger than its bytes", true, 4001, 0},
        {"stored, 2 GB claimed in both sizes", true, 0x7FFFFFF0u, 0x7FFFFFF0u},
    };
    for (const Case& c : cases) {
        make({{"data/demo.xml", text}}, c.store);
        std::string zip = testsupport::readFile(dir.file("data.dat"));
        // Signatures of the first central directory header and the first local header; with a
        // single entry, each belongs to that entry.
        const size_t central = zip.find("PK\x01\x02");
        const size_t local = zip.find("PK\x03\x04");
        ASSERT_NE(central, std::string::npos);
        uint32_t written = 0;
        // Compressed size as written, read little-endian from offset 20 of the central header.
        for (int i = 0; i < 4; ++i) written |= uint32_t(static_cast<unsigned char>(zip[central + 20 + i])) << (8 * i);
        // Unless a case gives one, the claim is one past 1032 times (written + 1): with 10 bytes
        // written that is 11 * 1032 + 1 = 11353.
        const uint32_t uncompressed = c.uncompressed ? c.uncompressed : (written + 1) * 1032 + 1;
        // The uncompressed size sits at offset 24 in the central header and at 22 in the local
        // one; both are patched so they agree.
        for (size_t header : {central + 24, local + 22}) put32(zip, header, uncompressed);
        // The compressed size, at offsets 20 and 18, is patched only when the case gives one.
        if (c.compressed)
            for (size_t header : {central + 20, local + 18}) put32(zip, header, c.compressed);
        testsupport::writeFile(dir.file("data.dat"), zip);
        // open still succeeds; the refusal comes when the entry is read.
        EXPECT_EQ(openAndRead(dir.path(), text), "DECOMPRESSION ERROR data\\demo.xml IN data.dat") << c.what;
    }
    // The largest claim deflate can meet still reads: 1032 bytes of one.
    const std::string zeros(1032 * 20, '\0');
    make({{"data/demo.xml", zeros}});
    EXPECT_EQ(openAndRead(dir.path(), zeros), "");
}

TEST_F(Archive, DestructionFreesTheCacheAndClosesTheArchive) {
    // Run under LeakSanitizer: the buffers, their data and the handle are freed.
    make({{"data/demo.xml", kDemo}});
    ScopedChdir cd(dir.path());
    qFileSystem fs;
    fs.open();
    fs.open();  // a second open closes the first handle
    fs.readFile("data\\demo.xml");
    fs.readFile("DATA\\DEMO.XML");
    // Two spellings give two buffers, though both hold the same entry.
    EXPECT_EQ(fs.cache.size(), 2u);
}

// Lookups find the entry that minizip's own search without case finds (the
// first of names equal but for ASCII letter case), from an index made once.
TEST_F(Archive, LookupsFindWhatMinizipsSearchFinds) {
    // A 265-character and a 255-character name, one on each side of the name length unzLocateFile
    // accepts; fs.locate must agree with it on both.
    const std::string longName = "data/" + std::string(260, 'l');
    make({{"DATA/Twice.txt", "first"}, {"data/twice.txt", "second"}, {"data/caf\xc3\xa9.txt", "accent"},
          {longName, "long"}, {"data/" + std::string(250, 'm'), "just short enough"}});
    ScopedChdir cd(dir.path());
    qFileSystem fs;
    fs.open();
    // A separate handle on the same file, so the reference search never moves the current entry of
    // fs.archive.
    unzFile reference = unzOpen("data.dat");
    ASSERT_NE(reference, nullptr);
    // The asked names cover both case spellings of the duplicate, the accented name with an ASCII
    // case change and with a change outside ASCII, the two long names, a missing name, the empty
    // name and a bare directory prefix.
    const std::string asked[] = {"data/twice.txt", "DATA/TWICE.TXT", "data/caf\xc3\xa9.txt", "data/CAF\xc3\xa9.txt",
                                 "data/CAF\xc3\x89.txt", longName, "data/" + std::string(250, 'M'), "data/none",
                                 "", "data"};
    // Name of the handle's current entry, limited to 511 bytes so the buffer stays terminated.
    auto current = [](unzFile zip) {
        char name[512] = {0};
        unz_file_info info{};
        unzGetCurrentFileInfo(zip, &info, name, sizeof name - 1, nullptr, 0, nullptr, 0);
        return std::string(name);
    };
    for (const std::string& name : asked) {
        SCOPED_TRACE(name.substr(0, 40));
        // Case argument 2 asks minizip to compare names without regard to case.
        const bool found = unzLocateFile(reference, name.c_str(), 2) == UNZ_OK;
        EXPECT_EQ(fs.locate(name), found);
        if (found) {
            // A successful locate leaves fs.archive on the entry minizip picked, so for the
            // duplicate both stop on DATA/Twice.txt.
            EXPECT_EQ(current(fs.archive), current(reference));
        }
    }
    unzClose(reference);
    // readFile follows the same rule: any spelling of the duplicate reads the first entry.
    EXPECT_EQ(bytesOf(fs.readFile("data\\TWICE.txt")), "first");
}
