// The Cg-style runtime: contexts, programs, parameters and effects over GLSL
// program objects. Vertex and fragment programs are compiled separately and
// linked in pairs when bound; a stage without a program runs fixed-function.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/cg/Cg.h"
#include "platform/cg/CgCompiler.h"
#include "platform/cg/CgEffectParser.h"

using cgx::BaseType;
using cgx::Stage;

struct LinkedProgram {
    GLuint program = 0;
    bool ok = false;
    std::string log;
    std::map<std::string, GLint> locations;

    GLint location(const std::string& name) {
        auto it = locations.find(name);
        if (it != locations.end()) return it->second;
        GLint loc = glGetUniformLocation(program, name.c_str());
        locations[name] = loc;
        return loc;
    }
};

struct CgParameterObject {
    std::string name;
    BaseType type = BaseType::Float;
    int rows = 1, columns = 1, arraySize = 1;
    GLenum target = 0;
    bool isTexture = false;  // an effect's "texture" declaration
    std::vector<float> values;
    GLuint texture = 0;
    int unit = 0;
    // GLSL names of this parameter in each stage where it exists.
    std::vector<std::string> glslNames;
    std::vector<CgParameterObject*> samplers;  // texture parameters: the samplers that read them
    std::vector<cgx::StateAssignment> samplerStates;

    int floatCount() const { return rows * columns * arraySize; }
};

struct CgProgramObject {
    CgContextObject* context = nullptr;
    CGprofile profile = CG_PROFILE_UNKNOWN;
    Stage stage = Stage::Vertex;
    std::string source, entry;
    std::vector<std::string> args;
    std::shared_ptr<const cgx::CompiledStage> compiled;
    GLuint shader = 0;
    bool loaded = false;
    std::vector<std::unique_ptr<CgParameterObject>> params;
    bool ownedByEffect = false;
};

struct CgPassObject {
    std::string name;
    CgTechniqueObject* technique = nullptr;
    CgPassObject* next = nullptr;
    CgProgramObject* vertex = nullptr;
    CgProgramObject* fragment = nullptr;
    std::vector<cgx::StateAssignment> states;
};

struct CgTechniqueObject {
    std::string name;
    CgEffectObject* effect = nullptr;
    CgTechniqueObject* next = nullptr;
    std::vector<std::unique_ptr<CgPassObject>> passes;
};

struct CgEffectObject {
    CgContextObject* context = nullptr;
    std::vector<std::unique_ptr<CgParameterObject>> params;
    std::vector<std::unique_ptr<CgTechniqueObject>> techniques;
    std::vector<std::unique_ptr<CgProgramObject>> programs;
};

struct CgContextObject {
    std::vector<std::unique_ptr<CgProgramObject>> programs;
    std::vector<std::unique_ptr<CgEffectObject>> effects;
    std::string listing;
    bool manageTextures = false;
    CGenum settingMode = CG_IMMEDIATE_PARAMETER_SETTING;
    std::map<std::string, GLuint> shaders;                      // GLSL text -> shader object
    std::map<std::pair<GLuint, GLuint>, LinkedProgram> linked;  // (vertex, fragment) shaders
};

