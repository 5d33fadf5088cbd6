#pragma once
// The archive reader: every file of the show comes from "data.dat".
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include <unzip.h>

// One file in memory. `data` holds exactly `size` bytes, followed by one zero
// byte that `size` does not count (for text readers). The position is shared
// by every holder of the buffer.
struct qFileBuffer {
    qFileBuffer(const std::string& name, unsigned char* data, uint32_t size);

    // Copies count bytes from the read position; stops at the end of the data.
    void read(void* destination, int count);
    bool eof() const;
    // Reads one raw or zlib-packed block of `length` bytes (see the mesh format).
    bool readBlock(void* destination, unsigned length);

    // How a block read ended.
    enum class Block { ok, noData, truncated, corrupt };
    // As readBlock, but reports a bad block instead of ending the program, and
    // never reads outside the data. `filled` gets the bytes written to the
    // destination (a packed block may inflate to fewer than `length`).
    Block readBlockChecked(void* destination, unsigned length, unsigned long& filled);

    std::string name;
    unsigned char* data;
    uint32_t size;
    uint32_t position = 0;
};

class qFileSystem {
public:
    qFileSystem() = default;
    qFileSystem(const qFileSystem&) = delete;
    qFileSystem& operator=(const qFileSystem&) = delete;
    // Frees every cached buffer and closes the archive.
    ~qFileSystem();

    void open();
    qFileBuffer* readFile(const std::string& name);
    bool exists(const std::string& name);

    // Makes the archive's entry of that name ("/" separators, any letter
    // case) the current one, as unzLocateFile does without case.
    bool locate(const std::string& entry);

    std::vector<qFileBuffer*> cache;
    std::string archiveName;
    std::string baseDirectory;
    unzFile archive = nullptr;
    unz_file_info entryInfo{};
    uint64_t archiveBytes = 0;  // length of the archive file, which bounds every entry
    // Where the first entry of each name (letters folded to upper case) is; made by open.
    std::unordered_map<std::string, unz64_file_pos> entries;
};

extern qFileSystem fileSystem;
