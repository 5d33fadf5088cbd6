/*
 * Keeps results as files under a per-kind folder of the user's cache directory. A Key hashes
 * length-prefixed fields with SHA-256, and the hex digest names the file. store writes a header
 * (magic, digest, payload size, CRC-32) and then the pieces to a temporary file, and renames it
 * over the entry. load reads the file whole into anonymous memory and accepts it only when every
 * header field matches. The first store of each kind in a process trims that kind's folder, oldest
 * use first, and load marks each whole read as a use.
 */
#include "platform/cache/DiskCache.h"
#include "platform/cache/Fields.h"

#include <dirent.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <set>

namespace diskcache {

namespace {

// An entry file: magic, the key's digest, the payload's size and CRC-32, the payload.
const char kMagic[8] = {'M', 'V', 'C', 'A', 'C', 'H', 'E', '1'};
// 52 bytes: 8 of magic, the 32-byte digest, an 8-byte payload size and a 4-byte CRC, in the order
// store appends them and load checks them.
constexpr size_t kHeaderSize = sizeof kMagic + 32 + 8 + 4;
// No entry of ours comes near this; a larger file is not read.
constexpr uint64_t kMaxPayload = uint64_t(1) << 30;

// These are atomic so concurrent loads and stores can count without the mutex; they only feed
// counters().
std::atomic<size_t> foundCount{0};
std::atomic<size_t> storedCount{0};

// The kinds this process has trimmed.
std::mutex trimmedMutex;
// store inserts a kind here before trimming it, so each kind is trimmed at most once per process
// even when threads store at once.
std::set<std::string> trimmedKinds;

// zlib's crc32 takes a uInt length, so the bytes go in chunks of at most 1 GiB. Passing in a
// running crc continues one checksum across pieces.
uint32_t crcOf(std::string_view bytes, uLong crc = crc32(0L, Z_NULL, 0)) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
    for (size_t left = bytes.size(); left > 0;) {
        const uInt n = static_cast<uInt>(std::min<size_t>(left, 1u << 30));
        crc = crc32(crc, p, n);
        p += n;
        left -= n;
    }
    return static_cast<uint32_t>(crc);
}

// Only absolute paths count, so an empty or relative XDG_CACHE_HOME or HOME is skipped.
bool absolute(const char* path) { return path && path[0] == '/'; }

// Makes the folder and those above it; true when it is there.
bool makeFolders(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    const size_t slash = path.find_last_of('/');
    // Makes the parent first. The slash > 0 test stops at the root, so "/a" does not recurse on
    // "". EEXIST covers another process making the folder between the stat and the mkdir.
    if (slash != std::string::npos && slash > 0 && !makeFolders(path.substr(0, slash))) return false;
    return mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

// Loops because write may take fewer bytes than asked. EINTR retries, and a zero or negative
// result fails, so the caller removes the temporary file.
bool writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// The build id note of a loaded object, as hexadecimal; "" without one.
std::string buildIdOf(const dl_phdr_info* info) {
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_NOTE) continue;
        const char* p = reinterpret_cast<const char*>(info->dlpi_addr + ph.p_vaddr);
        const char* end = p + ph.p_memsz;
        while (static_cast<size_t>(end - p) >= sizeof(ElfW(Nhdr))) {
            ElfW(Nhdr) note;
            std::memcpy(&note, p, sizeof note);
            // Name and descriptor are each padded to 4 bytes: a name size of 4 stays 4, and a size
            // of 5 takes 8.
            const size_t name = (note.n_namesz + 3) & ~size_t(3);
            const size_t desc = (note.n_descsz + 3) & ~size_t(3);
            const char* body = p + sizeof note;
            // A note whose padded parts would pass the segment's end stops the scan of that
            // segment, so no read goes beyond it.
            if (name > static_cast<size_t>(end - body) || desc > static_cast<size_t>(end - body) - name) break;
            if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == 4 && std::memcmp(body, "GNU", 4) == 0)
                return hex(reinterpret_cast<const uint8_t*>(body + name), note.n_descsz);
            p = body + name + desc;
        }
    }
    return "";
}

// This is the stamp for an object without a build id: size and modification time to the
// nanosecond. It is "unknown" when stat fails.
std::string fileStamp(const char* path) {
    struct stat st;
    if (!path || stat(path, &st) != 0) return "unknown";
    return std::to_string(st.st_size) + ":" + std::to_string(st.st_mtim.tv_sec) + "." +
           std::to_string(st.st_mtim.tv_nsec);
}

// The state passed through dl_iterate_phdr's void pointer: the name fragments to match and the
// text built so far.
struct IdentityWalk {
    const std::vector<std::string>* libraries;
    std::string text;
};

