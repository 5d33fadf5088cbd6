#pragma once
// The shader layer's Cg-style interface: programs and effects written in the
// Cg language, compiled at run time to GLSL for the GL driver. Handles are
// opaque; a null or unknown handle is accepted and ignored.
#include <epoxy/gl.h>

struct CgContextObject;
struct CgProgramObject;
struct CgParameterObject;
struct CgEffectObject;
struct CgTechniqueObject;
struct CgPassObject;

using CGcontext = CgContextObject*;
using CGprogram = CgProgramObject*;
using CGparameter = CgParameterObject*;
using CGeffect = CgEffectObject*;
using CGtechnique = CgTechniqueObject*;
using CGpass = CgPassObject*;
using CGbool = int;

constexpr CGbool CG_FALSE = 0;
constexpr CGbool CG_TRUE = 1;

enum CGprofile {
    CG_PROFILE_UNKNOWN = 6145,
    CG_PROFILE_VP20 = 6146,
    CG_PROFILE_FP20 = 6147,
    CG_PROFILE_VP30 = 6148,
    CG_PROFILE_FP30 = 6149,
    CG_PROFILE_ARBVP1 = 6150,
    CG_PROFILE_ARBFP1 = 7000,
    CG_PROFILE_VP40 = 7001,
    CG_PROFILE_FP40 = 6151,
    CG_PROFILE_GLSLV = 7007,
    CG_PROFILE_GLSLF = 7008,
};

enum CGGLenum {
    CG_GL_VERTEX = 8,
    CG_GL_FRAGMENT = 9,
};

enum CGenum {
    CG_UNKNOWN = 4096,
    CG_SOURCE = 4112,
    CG_OBJECT = 4113,
    CG_COMPILED_PROGRAM = 4106,
    CG_PROGRAM_SOURCE = 4107,
    CG_PROGRAM_ENTRY = 4108,
    CG_PROGRAM_PROFILE = 4109,
    CG_IMMEDIATE_PARAMETER_SETTING = 4132,
    CG_DEFERRED_PARAMETER_SETTING = 4133,
};

enum CGerror {
    CG_NO_ERROR = 0,
    CG_COMPILER_ERROR = 1,
    CG_INVALID_PARAMETER_ERROR = 2,
    CG_INVALID_PROFILE_ERROR = 3,
    CG_PROGRAM_LOAD_ERROR = 4,
    CG_PROGRAM_BIND_ERROR = 5,
    CG_PROGRAM_NOT_LOADED_ERROR = 6,
    CG_INVALID_VALUE_TYPE_ERROR = 8,
    CG_INVALID_CONTEXT_HANDLE_ERROR = 16,
    CG_INVALID_PROGRAM_HANDLE_ERROR = 17,
    CG_INVALID_EFFECT_HANDLE_ERROR = 40,
    CG_INVALID_PASS_HANDLE_ERROR = 44,
};

using CGerrorCallbackFunc = void (*)();

// Context and errors.
CGcontext cgCreateContext();
void cgDestroyContext(CGcontext context);
CGerror cgGetError();
const char* cgGetErrorString(CGerror error);
const char* cgGetLastErrorString(CGerror* error);
const char* cgGetLastListing(CGcontext context);
void cgSetErrorCallback(CGerrorCallbackFunc callback);
void cgSetParameterSettingMode(CGcontext context, CGenum mode);

// Profiles.
CGprofile cgGetProfile(const char* name);
const char* cgGetProfileString(CGprofile profile);
CGprofile cgGLGetLatestProfile(CGGLenum profileClass);
void cgGLSetOptimalOptions(CGprofile profile);
CGbool cgGLIsProfileSupported(CGprofile profile);
void cgGLSetDebugMode(CGbool debug);
void cgGLEnableProfile(CGprofile profile);
void cgGLDisableProfile(CGprofile profile);

// Programs.
CGprogram cgCreateProgram(CGcontext context, CGenum type, const char* source, CGprofile profile,
                          const char* entry, const char** args);
CGbool cgIsProgramCompiled(CGprogram program);
void cgCompileProgram(CGprogram program);
const char* cgGetProgramString(CGprogram program, CGenum which);
void cgGLLoadProgram(CGprogram program);
void cgGLBindProgram(CGprogram program);
void cgGLUnbindProgram(CGprofile profile);
CGprofile cgGetProgramProfile(CGprogram program);

// Parameters.
CGparameter cgGetNamedParameter(CGprogram program, const char* name);
const char* cgGetParameterName(CGparameter parameter);
void cgSetParameter1f(CGparameter parameter, float x);
void cgSetParameter2f(CGparameter parameter, float x, float y);
void cgSetParameter3f(CGparameter parameter, float x, float y, float z);
void cgSetParameter4f(CGparameter parameter, float x, float y, float z, float w);
void cgSetParameter1i(CGparameter parameter, int x);
// Reads the parameter's current value into values (up to count floats); the
// number of floats written.
int cgGetParameterValuefr(CGparameter parameter, int count, float* values);
void cgDisconnectParameter(CGparameter parameter);
void cgGLSetTextureParameter(CGparameter parameter, GLuint texture);
GLuint cgGLGetTextureParameter(CGparameter parameter);
void cgGLEnableTextureParameter(CGparameter parameter);
void cgGLDisableTextureParameter(CGparameter parameter);
GLenum cgGLGetTextureEnum(CGparameter parameter);

// Effects.
void cgGLRegisterStates(CGcontext context);
void cgGLSetManageTextureParameters(CGcontext context, CGbool manage);
CGeffect cgCreateEffect(CGcontext context, const char* source, const char** args);
CGparameter cgGetNamedEffectParameter(CGeffect effect, const char* name);
CGtechnique cgGetFirstTechnique(CGeffect effect);
CGtechnique cgGetNextTechnique(CGtechnique technique);
const char* cgGetTechniqueName(CGtechnique technique);
CGpass cgGetFirstPass(CGtechnique technique);
CGpass cgGetNextPass(CGpass pass);
const char* cgGetPassName(CGpass pass);
void cgSetPassState(CGpass pass);
void cgResetPassState(CGpass pass);
CGprogram cgGetPassProgram(CGpass pass, CGGLenum domain);
