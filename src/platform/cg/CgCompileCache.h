#pragma once
// The compiler's caches: this run's preprocessed texts and compiled stages in
// memory, and the successes of earlier runs on disk (platform/cache).
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/cache/DiskCache.h"
#include "platform/cg/CgCompiler.h"

namespace cgx {

// A text as preprocess gives it: whether it preprocessed, the text, the listing.
struct PreprocessedText {
    bool ok = false;
    std::string out, listing;
};

// This run's results by the keys of their requests, and how many stages were
// compiled (found in neither cache).
struct Cache {
    std::mutex mutex;
    std::unordered_map<std::string, std::shared_ptr<const CompiledStage>> entries;
    std::unordered_map<std::string, PreprocessedText> preprocessed;
    size_t compiles = 0;
};

Cache& cache();  // the one of the process

// The key of a disk entry of this kind, with what shapes the result besides
// its request.
diskcache::Key diskKey(const char* kind);
void addOptions(diskcache::Key& key, const std::vector<std::string>& options);

// A stage as the bytes of its disk entry.
std::string serialise(const CompiledStage& c);

// Where a stage is found in this run's cache, and on disk.
struct StageKeys {
    std::string memory;
    diskcache::Key disk{"cg-stage"};
};

StageKeys keysOf(const std::string& source, const std::string& entry, Stage stage, const std::string& profileName,
                 const std::vector<std::string>& options);

// The stage of this run's cache, or else the one kept on disk (then
// remembered for this run); null when neither has it.
std::shared_ptr<const CompiledStage> findStage(const StageKeys& keys);

}  // namespace cgx
