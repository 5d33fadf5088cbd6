// Linked into every test and benchmark program: what the program keeps on
// disk (platform/cache) goes to a folder of this process, made at its start
// and removed at its end (or to MORVANE_TEST_CACHE_HOME when a test that
// runs the program again names one), never to the user's ~/.cache. Mesa's shader cache,
// which would follow XDG_CACHE_HOME there, is kept in the build tree instead,
// so that tests do not compile the driver's shaders afresh in every process.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

class TemporaryCache {
public:
    TemporaryCache() : owner(getpid()) {
        if (!std::getenv("MESA_SHADER_CACHE_DIR")) {
            const std::string mesa = std::string(MORVANE_BINARY_DIR) + "/mesa-shader-cache";
            mkdir(mesa.c_str(), 0700);
            setenv("MESA_SHADER_CACHE_DIR", mesa.c_str(), 1);
        }
        // A test that runs this program again names the folder it shares.
        if (const char* shared = std::getenv("MORVANE_TEST_CACHE_HOME")) {
            setenv("XDG_CACHE_HOME", shared, 1);
            return;
        }
        const char* base = std::getenv("TMPDIR");
        std::string templ = std::string(base && *base ? base : "/tmp") + "/morvane-cache-XXXXXX";
        if (mkdtemp(&templ[0])) {
            folder = templ;
            setenv("XDG_CACHE_HOME", folder.c_str(), 1);
        } else {
            setenv("XDG_CACHE_HOME", "/dev/null", 1);  // no folder: nothing is kept
        }
    }
    ~TemporaryCache() {
        // Forked copies (death tests) leave it to the process that made it.
        if (folder.empty() || getpid() != owner) return;
        const std::string command = "rm -rf '" + folder + "'";
        if (std::system(command.c_str()) != 0) {
        }
    }
    TemporaryCache(const TemporaryCache&) = delete;
    TemporaryCache& operator=(const TemporaryCache&) = delete;

private:
    pid_t owner;
    std::string folder;
};

const TemporaryCache cache;

}  // namespace
