// The start-up benchmark's baseline: what any program that shows this archive
// does before its first frame, and nothing more. A window with a GL context
// and its first swap, then every entry of the archive inflated and decoded
// (pictures to pixels, the music scanned, XML parsed).
//   bench_bare_start data.dat
#include <SDL.h>
#include <epoxy/gl.h>
#include <unzip.h>

#include <cstdio>
#include <string>
#include <vector>

#include "assets/qTexture.h"
#include "core/qXmlNode.h"
#include "platform/audio/Mp3Source.h"

namespace {

// Compares the tail of s with end, case-sensitively, so ".PNG" does not match ".png". The size
// check comes first so that s.size() - e.size() cannot wrap: for "a.png" and ".png" the compare
// starts at index 1, while "png" against ".png" returns false without comparing.
bool endsWith(const std::string& s, const char* end) {
    const std::string e = end;
    return s.size() >= e.size() && s.compare(s.size() - e.size(), e.size(), e) == 0;
}

// Makes a 640 x 480 window with a double-buffered 2.1 compatibility context and a 24-bit depth
// buffer, clears it and swaps once, then tears both down. Returns false if SDL video, the window
// or the context fails.
bool firstSwap() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    // SDL applies GL attributes to contexts created after they are set, so these must come before
    // SDL_CreateWindow and SDL_GL_CreateContext.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640, 480,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    if (!window) return false;
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) return false;
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SDL_GL_SwapWindow(window);
    // Blocks until the clear and swap have run on the GPU, so that work counts toward start-up
    // time rather than being dropped at teardown.
    glFinish();
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    return true;
}

// Inflates every entry of the zip and decodes pictures, MP3s and XML by file extension; any other
// entry is only inflated. The first failure ends the walk and makes the result false.
bool decodeEverything(const char* archive) {
    unzFile zip = unzOpen(archive);
    if (!zip) return false;
    bool ok = true;
    for (int r = unzGoToFirstFile(zip); r == UNZ_OK && ok; r = unzGoToNextFile(zip)) {
        // The name is zero-filled and SDL gets one byte less than the buffer, so the last byte
        // always stays a terminator.
        char name[512] = {0};
        unz_file_info info{};
        if (unzGetCurrentFileInfo(zip, &info, name, sizeof name - 1, nullptr, 0, nullptr, 0) != UNZ_OK ||
            unzOpenCurrentFile(zip) != UNZ_OK) {
            ok = false;
            break;
        }
        // Sized from the entry header; an empty entry skips the read, and 0 == 0 still counts as
        // success.
        std::vector<unsigned char> bytes(info.uncompressed_size);
        int got = bytes.empty() ? 0 : unzReadCurrentFile(zip, bytes.data(), static_cast<unsigned>(bytes.size()));
        unzCloseCurrentFile(zip);
        // After a short read, ok && ... skips the decode and the loop condition ends the walk.
        if (got != static_cast<int>(bytes.size())) ok = false;
        const std::string n = name;
        if (endsWith(n, ".jpg") || endsWith(n, ".png")) {
            textureImage::ImageSize size;
            ok = ok && !textureImage::decode(bytes.data(), bytes.size(), size).empty();
        } else if (endsWith(n, ".mp3")) {
            Mp3Source music;
            ok = ok && music.open(bytes.data(), bytes.size());
        } else if (endsWith(n, ".xml")) {
            qXmlDocument document;
            ok = ok && document.loadBuffer(bytes.size(), bytes.data());
        }
    }
    unzClose(zip);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_bare_start data.dat\n");
        return 2;
    }
    // The archive is decoded only if the first swap succeeded. Exit status is 0 on success, 1 on
    // failure and 2 on bad usage.
    bool ok = firstSwap() && decodeEverything(argv[1]);
    SDL_Quit();
    return ok ? 0 : 1;
}
