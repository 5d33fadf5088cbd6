// The disk cache: keys, where entries live, and entries that are not whole.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "platform/cache/DiskCache.h"
#include "platform/cache/Fields.h"
#include "platform/cache/Sha256.h"
#include "support/TestSupport.h"

namespace {

using testsupport::readFile;
using testsupport::ScopedEnv;
using testsupport::TempDir;
using testsupport::writeFile;

// The hash is taken by value, so finishing works on a copy; the digest bytes are returned as
// hexadecimal.
std::string digestHex(diskcache::Sha256 hash) {
    const auto d = hash.finish();
    return diskcache::hex(d.data(), d.size());
}

// Four messages with known digests: the empty string, "abc", a 56-byte message whose padding
// spills into a second 64-byte block, and a million 'a's. Each is also hashed fed in pieces.
TEST(Sha256, KnownDigestsWholeAndInPieces) {
    struct Case {
        std::string text;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(digestHex(diskcache::Sha256().update(c.text)), c.digest) << c.text.size();
        // Pieces of every length up to past a block give the same digest.
        for (size_t piece : {1, 3, 63, 64, 65, 1000}) {
            diskcache::Sha256 hash;
            // `substr` clips the last piece, so "abc" in pieces of 63 is a single 3-byte update;
            // for the empty text the loop runs zero times and the digest is that of no input.
            for (size_t at = 0; at < c.text.size(); at += piece) hash.update(c.text.substr(at, piece));
            EXPECT_EQ(digestHex(hash), c.digest) << c.text.size() << " in pieces of " << piece;
        }
    }
}

// The digest covers the kind and each field with its bounds, so "ab"+"c" differs from "a"+"bc" and
// from "abc", a trailing empty field still counts, and integer 12 differs from 1 then 2.
TEST(DiskCacheKey, EveryFieldAndItsBoundsCount) {
    auto digest = [](const diskcache::Key& k) { return k.digest(); };
    const auto base = digest(diskcache::Key("k").add("ab").add("c"));
    EXPECT_EQ(base, digest(diskcache::Key("k").add("ab").add("c")));
    EXPECT_NE(base, digest(diskcache::Key("k").add("a").add("bc")));
    EXPECT_NE(base, digest(diskcache::Key("k").add("abc")));
    EXPECT_NE(base, digest(diskcache::Key("other").add("ab").add("c")));
    EXPECT_NE(base, digest(diskcache::Key("k").add("ab").add("c").add("")));
    EXPECT_NE(digest(diskcache::Key("k").add(12)), digest(diskcache::Key("k").add(1).add(2)));
    // The digest can be taken while fields are still added.
    diskcache::Key growing("k");
    growing.add("ab");
    // Taking a digest does not close the key: adding "c" afterwards gives the same digest as the
    // key built in one go.
    const auto early = growing.digest();
    growing.add("c");
    EXPECT_NE(early, growing.digest());
    EXPECT_EQ(base, growing.digest());
}

// The folder is an absolute `XDG_CACHE_HOME` plus the program's folder name. Otherwise it is an
// absolute `HOME` plus ".cache" and that name; when neither is absolute it is empty. An empty or
// unset variable falls through like a relative one.
TEST(DiskCacheFolder, XdgCacheHomeThenHome) {
    struct Case {
        const char* xdg;
        const char* home;
        const char* folder;
    } cases[] = {
        {"/x/cache", "/home/u", "/x/cache/tramodine"},
        {"relative", "/home/u", "/home/u/.cache/tramodine"},  // a relative XDG path does not count
        {"", "/home/u", "/home/u/.cache/tramodine"},
        {nullptr, "/home/u", "/home/u/.cache/tramodine"},
        {nullptr, nullptr, ""},
        {nullptr, "relative", ""},
    };
    for (const Case& c : cases) {
        ScopedEnv xdg("XDG_CACHE_HOME", c.xdg);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(diskcache::folder(), c.folder) << (c.xdg ? c.xdg : "(unset)") << " " << (c.home ? c.home : "(unset)");
    }
}

// Points `XDG_CACHE_HOME` at a temporary folder so every entry the tests write lands there, and
// gives a key of kind "test-kind" with one field.
class DiskCacheEntries : public ::testing::Test {
protected:
    TempDir dir;
    ScopedEnv xdg{"XDG_CACHE_HOME", dir.path().c_str()};
    diskcache::Key key = diskcache::Key("test-kind").add("the key");