namespace {

// The runtime's process-wide state, as the Cg runtime keeps its own.
struct Runtime {
    std::unordered_set<const void*> live;
    CGerror pending = CG_NO_ERROR;
    CGerror lastError = CG_NO_ERROR;
    std::string lastErrorText;
    CGerrorCallbackFunc callback = nullptr;
    bool enabled[2] = {false, false};
    CgProgramObject* bound[2] = {nullptr, nullptr};
    CgEffectObject* passEffect = nullptr;  // effect whose pass is set
    LinkedProgram* current = nullptr;
};

Runtime& rt() {
    static Runtime r;
    return r;
}

template <class T>
bool valid(T* handle) {
    return handle && rt().live.count(handle) != 0;
}

void setError(CGerror code) {
    Runtime& r = rt();
    r.pending = code;
    r.lastError = code;
    r.lastErrorText = cgGetErrorString(code);
    if (r.callback) r.callback();
}

std::string lowerName(const std::string& s) {
    std::string out;
    for (char c : s) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

int stageIndex(Stage s) { return s == Stage::Vertex ? 0 : 1; }

bool isVertexProfile(CGprofile p) {
    return p == CG_PROFILE_ARBVP1 || p == CG_PROFILE_VP20 || p == CG_PROFILE_VP30 || p == CG_PROFILE_VP40 ||
           p == CG_PROFILE_GLSLV;
}

bool isKnownProfile(CGprofile p) { return cgGetProfileString(p) != nullptr; }

GLuint compileShader(CgContextObject* ctx, Stage stage, const std::string& glsl, std::string& log) {
    auto it = ctx->shaders.find(glsl);
    if (it != ctx->shaders.end()) return it->second;
    GLuint sh = glCreateShader(stage == Stage::Vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
    const char* text = glsl.c_str();
    glShaderSource(sh, 1, &text, nullptr);
    glCompileShader(sh);
    GLint ok = 0;
    glGetShaderiv(sh, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetShaderiv(sh, GL_INFO_LOG_LENGTH, &len);
        std::string info(static_cast<size_t>(std::max(len, 1)), '\0');
        glGetShaderInfoLog(sh, len, nullptr, &info[0]);
        log = "error: the driver rejected the generated code: " + std::string(info.c_str()) + "\n";
        glDeleteShader(sh);
        return 0;
    }
    ctx->shaders[glsl] = sh;
    return sh;
}

void assignUnits(CgProgramObject* p) {
    int unit = p->stage == Stage::Vertex ? 8 : 0;
    for (auto& param : p->params)
        if (param->type == BaseType::Sampler) param->unit = unit++;
}

// Links (or finds) the GL program of a vertex and a fragment program; either may be null.
LinkedProgram* linkPair(CgContextObject* ctx, CgProgramObject* vp, CgProgramObject* fp) {
    GLuint vs = vp ? vp->shader : 0;
    GLuint fs = fp ? fp->shader : 0;
    auto key = std::make_pair(vs, fs);
    auto it = ctx->linked.find(key);
    if (it != ctx->linked.end()) return &it->second;
    LinkedProgram& lp = ctx->linked[key];
    lp.program = glCreateProgram();
    if (vs) glAttachShader(lp.program, vs);
    if (fs) glAttachShader(lp.program, fs);
    if (vp)
        for (const auto& a : vp->compiled->attributes) glBindAttribLocation(lp.program, a.location, a.glslName.c_str());
    glLinkProgram(lp.program);
    GLint ok = 0;
    glGetProgramiv(lp.program, GL_LINK_STATUS, &ok);
    lp.ok = ok != 0;
    if (!lp.ok) {
        GLint len = 0;
        glGetProgramiv(lp.program, GL_INFO_LOG_LENGTH, &len);
        std::string info(static_cast<size_t>(std::max(len, 1)), '\0');
        glGetProgramInfoLog(lp.program, len, nullptr, &info[0]);
        lp.log = "error: linking the programs failed: " + std::string(info.c_str()) + "\n";
    }
    return &lp;
}

void upload(CgParameterObject* p, LinkedProgram* lp) {
    if (!lp || !lp->ok) return;
    for (const std::string& name : p->glslNames) {
        GLint loc = lp->location(name);
        if (loc < 0) continue;
        const GLsizei n = p->arraySize;
        const float* v = p->values.data();
        switch (p->type) {
        case BaseType::Sampler:
            glUniform1i(loc, p->unit);
            break;
        case BaseType::Float:
            if (p->columns > 1) {
                if (p->columns == 4 && p->rows == 4) glUniformMatrix4fv(loc, n, GL_FALSE, v);
                else if (p->columns == 3 && p->rows == 3) glUniformMatrix3fv(loc, n, GL_FALSE, v);
                else if (p->columns == 2 && p->rows == 2) glUniformMatrix2fv(loc, n, GL_FALSE, v);
            } else if (p->rows == 1) glUniform1fv(loc, n, v);
            else if (p->rows == 2) glUniform2fv(loc, n, v);
            else if (p->rows == 3) glUniform3fv(loc, n, v);
            else glUniform4fv(loc, n, v);
            break;
        case BaseType::Int:
        case BaseType::Bool: {
            std::vector<GLint> iv(p->values.begin(), p->values.end());
            if (p->rows == 1) glUniform1iv(loc, n, iv.data());
            else if (p->rows == 2) glUniform2iv(loc, n, iv.data());
            else if (p->rows == 3) glUniform3iv(loc, n, iv.data());
            else glUniform4iv(loc, n, iv.data());
            break;
        }
        case BaseType::UInt: {
            std::vector<GLuint> uv;
            for (float f : p->values) uv.push_back(f != 0.0f ? static_cast<GLuint>(f < 0 ? 1 : f) : 0u);
            if (p->rows == 1) glUniform1uiv(loc, n, uv.data());
            else if (p->rows == 2) glUniform2uiv(loc, n, uv.data());
            else if (p->rows == 3) glUniform3uiv(loc, n, uv.data());
            else glUniform4uiv(loc, n, uv.data());
            break;
        }
        }
    }
}

// Makes the GL program of the enabled, bound programs current and hands it
// every value they hold.
void applyPrograms() {
    Runtime& r = rt();
    CgProgramObject* vp = r.enabled[0] ? r.bound[0] : nullptr;
    CgProgramObject* fp = r.enabled[1] ? r.bound[1] : nullptr;
    if (vp && !vp->loaded) vp = nullptr;
    if (fp && !fp->loaded) fp = nullptr;
    if (!vp && !fp) {
        r.current = nullptr;
        glUseProgram(0);
        return;
    }
    CgContextObject* ctx = vp ? vp->context : fp->context;
    LinkedProgram* lp = linkPair(ctx, vp, fp);
    if (!lp->ok) {
        ctx->listing = lp->log;
        setError(CG_PROGRAM_BIND_ERROR);
        r.current = nullptr;
        glUseProgram(0);
        return;
    }
    r.current = lp;
    glUseProgram(lp->program);
    if (r.passEffect) {
        for (auto& p : r.passEffect->params) upload(p.get(), lp);
    } else {
        for (CgProgramObject* prog : {vp, fp})
            if (prog)
                for (auto& p : prog->params) upload(p.get(), lp);
    }
}

// Whether the parameter's values reach the GL program now in use.
bool isActive(CgParameterObject* p) {
    Runtime& r = rt();
    if (!r.current) return false;
    for (int s = 0; s < 2; ++s) {
        CgProgramObject* prog = r.enabled[s] ? r.bound[s] : nullptr;
        if (!prog) continue;
        if (r.passEffect) {
            for (auto& q : r.passEffect->params)
                if (q.get() == p) return true;
        } else {
            for (auto& q : prog->params)
                if (q.get() == p) return true;
        }
    }
    return false;
}

void setValues(CGparameter p, std::initializer_list<float> v) {
    if (!valid(p) || p->type == BaseType::Sampler || p->isTexture) return;
    size_t n = std::min(p->values.size(), v.size());
    std::copy(v.begin(), v.begin() + static_cast<long>(n), p->values.begin());
    if (isActive(p)) upload(p, rt().current);
}

std::unique_ptr<CgParameterObject> makeParameter(const cgx::UniformInfo& u) {
    auto p = std::make_unique<CgParameterObject>();
    p->name = u.name;
    p->type = u.type;
    p->rows = u.rows;
    p->columns = u.columns;
    p->arraySize = u.arraySize;
    p->target = u.target;
    p->values.assign(static_cast<size_t>(p->floatCount()), 0.0f);
    rt().live.insert(p.get());
    return p;
}

CgProgramObject* newProgram(CgContextObject* ctx, Stage stage, CGprofile profile, const std::string& source,
                            const std::string& entry, const std::vector<std::string>& args, std::string& listing) {
    auto compiled = cgx::compileStage(source, entry, stage, cgGetProfileString(profile), args);
    listing += compiled->listing;
    if (!compiled->ok) return nullptr;
    auto prog = std::make_unique<CgProgramObject>();
    prog->context = ctx;
    prog->profile = profile;
    prog->stage = stage;
    prog->source = source;
    prog->entry = entry;
    prog->args = args;
    prog->compiled = compiled;
    for (const auto& u : compiled->uniforms) {
        auto p = makeParameter(u);
        p->glslNames.push_back(u.glslName);
        prog->params.push_back(std::move(p));
    }
    assignUnits(prog.get());
    CgProgramObject* raw = prog.get();
    rt().live.insert(raw);
    ctx->programs.push_back(std::move(prog));
    return raw;
}

bool loadProgram(CgProgramObject* p) {
    if (p->loaded) return true;
    std::string log;
    p->shader = compileShader(p->context, p->stage, p->compiled->glsl, log);
    if (!p->shader) {
        p->context->listing = log;
        setError(CG_PROGRAM_LOAD_ERROR);
        return false;
    }
    p->loaded = true;
    return true;
}

// sampler_state assignments of an effect's sampler, on the bound texture.
void applySamplerStates(CgParameterObject* p) {
    static const std::map<std::string, GLenum> names = {
        {"minfilter", GL_TEXTURE_MIN_FILTER}, {"magfilter", GL_TEXTURE_MAG_FILTER},
        {"wraps", GL_TEXTURE_WRAP_S},         {"wrapt", GL_TEXTURE_WRAP_T},
        {"wrapr", GL_TEXTURE_WRAP_R},         {"addressu", GL_TEXTURE_WRAP_S},
        {"addressv", GL_TEXTURE_WRAP_T},      {"addressw", GL_TEXTURE_WRAP_R},
    };
    static const std::map<std::string, GLint> values = {
        {"nearest", GL_NEAREST},
        {"linear", GL_LINEAR},
        {"nearestmipmapnearest", GL_NEAREST_MIPMAP_NEAREST},
        {"linearmipmapnearest", GL_LINEAR_MIPMAP_NEAREST},
        {"nearestmipmaplinear", GL_NEAREST_MIPMAP_LINEAR},
        {"linearmipmaplinear", GL_LINEAR_MIPMAP_LINEAR},
        {"repeat", GL_REPEAT},
        {"wrap", GL_REPEAT},
        {"clamp", GL_CLAMP},
        {"clamptoedge", GL_CLAMP_TO_EDGE},
        {"clamptoborder", GL_CLAMP_TO_BORDER},
        {"mirroredrepeat", GL_MIRRORED_REPEAT},
        {"mirror", GL_MIRRORED_REPEAT},
    };
    for (const auto& st : p->samplerStates) {
        auto n = names.find(lowerName(st.name));
        std::string v;
        for (char c : st.value)
            if (!std::isspace(static_cast<unsigned char>(c))) v += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        auto val = values.find(v);
        if (n != names.end() && val != values.end()) glTexParameteri(p->target, n->second, val->second);
    }
}

void bindTexture(CgParameterObject* p, bool enable) {
    if (!p->target) return;
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(p->unit));
    if (enable) {
        glBindTexture(p->target, p->texture);
        if (p->texture) applySamplerStates(p);
        if (p->target != GL_TEXTURE_3D && p->target != GL_TEXTURE_RECTANGLE) glEnable(p->target);
    } else if (p->target != GL_TEXTURE_3D && p->target != GL_TEXTURE_RECTANGLE) {
        glDisable(p->target);
    }
    glActiveTexture(static_cast<GLenum>(active));
}

// Render states of a pass.
GLenum enumValue(const std::string& word, bool& ok) {
    static const std::map<std::string, GLenum> words = {
        {"never", GL_NEVER}, {"less", GL_LESS}, {"lequal", GL_LEQUAL}, {"equal", GL_EQUAL},
        {"greater", GL_GREATER}, {"notequal", GL_NOTEQUAL}, {"gequal", GL_GEQUAL}, {"always", GL_ALWAYS},
        {"zero", GL_ZERO}, {"one", GL_ONE}, {"srccolor", GL_SRC_COLOR}, {"oneminussrccolor", GL_ONE_MINUS_SRC_COLOR},
        {"srcalpha", GL_SRC_ALPHA}, {"oneminussrcalpha", GL_ONE_MINUS_SRC_ALPHA}, {"dstalpha", GL_DST_ALPHA},
        {"oneminusdstalpha", GL_ONE_MINUS_DST_ALPHA}, {"dstcolor", GL_DST_COLOR},
        {"oneminusdstcolor", GL_ONE_MINUS_DST_COLOR}, {"srcalphasaturate", GL_SRC_ALPHA_SATURATE},
        {"front", GL_FRONT}, {"back", GL_BACK}, {"frontandback", GL_FRONT_AND_BACK}, {"point", GL_POINT},
        {"line", GL_LINE}, {"fill", GL_FILL}, {"flat", GL_FLAT}, {"smooth", GL_SMOOTH}, {"cw", GL_CW},
        {"ccw", GL_CCW}, {"true", 1}, {"false", 0},
    };
    std::string w;
    for (char c : word)
        if (!std::isspace(static_cast<unsigned char>(c))) w += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto it = words.find(w);
    if (it != words.end()) {
        ok = true;
        return it->second;
    }
    char* end = nullptr;
    double d = std::strtod(w.c_str(), &end);
    ok = end && *end == '\0' && !w.empty();
    return static_cast<GLenum>(d);
}

// The values of "int2(a, b)", "{a, b}" or "a".
std::vector<std::string> stateArgs(const std::string& value) {
    std::string v = value;
    size_t open = v.find_first_of("({");
    if (open != std::string::npos) {
        size_t close = v.find_last_of(")}");
        v = v.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
    }
    std::vector<std::string> out;
    size_t start = 0;
    while (true) {
        size_t comma = v.find(',', start);
        out.push_back(v.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}

bool knownState(const std::string& name) {
    static const std::set<std::string> names = {
        "blendenable", "blendfunc", "depthtestenable", "depthmask", "depthfunc", "cullfaceenable", "cullface",
        "alphatestenable", "alphafunc", "lightingenable", "polygonmode", "colormask", "shademodel", "frontface",
        "zenable", "zwriteenable", "alphablendenable"};
    return names.count(name) != 0;
}

void enableIf(GLenum cap, bool on) {
    if (on) glEnable(cap);
    else glDisable(cap);
}

void applyState(const cgx::StateAssignment& st, bool reset) {
    std::string n = lowerName(st.name);
    std::vector<std::string> a = stateArgs(st.value);
    bool ok = true;
    auto e = [&](size_t k) { return k < a.size() ? enumValue(a[k], ok) : 0; };
    if (n == "blendenable" || n == "alphablendenable") enableIf(GL_BLEND, !reset && e(0));
    else if (n == "blendfunc") reset ? glBlendFunc(GL_ONE, GL_ZERO) : glBlendFunc(e(0), e(1));
    else if (n == "depthtestenable" || n == "zenable") enableIf(GL_DEPTH_TEST, !reset && e(0));
    else if (n == "depthmask" || n == "zwriteenable") glDepthMask(reset ? GL_TRUE : (e(0) ? GL_TRUE : GL_FALSE));
    else if (n == "depthfunc") glDepthFunc(reset ? GL_LESS : e(0));
    else if (n == "cullfaceenable") enableIf(GL_CULL_FACE, !reset && e(0));
    else if (n == "cullface") glCullFace(reset ? GL_BACK : e(0));
    else if (n == "alphatestenable") enableIf(GL_ALPHA_TEST, !reset && e(0));
    else if (n == "alphafunc") {
        float ref = a.size() > 1 ? std::strtof(a[1].c_str(), nullptr) : 0.0f;
        reset ? glAlphaFunc(GL_ALWAYS, 0.0f) : glAlphaFunc(e(0), ref);
    } else if (n == "lightingenable") enableIf(GL_LIGHTING, !reset && e(0));
    else if (n == "polygonmode") reset ? glPolygonMode(GL_FRONT_AND_BACK, GL_FILL) : glPolygonMode(e(0), e(1));
    else if (n == "colormask") {
        if (reset) glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        else glColorMask(e(0) != 0, e(1) != 0, e(2) != 0, e(3) != 0);
    } else if (n == "shademodel") glShadeModel(reset ? GL_SMOOTH : e(0));
    else if (n == "frontface") glFrontFace(reset ? GL_CCW : e(0));
}

CgParameterObject* effectParam(CgEffectObject* fx, const std::string& name) {
    for (auto& p : fx->params)
        if (p->name == name) return p.get();
    return nullptr;
}

}  // namespace

// ---- context and errors ----

CGcontext cgCreateContext() {
    auto* ctx = new CgContextObject();
    rt().live.insert(ctx);
    return ctx;
}

void cgDestroyContext(CGcontext context) {
    if (!valid(context)) return;
    Runtime& r = rt();
    for (auto& p : context->programs) {
        for (auto& q : p->params) r.live.erase(q.get());
        r.live.erase(p.get());
        for (int s = 0; s < 2; ++s)
            if (r.bound[s] == p.get()) r.bound[s] = nullptr;
    }
    for (auto& fx : context->effects) {
        for (auto& q : fx->params) r.live.erase(q.get());
        for (auto& t : fx->techniques) {
            for (auto& ps : t->passes) r.live.erase(ps.get());
            r.live.erase(t.get());
        }
        for (auto& p : fx->programs) {
            r.live.erase(p.get());
            for (int s = 0; s < 2; ++s)
                if (r.bound[s] == p.get()) r.bound[s] = nullptr;
        }
        r.live.erase(fx.get());
        if (r.passEffect == fx.get()) r.passEffect = nullptr;
    }
    r.current = nullptr;
    r.live.erase(context);
    delete context;
}

CGerror cgGetError() {
    CGerror e = rt().pending;
    rt().pending = CG_NO_ERROR;
    return e;
}

const char* cgGetErrorString(CGerror error) {
    switch (error) {
    case CG_NO_ERROR: return "No error has occurred.";
    case CG_COMPILER_ERROR: return "The compile returned an error.";
    case CG_INVALID_PARAMETER_ERROR: return "The parameter used is invalid.";
    case CG_INVALID_PROFILE_ERROR: return "The profile is not supported.";
    case CG_PROGRAM_LOAD_ERROR: return "The program could not load.";
    case CG_PROGRAM_BIND_ERROR: return "The program could not bind.";
    case CG_PROGRAM_NOT_LOADED_ERROR: return "The program must be loaded before this operation may be used.";
    case CG_INVALID_VALUE_TYPE_ERROR: return "An unknown value type was assigned to a parameter.";
    case CG_INVALID_CONTEXT_HANDLE_ERROR: return "Invalid context handle.";
    case CG_INVALID_PROGRAM_HANDLE_ERROR: return "Invalid program handle.";
    case CG_INVALID_EFFECT_HANDLE_ERROR: return "Invalid effect handle.";
    case CG_INVALID_PASS_HANDLE_ERROR: return "Invalid pass handle.";
    }
    return "Unknown error.";
}

const char* cgGetLastErrorString(CGerror* error) {
    Runtime& r = rt();
    if (error) *error = r.lastError;
    if (r.lastError == CG_NO_ERROR) return nullptr;
    return r.lastErrorText.c_str();
}

const char* cgGetLastListing(CGcontext context) {
    if (!valid(context) || context->listing.empty()) return nullptr;
    return context->listing.c_str();
}

void cgSetErrorCallback(CGerrorCallbackFunc callback) { rt().callback = callback; }

void cgSetParameterSettingMode(CGcontext context, CGenum mode) {
    if (valid(context)) context->settingMode = mode;
}

// ---- profiles ----

CGprofile cgGetProfile(const char* name) {
    static const std::map<std::string, CGprofile> names = {
        {"vp20", CG_PROFILE_VP20}, {"fp20", CG_PROFILE_FP20}, {"vp30", CG_PROFILE_VP30},
        {"fp30", CG_PROFILE_FP30}, {"arbvp1", CG_PROFILE_ARBVP1}, {"arbfp1", CG_PROFILE_ARBFP1},
        {"vp40", CG_PROFILE_VP40}, {"fp40", CG_PROFILE_FP40}, {"glslv", CG_PROFILE_GLSLV},
        {"glslf", CG_PROFILE_GLSLF},
    };
    if (!name) return CG_PROFILE_UNKNOWN;
    auto it = names.find(name);
    return it == names.end() ? CG_PROFILE_UNKNOWN : it->second;
}

const char* cgGetProfileString(CGprofile profile) {
    switch (profile) {
    case CG_PROFILE_VP20: return "vp20";
    case CG_PROFILE_FP20: return "fp20";
    case CG_PROFILE_VP30: return "vp30";
    case CG_PROFILE_FP30: return "fp30";
    case CG_PROFILE_ARBVP1: return "arbvp1";
    case CG_PROFILE_ARBFP1: return "arbfp1";
    case CG_PROFILE_VP40: return "vp40";
    case CG_PROFILE_FP40: return "fp40";
    case CG_PROFILE_GLSLV: return "glslv";
    case CG_PROFILE_GLSLF: return "glslf";
    default: return nullptr;
    }
}

CGprofile cgGLGetLatestProfile(CGGLenum profileClass) {
    if (profileClass == CG_GL_VERTEX) return CG_PROFILE_GLSLV;
    if (profileClass == CG_GL_FRAGMENT) return CG_PROFILE_GLSLF;
    return CG_PROFILE_UNKNOWN;
}

void cgGLSetOptimalOptions(CGprofile) {}

CGbool cgGLIsProfileSupported(CGprofile profile) { return isKnownProfile(profile) ? CG_TRUE : CG_FALSE; }

void cgGLSetDebugMode(CGbool) {}

void cgGLEnableProfile(CGprofile profile) {
    if (!isKnownProfile(profile)) return;
    rt().enabled[isVertexProfile(profile) ? 0 : 1] = true;
    applyPrograms();
}

void cgGLDisableProfile(CGprofile profile) {
    if (!isKnownProfile(profile)) return;
    rt().enabled[isVertexProfile(profile) ? 0 : 1] = false;
    applyPrograms();
}

// ---- programs ----

CGprogram cgCreateProgram(CGcontext context, CGenum type, const char* source, CGprofile profile, const char* entry,
                          const char** args) {
    if (!valid(context)) {
        setError(CG_INVALID_CONTEXT_HANDLE_ERROR);
        return nullptr;
    }
    if (!isKnownProfile(profile)) {
        setError(CG_INVALID_PROFILE_ERROR);
        return nullptr;
    }
    if (type != CG_SOURCE || !source) {
        context->listing = "error: only source programs are supported\n";
        setError(CG_COMPILER_ERROR);
        return nullptr;
    }
    std::vector<std::string> options;
    for (const char** a = args; a && *a; ++a) options.push_back(*a);
    context->listing.clear();
    std::string listing;
    CgProgramObject* p = newProgram(context, isVertexProfile(profile) ? Stage::Vertex : Stage::Fragment, profile,
                                    source, entry ? entry : "main", options, listing);
    context->listing = listing;
    if (!p) setError(CG_COMPILER_ERROR);
    return p;
}

CGbool cgIsProgramCompiled(CGprogram program) {
    return valid(program) && program->compiled && program->compiled->ok ? CG_TRUE : CG_FALSE;
}

void cgCompileProgram(CGprogram) {}

const char* cgGetProgramString(CGprogram program, CGenum which) {
    if (!valid(program)) return nullptr;
    switch (which) {
    case CG_COMPILED_PROGRAM: return program->compiled->glsl.c_str();
    case CG_PROGRAM_SOURCE: return program->source.c_str();
    case CG_PROGRAM_ENTRY: return program->entry.c_str();
    case CG_PROGRAM_PROFILE: return cgGetProfileString(program->profile);
    default: return nullptr;
    }
}

void cgGLLoadProgram(CGprogram program) {
    if (!valid(program)) return;
    loadProgram(program);
}

void cgGLBindProgram(CGprogram program) {
    if (!valid(program)) return;
    if (!program->loaded) {
        setError(CG_PROGRAM_NOT_LOADED_ERROR);
        return;
    }
    Runtime& r = rt();
    r.passEffect = nullptr;
    r.bound[stageIndex(program->stage)] = program;
    applyPrograms();
}

void cgGLUnbindProgram(CGprofile profile) {
    if (!isKnownProfile(profile)) return;
    rt().bound[isVertexProfile(profile) ? 0 : 1] = nullptr;
    applyPrograms();
}

CGprofile cgGetProgramProfile(CGprogram program) { return valid(program) ? program->profile : CG_PROFILE_UNKNOWN; }

// ---- parameters ----

CGparameter cgGetNamedParameter(CGprogram program, const char* name) {
    if (!valid(program) || !name) return nullptr;
    for (auto& p : program->params)
        if (p->name == name) return p.get();
    return nullptr;
}

const char* cgGetParameterName(CGparameter parameter) { return valid(parameter) ? parameter->name.c_str() : nullptr; }

void cgSetParameter1f(CGparameter p, float x) { setValues(p, {x}); }
void cgSetParameter2f(CGparameter p, float x, float y) { setValues(p, {x, y}); }
void cgSetParameter3f(CGparameter p, float x, float y, float z) { setValues(p, {x, y, z}); }
void cgSetParameter4f(CGparameter p, float x, float y, float z, float w) { setValues(p, {x, y, z, w}); }
void cgSetParameter1i(CGparameter p, int x) { setValues(p, {static_cast<float>(x)}); }

int cgGetParameterValuefr(CGparameter p, int count, float* values) {
    if (!valid(p) || !values || count <= 0) return 0;
    int n = std::min(count, static_cast<int>(p->values.size()));
    std::copy(p->values.begin(), p->values.begin() + n, values);
    return n;
}

void cgDisconnectParameter(CGparameter) {}

void cgGLSetTextureParameter(CGparameter p, GLuint texture) {
    if (!valid(p)) return;
    if (p->isTexture) {
        p->texture = texture;
        for (CgParameterObject* s : p->samplers) s->texture = texture;
        return;
    }
    if (p->type != BaseType::Sampler) return;
    p->texture = texture;
}

GLuint cgGLGetTextureParameter(CGparameter p) { return valid(p) ? p->texture : 0; }

void cgGLEnableTextureParameter(CGparameter p) {
    if (!valid(p) || p->type != BaseType::Sampler) return;
    bindTexture(p, true);
}

void cgGLDisableTextureParameter(CGparameter p) {
    if (!valid(p) || p->type != BaseType::Sampler) return;
    bindTexture(p, false);
}

GLenum cgGLGetTextureEnum(CGparameter p) {
    if (!valid(p) || p->type != BaseType::Sampler) return GL_INVALID_OPERATION;
    return GL_TEXTURE0 + static_cast<GLenum>(p->unit);
}

// ---- effects ----

void cgGLRegisterStates(CGcontext) {}

void cgGLSetManageTextureParameters(CGcontext context, CGbool manage) {
    if (valid(context)) context->manageTextures = manage != CG_FALSE;
}

CGeffect cgCreateEffect(CGcontext context, const char* source, const char** args) {
    if (!valid(context)) {
        setError(CG_INVALID_CONTEXT_HANDLE_ERROR);
        return nullptr;
    }
    context->listing.clear();
    if (!source) {
        context->listing = "error: no effect source\n";
        setError(CG_COMPILER_ERROR);
        return nullptr;
    }
    std::vector<std::string> options;
    for (const char** a = args; a && *a; ++a) options.push_back(*a);

    // The options apply to the effect's structure as to its code.
    std::string text;
    std::string listing;
    if (!cgx::preprocess(source, options, text, listing)) {
        context->listing = listing;
        setError(CG_COMPILER_ERROR);
        return nullptr;
    }
    cgx::EffectDesc desc;
    if (!cgx::parseEffect(text, desc, listing)) {
        context->listing = listing;
        setError(CG_COMPILER_ERROR);
        return nullptr;
    }
    auto fx = std::make_unique<CgEffectObject>();
    fx->context = context;
    bool failed = false;
    // Every program of every pass, compiled and linked now.
    for (const auto& td : desc.techniques) {
        auto tech = std::make_unique<CgTechniqueObject>();
        tech->name = td.name;
        tech->effect = fx.get();
        for (const auto& pd : td.passes) {
            auto pass = std::make_unique<CgPassObject>();
            pass->name = pd.name;
            pass->technique = tech.get();
            for (const auto& st : pd.states) {
                if (!knownState(lowerName(st.name))) {
                    listing += "(" + std::to_string(st.line) + ") : error: unknown state \"" + st.name + "\"\n";
                    failed = true;
                }
            }
            pass->states = pd.states;
            for (const cgx::ProgramAssignment* pa : {&pd.vertex, &pd.fragment}) {
                if (!pa->present) continue;
                Stage stage = pa == &pd.vertex ? Stage::Vertex : Stage::Fragment;
                CGprofile profile = cgGetProfile(pa->profile.c_str());
                if (pa->profile == "latest")
                    profile = cgGLGetLatestProfile(stage == Stage::Vertex ? CG_GL_VERTEX : CG_GL_FRAGMENT);
                if (!isKnownProfile(profile) || isVertexProfile(profile) != (stage == Stage::Vertex)) {
                    listing += "(" + std::to_string(pa->line) + ") : error: unknown profile \"" + pa->profile + "\"\n";
                    failed = true;
                    continue;
                }
                auto compiled = cgx::compileStage(desc.source, pa->entry, stage, cgGetProfileString(profile), {});
                // Both stages read the whole file: report its errors once.
                if (listing.find(compiled->listing) == std::string::npos) listing += compiled->listing;
                if (!compiled->ok) {
                    failed = true;
                    continue;
                }
                auto prog = std::make_unique<CgProgramObject>();
                prog->context = context;
                prog->profile = profile;
                prog->stage = stage;
                prog->entry = pa->entry;
                prog->compiled = compiled;
                prog->ownedByEffect = true;
                std::string log;
                prog->shader = compileShader(context, stage, compiled->glsl, log);
                if (!prog->shader) {
                    listing += log;
                    failed = true;
                    continue;
                }
                prog->loaded = true;
                for (const auto& u : compiled->uniforms) {
                    CgParameterObject* p = effectParam(fx.get(), u.name);
                    if (!p) {
                        fx->params.push_back(makeParameter(u));
                        p = fx->params.back().get();
                    }
                    if (std::find(p->glslNames.begin(), p->glslNames.end(), u.glslName) == p->glslNames.end())
                        p->glslNames.push_back(u.glslName);
                }
                (stage == Stage::Vertex ? pass->vertex : pass->fragment) = prog.get();
                rt().live.insert(prog.get());
                fx->programs.push_back(std::move(prog));
            }
            if (!failed && (pass->vertex || pass->fragment)) {
                LinkedProgram* lp = linkPair(context, pass->vertex, pass->fragment);
                if (!lp->ok) {
                    listing += lp->log;
                    failed = true;
                }
            }
            tech->passes.push_back(std::move(pass));
        }
        fx->techniques.push_back(std::move(tech));
    }
    if (failed) {
        for (auto& p : fx->params) rt().live.erase(p.get());
        for (auto& p : fx->programs) rt().live.erase(p.get());
        context->listing = listing;
        setError(CG_COMPILER_ERROR);
        return nullptr;
    }
    context->listing = listing;
    // Samplers: texture units in declaration order, sampler states, texture links.
    int unit = 0;
    for (auto& p : fx->params)
        if (p->type == BaseType::Sampler) p->unit = unit++;
    for (const auto& name : desc.textures) {
        if (effectParam(fx.get(), name)) continue;
        auto p = std::make_unique<CgParameterObject>();
        p->name = name;
        p->isTexture = true;
        rt().live.insert(p.get());
        fx->params.push_back(std::move(p));
    }
    for (const auto& sd : desc.samplers) {
        CgParameterObject* s = effectParam(fx.get(), sd.name);
        if (!s) continue;
        s->samplerStates = sd.states;
        CgParameterObject* t = sd.texture.empty() ? nullptr : effectParam(fx.get(), sd.texture);
        if (t && t->isTexture) t->samplers.push_back(s);
    }
    for (const auto& d : desc.defaults) {
        CgParameterObject* p = effectParam(fx.get(), d.name);
        if (!p || p->type == BaseType::Sampler || p->isTexture) continue;
        size_t n = std::min(d.values.size(), p->values.size());
        std::copy(d.values.begin(), d.values.begin() + static_cast<long>(n), p->values.begin());
    }
    // Link the lists and hand out the handles.
    for (size_t t = 0; t < fx->techniques.size(); ++t) {
        CgTechniqueObject* tech = fx->techniques[t].get();
        tech->next = t + 1 < fx->techniques.size() ? fx->techniques[t + 1].get() : nullptr;
        rt().live.insert(tech);
        for (size_t k = 0; k < tech->passes.size(); ++k) {
            tech->passes[k]->next = k + 1 < tech->passes.size() ? tech->passes[k + 1].get() : nullptr;
            rt().live.insert(tech->passes[k].get());
        }
    }
    CgEffectObject* raw = fx.get();
    rt().live.insert(raw);
    context->effects.push_back(std::move(fx));
    return raw;
}

CGparameter cgGetNamedEffectParameter(CGeffect effect, const char* name) {
    if (!valid(effect) || !name) return nullptr;
    return effectParam(effect, name);
}

CGtechnique cgGetFirstTechnique(CGeffect effect) {
    if (!valid(effect) || effect->techniques.empty()) return nullptr;
    return effect->techniques.front().get();
}

CGtechnique cgGetNextTechnique(CGtechnique technique) { return valid(technique) ? technique->next : nullptr; }

const char* cgGetTechniqueName(CGtechnique technique) {
    return valid(technique) ? technique->name.c_str() : nullptr;
}

CGpass cgGetFirstPass(CGtechnique technique) {
    if (!valid(technique) || technique->passes.empty()) return nullptr;
    return technique->passes.front().get();
}

CGpass cgGetNextPass(CGpass pass) { return valid(pass) ? pass->next : nullptr; }

const char* cgGetPassName(CGpass pass) { return valid(pass) ? pass->name.c_str() : nullptr; }

CGprogram cgGetPassProgram(CGpass pass, CGGLenum domain) {
    if (!valid(pass)) return nullptr;
    return domain == CG_GL_VERTEX ? pass->vertex : domain == CG_GL_FRAGMENT ? pass->fragment : nullptr;
}

void cgSetPassState(CGpass pass) {
    if (!valid(pass)) return;
    Runtime& r = rt();
    CgEffectObject* fx = pass->technique->effect;
    r.passEffect = fx;
    r.bound[0] = pass->vertex;
    r.bound[1] = pass->fragment;
    r.enabled[0] = pass->vertex != nullptr;
    r.enabled[1] = pass->fragment != nullptr;
    applyPrograms();
    if (fx->context->manageTextures)
        for (auto& p : fx->params)
            if (p->type == BaseType::Sampler && p->texture) bindTexture(p.get(), true);
    for (const auto& st : pass->states) applyState(st, false);
}

void cgResetPassState(CGpass pass) {
    if (!valid(pass)) return;
    Runtime& r = rt();
    CgEffectObject* fx = pass->technique->effect;
    for (const auto& st : pass->states) applyState(st, true);
    if (fx->context->manageTextures)
        for (auto& p : fx->params)
            if (p->type == BaseType::Sampler && p->texture) bindTexture(p.get(), false);
    r.passEffect = nullptr;
    r.bound[0] = r.bound[1] = nullptr;
    r.enabled[0] = r.enabled[1] = false;
    applyPrograms();
}
