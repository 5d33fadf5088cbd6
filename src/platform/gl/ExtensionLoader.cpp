#include "platform/gl/ExtensionLoader.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <set>
#include <string>

namespace {

struct Loader {
    bool initialised = false;
    std::set<std::string> extensions;
};

Loader& loader() {
    static Loader instance;
    return instance;
}

void collect(std::set<std::string>& out) {
    if (epoxy_gl_version() >= 30) {
        GLint count = 0;
        glGetIntegerv(GL_NUM_EXTENSIONS, &count);
        for (GLint i = 0; i < count; ++i) {
            const GLubyte* name = glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i));
            if (name) out.insert(reinterpret_cast<const char*>(name));
        }
        return;
    }
    const GLubyte* list = glGetString(GL_EXTENSIONS);
    if (!list) return;
    std::string all(reinterpret_cast<const char*>(list));
    size_t pos = 0;
    while (pos < all.size()) {
        size_t end = all.find(' ', pos);
        if (end == std::string::npos) end = all.size();
        if (end > pos) out.insert(all.substr(pos, end - pos));
        pos = end + 1;
    }
}

}  // namespace

bool glLoaderInit() {
    Loader& l = loader();
    if (l.initialised) return true;
    if (!SDL_GL_GetCurrentContext()) return false;
    collect(l.extensions);
    l.initialised = true;
    return true;
}

bool glLoaderHasExtension(const char* name) {
    if (!name || !glLoaderInit()) return false;
    return loader().extensions.count(name) != 0;
}

bool glLoaderInitialised() { return loader().initialised; }
