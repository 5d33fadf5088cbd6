/*
 * Creates the Cg context and settles the vertex and fragment profiles for an engine node
 * configured from XML attributes, and gives the other shader code a fatal error report and a dump
 * of compiled programs. readParameters fills the profile names and flags, and createContext must
 * run after it because it resolves those names. reportCgError reads the manager's context for the
 * compiler listing, so it is meant to run only after the context exists.
 */
#include "assets/qShaderManager.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/globals.h"
#include "platform/msgbox/MessageBox.h"

// Until createContext runs, the profiles are the ARB ones looked up by name.
qShaderManager::qShaderManager(qXmlNode* parent)
    : qXmlNode("shader", parent), vertexProfile(cgGetProfile("arbvp1")), fragmentProfile(cgGetProfile("arbfp1")) {}

// The context owns every program and effect made in it; nothing uses them
// once the manager goes (the demo, their last user, is destroyed before it).
qShaderManager::~qShaderManager() {
    if (context) cgDestroyContext(context);
}

void qShaderManager::readParameters() {
    getBool(attributes, "enable", enable);
    getString(attributes, "vertex_profile", vertexProfileName);
    getString(attributes, "fragment_profile", fragmentProfileName);
    getBool(attributes, "dump_arb", dumpArb);
}

bool qShaderManager::createContext() {
    // A name Cg does not know gives a profile without a string, which marks it as unnamed here.
    vertexProfile = cgGetProfile(vertexProfileName.c_str());
    bool vertexNamed = cgGetProfileString(vertexProfile) != nullptr;
    fragmentProfile = cgGetProfile(fragmentProfileName.c_str());
    bool fragmentNamed = cgGetProfileString(fragmentProfile) != nullptr;

    progressScreen.step("cg create context");
    context = cgCreateContext();
    if (!context) return false;
    cgGLSetDebugMode(CG_FALSE);
    // Deferred setting lets parameter values be set on the context and sent to GL only when a
    // program is bound.
    cgSetParameterSettingMode(context, CG_DEFERRED_PARAMETER_SETTING);

    progressScreen.step("cg create vertex profile");
    // An unnamed or unknown profile falls back to the newest one the GL driver offers.
    if (!vertexNamed) vertexProfile = cgGLGetLatestProfile(CG_GL_VERTEX);
    cgGLSetOptimalOptions(vertexProfile);
    if (vertexProfile == CG_PROFILE_UNKNOWN) return false;

    progressScreen.step("cg create fragment profile");
    if (!fragmentNamed) fragmentProfile = cgGLGetLatestProfile(CG_GL_FRAGMENT);
    cgGLSetOptimalOptions(fragmentProfile);
    return fragmentProfile != CG_PROFILE_UNKNOWN;
}

void reportCgError(const char* program, const char* situationFormat, ...) {
    // With no pending error, nothing is shown and the program goes on.
    if (cgGetError() == CG_NO_ERROR) return;
    CGerror code = CG_NO_ERROR;
    const char* errorText = cgGetLastErrorString(&code);

    // The buffer starts zeroed, so without a format the situation is an empty line.
    std::vector<char> situation(65536);
    va_list args;
    va_start(args, situationFormat);
    if (situationFormat) std::vsnprintf(situation.data(), situation.size(), situationFormat, args);
    va_end(args);

    const char* listing = cgGetLastListing(shaderManager.context);
    char message[4096];
    // Anything past 4096 bytes, such as the end of a long listing, is cut off by snprintf.
    std::snprintf(message, sizeof message, "Program: %s\nSituation: %s\nError: %s\n%s", program ? program : "",
                  situation.data(), errorText ? errorText : "", listing ? listing : "");
    // The exit hook runs before the box, and the process ends with code 1 after it.
    callMessageExitHook(1, message);
    showMessageBox(code == CG_COMPILER_ERROR ? "Cg compilation error" : "Cg runtime error", message,
                   MessageBoxKind::Error);
    std::exit(1);
}

void dumpCompiledProgram(CGprogram program, const std::string& path) {
    if (!program) return;
    std::string file = path + ".out";
    // Backslashes become forward slashes, so a path such as "fx\\water" is written as
    // "fx/water.out".
    for (char& c : file)
        if (c == '\\') c = '/';
    FILE* out = std::fopen(file.c_str(), "wb");
    if (!out) return;
    const char* text = cgGetProgramString(program, CG_COMPILED_PROGRAM);
    if (text) std::fputs(text, out);
    const GLubyte* driver = glGetString(GL_PROGRAM_ERROR_STRING_ARB);
    glGetError();  // the query is optional on this driver
    if (driver) std::fputs(reinterpret_cast<const char*>(driver), out);
    std::fclose(out);
}

int cgUnusedEntryA() { return 0; }
int cgUnusedEntryB() { return 0; }