int addObject(dl_phdr_info* info, size_t, void* data) {
    IdentityWalk& walk = *static_cast<IdentityWalk*>(data);
    const char* path = info->dlpi_name;
    // dl_iterate_phdr reports the main program with an empty name.
    const bool program = !path || !*path;
    if (!program) {
        const char* base = std::strrchr(path, '/');
        base = base ? base + 1 : path;
        bool wanted = false;
        // A library counts when its base name contains any given fragment anywhere, so "GL"
        // matches both libGL.so.1 and libGLX.so.0.
        for (const std::string& name : *walk.libraries) wanted = wanted || std::strstr(base, name.c_str());
        if (!wanted) return 0;
        walk.text += base;
    } else if (walk.text.find("program=") != std::string::npos) {
        return 0;  // the vDSO also has no name
    } else {
        walk.text += "program";
    }
    std::string id = buildIdOf(info);
    // Each object adds a line "name=id". Without a build id, the program is stamped from
    // /proc/self/exe, since its own name is empty.
    walk.text += "=" + (id.empty() ? fileStamp(program ? "/proc/self/exe" : path) : id) + "\n";
    return 0;
}

}  // namespace

// The kind is hashed as the first field, so equal fields under two kinds give different digests.
Key::Key(const std::string& kind) : kindName(kind) { add(kind); }

Key& Key::add(const void* data, size_t size) {
    uint8_t length[8];
    // The length is hashed as 8 bytes, lowest first, whatever the host byte order; size 3 gives 03
    // followed by seven 00 bytes.
    for (int i = 0; i < 8; ++i) length[i] = static_cast<uint8_t>(uint64_t(size) >> (8 * i));
    hash.update(length, sizeof length);
    hash.update(data, size);
    return *this;
}

// A null pointer hashes the same as an empty string.
Key& Key::add(const char* field) { return add(field ? std::string(field) : std::string()); }

// Numbers are hashed as decimal text, so 42 becomes the 2-byte field "42".
Key& Key::add(long long number) { return add(std::to_string(number)); }

// Finishes a copy of the running hash, so the Key can take more fields and be digested again.
std::array<uint8_t, 32> Key::digest() const { return Sha256(hash).finish(); }

std::string folder() {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    if (absolute(xdg)) return std::string(xdg) + "/tramodine";
    const char* home = std::getenv("HOME");
    if (absolute(home)) return std::string(home) + "/.cache/tramodine";
    return "";
}

// The result is folder/kind/64 lower-case hex characters, the exact name form trim treats as an
// entry.
std::string entryPath(const Key& key) {
    const std::string base = folder();
    if (base.empty()) return "";
    const auto d = key.digest();
    return base + "/" + key.kind() + "/" + hex(d.data(), d.size());
}

Entry::~Entry() {
    if (mapping) munmap(mapping, mappedSize);
}

