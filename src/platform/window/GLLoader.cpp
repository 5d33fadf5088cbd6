#include "platform/window/GLLoader.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <set>
#include <sstream>
#include <string>

namespace {

struct Loader {
    bool ready = false;
    int version = 0;
    std::set<std::string> extensions;
};

Loader& loader() {
    static Loader state;
    return state;
}

}  // namespace

bool glLoaderInit() {
    Loader& l = loader();
    if (l.ready) return true;
    if (!SDL_GL_GetCurrentContext()) return false;
    l.version = epoxy_gl_version();
    GLint count = 0;
    if (l.version >= 30) glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    if (count > 0) {
        for (GLint i = 0; i < count; ++i) {
            const GLubyte* name = glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i));
            if (name) l.extensions.insert(reinterpret_cast<const char*>(name));
        }
    } else if (const GLubyte* all = glGetString(GL_EXTENSIONS)) {
        std::istringstream words(reinterpret_cast<const char*>(all));
        std::string word;
        while (words >> word) l.extensions.insert(word);
    }
    l.ready = true;
    return true;
}

bool glLoaderReady() { return loader().ready; }

int glLoaderVersion() { return loader().version; }

bool glLoaderHasVersion(int major, int minor) {
    return glLoaderInit() && loader().version >= major * 10 + minor;
}

bool glLoaderHasExtension(const char* name) {
    return name && glLoaderInit() && loader().extensions.count(name) != 0;
}
