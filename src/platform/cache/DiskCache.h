#pragma once
// Results worth keeping between runs (compiled shader stages, texture levels
// as the driver made them), in files under $XDG_CACHE_HOME/tramodine (else
// ~/.cache/tramodine), one folder per kind of entry.
//
// An entry is found by a key: the SHA-256 of every field that shapes it (the
// source, its options, the versions of the code that made it). Entries are
// written to a temporary file and renamed into place, so a reader sees a
// whole entry or none. A missing, damaged or foreign entry reads as none and
// is written again; a folder that cannot be written only means nothing is
// kept. Entries that are not used for long go once a kind's folder grows past
// kMaxKindBytes (a found entry counts as used now).
//
//   diskcache::Key key("cg-stage");
//   key.add(source).add(entry).add(diskcache::programIdentity({}));
//   std::string payload;
//   if (!diskcache::load(key, payload)) { payload = compile(); diskcache::store(key, payload); }
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cache/Sha256.h"

namespace diskcache {

class Key {
public:
    // kind: the entry's folder, a plain name ("cg-stage", "texture").
    explicit Key(const std::string& kind);
    // Each field is hashed with its length, so that ("ab", "c") and ("a", "bc") differ.
    Key& add(const void* data, size_t size);
    Key& add(const std::string& field) { return add(field.data(), field.size()); }
    Key& add(const char* field);
    Key& add(long long number);

    const std::string& kind() const { return kindName; }
    // The digest of the fields added so far.
    std::array<uint8_t, 32> digest() const;

private:
    std::string kindName;
    Sha256 hash;
};

// $XDG_CACHE_HOME/tramodine when XDG_CACHE_HOME is an absolute path, else
// $HOME/.cache/tramodine; "" when neither is set.
std::string folder();
// The file of an entry ("" without a folder).
std::string entryPath(const Key& key);

// A found entry, read into memory that lives as long as the object.
class Entry {
public:
    Entry() = default;
    ~Entry();
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;
    std::string_view payload() const { return view; }

private:
    friend bool load(const Key& key, Entry& entry);
    void* mapping = nullptr;
    size_t mappedSize = 0;
    std::string_view view;
};

// The payload stored under the key; false when there is none, or the file is
// not a whole entry of this key.
bool load(const Key& key, Entry& entry);
bool load(const Key& key, std::string& payload);
// Stores the payload (the pieces one after the other) under the key,
// replacing what was there; false when it could not be written.
bool store(const Key& key, const std::vector<std::string_view>& pieces);
bool store(const Key& key, const std::string& payload);

// Removes the least recently used entries of a kind until its folder holds at
// most maxBytes, and temporary files that writers left behind an hour ago or
// more. store() does this once per process and kind, with kMaxKindBytes.
constexpr uint64_t kMaxKindBytes = uint64_t(256) << 20;
void trim(const std::string& kind, uint64_t maxBytes);

// What shapes an entry beyond its own fields: the build id of the program and
// of each loaded library whose file name contains one of the given names
// (for an object without a build id, its file's size and time).
std::string programIdentity(const std::vector<std::string>& libraries);

// Entries found and written by this process, for tests.
struct Counters {
    size_t found = 0;
    size_t stored = 0;
};
Counters counters();

}  // namespace diskcache
