#pragma once
// Writes a zip archive whose bytes depend only on its entries: fixed
// timestamps, no extra fields, entries in the order given.
#include <string>
#include <vector>

struct ArchiveEntry {
    std::string name;   // with "/" separators
    std::string bytes;
    bool deflate = true;  // false stores already packed data (JPEG, PNG, MP3)
};

// Returns false and fills `error` when the file cannot be written.
bool writeArchive(const std::string& path, const std::vector<ArchiveEntry>& entries, std::string& error);