bool load(const Key& key, Entry& entry) {
    const std::string path = entryPath(key);
    // An Entry that already holds a mapping is left as it is, and the load fails.
    if (path.empty() || entry.mapping) return false;
    // Not blocking on a FIFO put in an entry's place; a regular file reads as ever.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st;
    // A file under a header's size or over kMaxPayload plus the header is refused before any
    // memory is mapped.
    const bool sized = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                       static_cast<uint64_t>(st.st_size) >= kHeaderSize &&
                       static_cast<uint64_t>(st.st_size) <= kMaxPayload + kHeaderSize;
    // Read into memory mapped whole at once (cheaper than page by page), not
    // mapped from the file: a file cut short meanwhile then reads short.
    void* mapping = sized ? mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ | PROT_WRITE,
                                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0)
                          : MAP_FAILED;
    size_t got = 0;
    if (mapping != MAP_FAILED) {
        // The mapping passes to the entry at once, so the Entry's destructor unmaps it even when
        // the read or the checks below fail.
        entry.mapping = mapping;
        entry.mappedSize = static_cast<size_t>(st.st_size);
        while (got < entry.mappedSize) {
            const ssize_t n = read(fd, static_cast<char*>(mapping) + got, entry.mappedSize - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
    }
    // futimens with null sets the access and modification times to now. trim orders files by
    // modification time, so only whole reads refresh an entry.
    if (mapping != MAP_FAILED && got == entry.mappedSize) futimens(fd, nullptr);  // used now (see trim)
    close(fd);
    if (mapping == MAP_FAILED || got != entry.mappedSize) return false;
    const std::string_view bytes(static_cast<const char*>(mapping), entry.mappedSize);
    const auto d = key.digest();
    const std::string_view payload = bytes.substr(kHeaderSize);
    // Accepted only when the magic, the digest stored by store, the size and the CRC of the
    // payload all match this key and these bytes.
    const bool whole = bytes.compare(0, sizeof kMagic, kMagic, sizeof kMagic) == 0 &&
                       bytes.compare(sizeof kMagic, d.size(), reinterpret_cast<const char*>(d.data()), d.size()) == 0 &&
                       getNumber(bytes.data() + sizeof kMagic + 32, 8) == payload.size() &&
                       getNumber(bytes.data() + sizeof kMagic + 40, 4) == crcOf(payload);
    if (!whole) return false;
    entry.view = payload;
    ++foundCount;
    return true;
}

bool load(const Key& key, std::string& payload) {
    Entry entry;
    if (!load(key, entry)) return false;
    // Copies out of the mapping, since the Entry and its memory go when this returns.
    payload.assign(entry.payload().data(), entry.payload().size());
    return true;
}

bool store(const Key& key, const std::vector<std::string_view>& pieces) {
    bool first = false;
    {
        std::lock_guard<std::mutex> lock(trimmedMutex);
        // insert reports true only for the first store of this kind in this process.
        first = trimmedKinds.insert(key.kind()).second;
    }
    if (first) trim(key.kind(), kMaxKindBytes);
    const std::string path = entryPath(key);
    // The size and the CRC are taken from all pieces before writing, so the header can go first in
    // a single pass.
    uint64_t size = 0;
    uLong crc = crc32(0L, Z_NULL, 0);
    for (std::string_view piece : pieces) {
        size += piece.size();
        crc = crcOf(piece, crc);
    }
    if (path.empty() || size > kMaxPayload) return false;
    const std::string dir = path.substr(0, path.find_last_of('/'));
    if (!makeFolders(dir)) return false;
    const auto d = key.digest();
    std::string header(kMagic, sizeof kMagic);
    header.append(reinterpret_cast<const char*>(d.data()), d.size());
    putNumber(header, size, 8);
    putNumber(header, crc, 4);
    // mkostemp replaces the six X's with a unique suffix. That name is not 64 hex characters, so
    // trim treats a leftover temporary file as a non-entry.
    std::string temporary = path + ".XXXXXX";
    const int fd = mkostemp(&temporary[0], O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = writeAll(fd, header.data(), header.size());
    for (std::string_view piece : pieces) ok = ok && writeAll(fd, piece.data(), piece.size());
    // close is checked as well, since a write error may show only there. rename then puts the
    // whole file over any old entry in one step.
    ok = close(fd) == 0 && ok;
    ok = ok && rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) {
        unlink(temporary.c_str());
        return false;
    }
    ++storedCount;
    return true;
}

bool store(const Key& key, const std::string& payload) { return store(key, std::vector<std::string_view>{payload}); }

void trim(const std::string& kind, uint64_t maxBytes) {
    const std::string base = folder();
    if (base.empty()) return;
    const std::string dir = base + "/" + kind;
    DIR* d = opendir(dir.c_str());
    if (!d) return;
    struct File {
        std::string path;
        timespec used;
        uint64_t bytes;
    };
    std::vector<File> entries;
    uint64_t total = 0;
    // Non-entry files go only once their modification time is over an hour old, so a temporary
    // file still being written is left alone.
    const time_t hourAgo = time(nullptr) - 3600;
    while (const dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        struct stat st;
        const std::string path = dir + "/" + name;
        if (name == "." || name == ".." || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        const bool entryName = name.size() == 64 && name.find_first_not_of("0123456789abcdef") == std::string::npos;
        if (!entryName) {
            if (st.st_mtime < hourAgo) unlink(path.c_str());
            continue;
        }
        entries.push_back({path, st.st_mtim, static_cast<uint64_t>(st.st_size)});
        total += static_cast<uint64_t>(st.st_size);
    }
    closedir(d);
    if (total <= maxBytes) return;
    // Sorted by oldest modification time first. With a 256 MiB limit and 300 MiB present, the
    // oldest files go until 256 MiB or less remain.
    std::sort(entries.begin(), entries.end(), [](const File& a, const File& b) {
        return a.used.tv_sec != b.used.tv_sec ? a.used.tv_sec < b.used.tv_sec : a.used.tv_nsec < b.used.tv_nsec;
    });
    for (const File& f : entries) {
        if (total <= maxBytes) break;
        // A file that cannot be unlinked still counts toward the total, and the loop moves on to
        // the next oldest.
        if (unlink(f.path.c_str()) == 0) total -= f.bytes;
    }
}

std::string programIdentity(const std::vector<std::string>& libraries) {
    IdentityWalk walk{&libraries, ""};
    // Lines appear in the order dl_iterate_phdr visits the loaded objects.
    dl_iterate_phdr(addObject, &walk);
    return walk.text;
}

Counters counters() { return {foundCount.load(), storedCount.load()}; }

}  // namespace diskcache