    // "(none)" marks a failed load, so it cannot be confused with a stored empty payload, which
    // loads as "".
    std::string loaded() {
        std::string payload = "unset";
        return diskcache::load(key, payload) ? payload : "(none)";
    }
};

// The names in a folder, "." and ".." left out.
std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    // A folder that cannot be opened gives an empty list.
    if (DIR* d = opendir(folder.c_str())) {
        while (const dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

TEST_F(DiskCacheEntries, StoredPayloadsComeBackWholeFromOnePieceOrMany) {
    EXPECT_EQ(loaded(), "(none)");
    EXPECT_TRUE(diskcache::store(key, "payload"));
    const std::string folder = dir.path() + "/tramodine/test-kind";
    // `rfind(prefix, 0) == 0` is a starts-with test: the entry lies under the cache folder, then
    // the program's folder, then the kind's folder.
    EXPECT_EQ(diskcache::entryPath(key).rfind(folder + "/", 0), 0u);
    EXPECT_EQ(loaded(), "payload");
    // A 3 MiB payload (3 << 20 bytes) is stored as four pieces, one of them empty, and loads back
    // as their concatenation.
    const std::string big(3 << 20, 'b');
    EXPECT_TRUE(diskcache::store(key, std::vector<std::string_view>{"head", "", big, "tail"}));
    EXPECT_EQ(loaded(), "head" + big + "tail");
    // An empty payload is a real entry: loading succeeds and `Entry::payload` is empty.
    EXPECT_TRUE(diskcache::store(key, ""));
    EXPECT_EQ(loaded(), "");
    diskcache::Entry entry;
    ASSERT_TRUE(diskcache::load(key, entry));
    EXPECT_TRUE(entry.payload().empty());
    // Another key's entry is not this one's; no temporary file is left behind.
    diskcache::Entry other;
    EXPECT_FALSE(diskcache::load(diskcache::Key("test-kind").add("another key"), other));
    // Three stores of the same key leave exactly one file, so each store replaces the entry and no
    // temporary file stays behind.
    EXPECT_EQ(namesIn(folder).size(), 1u);
}

// An entry file that is not a whole entry of its key reads as none, and
// storing writes it whole again.
TEST_F(DiskCacheEntries, DamagedEntriesReadAsNoneAndAreWrittenAgain) {
    const std::string payload = "the payload, long enough to cut in several places";
    const diskcache::Key other = diskcache::Key("test-kind").add("another key");
    ASSERT_TRUE(diskcache::store(other, payload));
    // A valid entry of another key, written later over this key's path to show a file for the
    // wrong key is refused.
    const std::string otherEntry = readFile(diskcache::entryPath(other));
    ASSERT_TRUE(diskcache::store(key, payload));
    const std::string path = diskcache::entryPath(key);
    const std::string whole = readFile(path);
    // The file is longer than the payload because a header comes first. The offsets below flip
    // bytes the cases label as the magic (0), the key digest (10), the stated size (10 bytes
    // before the payload) and the checksum (the byte just before the payload).
    ASSERT_GT(whole.size(), payload.size());
    auto changed = [&](size_t at) {
        std::string bytes = whole;
        // XOR with 1 flips the low bit, so the byte always differs from the original.
        bytes[at] = static_cast<char>(bytes[at] ^ 1);
        return bytes;
    };
    struct Case {
        const char* what;
        std::string bytes;  // what the file holds; "(gone)" removes it
    } cases[] = {
        {"missing", "(gone)"},
        {"empty", ""},
        {"cut in its header", whole.substr(0, 20)},
        {"cut after its header", whole.substr(0, whole.size() - payload.size())},
        {"cut in its payload", whole.substr(0, whole.size() - 1)},
        {"longer", whole + "x"},
        {"a byte of the payload changed", changed(whole.size() - 1)},
        {"a byte of the magic changed", changed(0)},
        {"a byte of the key's digest changed", changed(10)},
        {"a byte of the stated size changed", changed(whole.size() - payload.size() - 10)},
        {"a byte of the checksum changed", changed(whole.size() - payload.size() - 1)},
        {"another key's entry (a stale key)", otherEntry},
        {"not an entry", "hello"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The "(gone)" marker removes the file instead of writing it.
        if (c.bytes == "(gone)") unlink(path.c_str());
        else writeFile(path, c.bytes);
        // Every damaged form loads as none, and one store then rewrites the file byte for byte as
        // the first good write, so the same key and payload always give the same file.
        EXPECT_EQ(loaded(), "(none)");
        EXPECT_TRUE(diskcache::store(key, payload));
        EXPECT_EQ(readFile(path), whole);
        EXPECT_EQ(loaded(), payload);
    }
    // A pipe where the entry would be: read as none without waiting for a writer, then replaced.
    unlink(path.c_str());
    // A FIFO at the entry's path must not block the load waiting for a writer; the store then
    // replaces it with a regular entry.
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    EXPECT_EQ(loaded(), "(none)");
    EXPECT_TRUE(diskcache::store(key, payload));
    EXPECT_EQ(loaded(), payload);
    // A folder where the entry would be: no entry, and none can be written.
    unlink(path.c_str());
    // A directory at the entry's path cannot be replaced, so the store fails and the key still
    // loads as none.
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    EXPECT_EQ(loaded(), "(none)");
    EXPECT_FALSE(diskcache::store(key, payload));
    EXPECT_EQ(loaded(), "(none)");
}

// Sets both the access and modification times to `when`, in whole seconds; the result of
// `utimensat` is not checked.
void setTime(const std::string& path, time_t when) {
    const timespec times[2] = {{when, 0}, {when, 0}};
    utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// Past its limit a kind's folder loses the entries used longest ago (a found
// entry counts as used when it is found), and leftovers of writers that
// stopped an hour ago or more.
TEST_F(DiskCacheEntries, TrimmingRemovesWhatWasUsedLongestAgo) {
    const std::string payload(1000, 'p');
    std::vector<diskcache::Key> keys;
    const time_t now = time(nullptr);
    // Entries 0..3 get times now-400, now-300, now-200 and now-100, so entry 0 starts as the one
    // used longest ago.
    for (int k = 0; k < 4; ++k) {
        keys.push_back(diskcache::Key("test-kind").add(k));
        ASSERT_TRUE(diskcache::store(keys.back(), payload));
        setTime(diskcache::entryPath(keys.back()), now - 400 + 100 * k);
    }
    const uint64_t entryBytes = readFile(diskcache::entryPath(keys[0])).size();
    std::string found;
    // Finding entry 0 marks it used now, so it becomes the most recent.
    ASSERT_TRUE(diskcache::load(keys[0], found));  // the oldest, used again now
    const std::string folder = dir.path() + "/tramodine/test-kind";
    // Two writer leftovers: one dated 7200 seconds back, past the hour, and one with the current
    // time, which must survive every trim.
    writeFile(folder + "/stopped.Ab3dEf", "left by a writer that stopped");
    setTime(folder + "/stopped.Ab3dEf", now - 7200);
    writeFile(folder + "/being-written.Zz9Yy8", "a writer at work");

    // With room for 100 entries nothing goes for size; only the old leftover goes, leaving four
    // entries and the live leftover, five names.
    diskcache::trim("test-kind", 100 * entryBytes);  // within the limit: only the old leftover goes
    EXPECT_EQ(namesIn(folder).size(), 5u);
    // Room for two entries plus 10 bytes keeps the two used most recently, entry 0 (found now) and
    // entry 3 (now-100); entries 1 and 2 go, leaving three names with the live leftover.
    diskcache::trim("test-kind", 2 * entryBytes + 10);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(access(diskcache::entryPath(keys[k]).c_str(), F_OK) == 0, k == 0 || k == 3) << k;
    EXPECT_EQ(access((folder + "/being-written.Zz9Yy8").c_str(), F_OK), 0);
    EXPECT_EQ(namesIn(folder).size(), 3u);
}

TEST(DiskCacheFolders, AMissingFolderIsMadeOneThatCannotBeWrittenKeepsNothing) {
    TempDir dir;
    const diskcache::Key key = diskcache::Key("test-kind").add("k");
    {
        // The cache home is three folders below the temporary folder, none of them made yet; the
        // first store must make them all.
        const std::string deep = dir.file("not/made/yet");
        ScopedEnv xdg("XDG_CACHE_HOME", deep.c_str());
        std::string payload;
        EXPECT_FALSE(diskcache::load(key, payload));
        EXPECT_TRUE(diskcache::store(key, "p"));
        EXPECT_TRUE(diskcache::load(key, payload));
        EXPECT_EQ(payload, "p");
    }
    // The cases: a regular file as cache home, a path below a regular file, a cache home where a
    // file takes the program folder's name, and /dev/null.
    writeFile(dir.file("a file"), "x");
    ASSERT_EQ(mkdir(dir.file("cache").c_str(), 0700), 0);
    writeFile(dir.file("cache/tramodine"), "a file where the folder would be");
    std::vector<std::string> unwritable = {dir.file("a file"), dir.file("a file/below it"), dir.file("cache"),
                                           "/dev/null"};
    if (geteuid() != 0) {  // permissions do not hold back root
        ASSERT_EQ(mkdir(dir.file("read-only").c_str(), 0500), 0);
        unwritable.push_back(dir.file("read-only"));
    }
    for (const std::string& folder : unwritable) {
        SCOPED_TRACE(folder);
        ScopedEnv xdg("XDG_CACHE_HOME", folder.c_str());
        std::string payload;
        EXPECT_FALSE(diskcache::store(key, "p"));
        EXPECT_FALSE(diskcache::load(key, payload));
    }
    // The failed stores left the file used as a cache home untouched.
    EXPECT_EQ(readFile(dir.file("a file")), "x");
}

// The identity starts with "program=" and the program's build ID, then adds a line per library
// matching a requested prefix. "libc.so" matches "libc.so.6", unrequested libraries are absent,
// and two calls give the same text.
TEST(DiskCacheIdentity, NamesTheProgramAndTheLibrariesAskedFor) {
    const std::string id = diskcache::programIdentity({"libc.so"});
    EXPECT_EQ(id.rfind("program=", 0), 0u) << id;
    EXPECT_NE(id.find("\nlibc.so.6="), std::string::npos) << id;
    EXPECT_EQ(id.find("libstdc++"), std::string::npos) << id;
    EXPECT_EQ(id, diskcache::programIdentity({"libc.so"}));
    // Each object's build id, as hexadecimal.
    const std::string program = id.substr(8, id.find('\n') - 8);
    EXPECT_GE(program.size(), 16u);
    EXPECT_EQ(program.find_first_not_of("0123456789abcdef"), std::string::npos) << program;
}

// Fields read back in the order they were put, empty and long ones included, and `rest` gives the
// bytes after the last field read.
TEST(Fields, ReadBackAsWrittenAndStopAtTheirEnd) {
    diskcache::FieldWriter w;
    w.put("one").put("").put(std::string(1000, 'x'));
    const std::string bytes = w.bytes() + "rest";
    diskcache::FieldReader r(bytes);
    std::string a, b;
    std::string_view c;
    ASSERT_TRUE(r.get(a) && r.get(b) && r.get(c));
    EXPECT_EQ(a, "one");
    EXPECT_EQ(b, "");
    EXPECT_EQ(c, std::string(1000, 'x'));
    EXPECT_EQ(r.rest(), "rest");
    EXPECT_FALSE(r.get(a));  // "rest" is shorter than a field's length
    // A field whose length runs past the bytes.
    const std::string cut = w.bytes().substr(0, w.bytes().size() - 1);
    diskcache::FieldReader s(cut);
    EXPECT_TRUE(s.get(a) && s.get(b));
    EXPECT_FALSE(s.get(c));
}

}  // namespace
