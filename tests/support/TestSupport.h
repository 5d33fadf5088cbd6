#pragma once
// Shared test helpers: temporary folders, zip archives, a real GL context.
#include <map>
#include <string>
#include <vector>

struct SDL_Window;

namespace testsupport {

// A fresh folder under the system's temporary directory, removed afterwards.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return dir; }
    std::string file(const std::string& name) const { return dir + "/" + name; }

private:
    std::string dir;
};

// Writes a zip archive of the given entries (name -> bytes), deflated unless
// `store` is set.
void writeZip(const std::string& zipPath, const std::map<std::string, std::string>& entries, bool store = false);
// Every entry of a zip archive (name -> bytes); throws when it cannot be read.
std::map<std::string, std::string> readZip(const std::string& zipPath);
void writeFile(const std::string& path, const std::string& bytes);
std::string readFile(const std::string& path);
// A file of the hand-written content sources (content/<relative>).
std::string content(const std::string& relative);

// Sets (or, for null, removes) an environment variable for the lifetime of
// the object.
class ScopedEnv {
public:
    ScopedEnv(const std::string& name, const char* value);
    ScopedEnv(const std::string& name, const std::string& value) : ScopedEnv(name, value.c_str()) {}
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name;
    bool had = false;
    std::string previous;
};

// Changes the working directory for the lifetime of the object.
class ScopedChdir {
public:
    explicit ScopedChdir(const std::string& dir);
    ~ScopedChdir();
    ScopedChdir(const ScopedChdir&) = delete;
    ScopedChdir& operator=(const ScopedChdir&) = delete;

private:
    std::string previous;
};

// A hidden SDL window with a current compatibility-profile GL context from
// Mesa. Works without a display through SDL's offscreen driver.
class GLContext {
public:
    GLContext(int width = 64, int height = 64);
    ~GLContext();
    GLContext(const GLContext&) = delete;
    GLContext& operator=(const GLContext&) = delete;
    bool ok() const { return context != nullptr; }
    int width() const { return w; }
    int height() const { return h; }
    SDL_Window* sdlWindow() const { return window; }
    // RGBA bytes of the back buffer, bottom row first.
    std::vector<unsigned char> readPixels() const;
    // RGBA of one pixel of the back buffer (x from the left, y from the bottom).
    std::vector<int> pixel(int x, int y) const;

private:
    SDL_Window* window = nullptr;
    void* context = nullptr;
    int w, h;
};

}  // namespace testsupport
