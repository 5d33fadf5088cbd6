/*
 * Creates the archive with minizip and adds the entries one after another, each opened, written
 * and closed in turn; the first failing entry stops the loop, yet the archive is still closed.
 */
#include "ZipWriter.h"

#include <zip.h>
#include <zlib.h>

bool writeArchive(const std::string& path, const std::vector<ArchiveEntry>& entries, std::string& error) {
    zipFile zf = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!zf) {
        error = "cannot create " + path;
        return false;
    }
    bool ok = true;
    for (const ArchiveEntry& e : entries) {
        zip_fileinfo info{};
        info.tmz_date.tm_year = 1980;
        info.tmz_date.tm_mon = 0;
        info.tmz_date.tm_mday = 1;
        info.dosDate = 0;
        int method = e.deflate ? Z_DEFLATED : 0;
        int level = e.deflate ? 9 : 0;
        // Negative window bits make zlib write raw deflate data without its own header, as a zip
        // entry holds it; method 0 at level 0 stores the bytes unchanged.
        if (zipOpenNewFileInZip3_64(zf, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method, level, 0,
                                    -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, 0) != ZIP_OK ||
            zipWriteInFileInZip(zf, e.bytes.data(), static_cast<unsigned>(e.bytes.size())) != ZIP_OK ||
            zipCloseFileInZip(zf) != ZIP_OK) {
            error = "cannot write entry " + e.name + " to " + path;
            ok = false;
            break;
        }
    }
    // A close failure is reported only when no entry failed before it, so the first message is
    // kept.
    if (zipClose(zf, nullptr) != ZIP_OK && ok) {
        error = "cannot finish " + path;
        ok = false;
    }
    return ok;
}
