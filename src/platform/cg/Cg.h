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
    CG_GL_MATRIX_IDENTITY = 0,
    CG_GL_MATRIX_TRANSPOSE = 1,
    CG_GL_MATRIX_INVERSE = 2,
    CG_GL_MATRIX_INVERSE_TRANSPOSE = 3,
    CG_GL_MODELVIEW_MATRIX = 4,
    CG_GL_PROJECTION_MATRIX = 5,
    CG_GL_TEXTURE_MATRIX = 6,
    CG_GL_MODELVIEW_PROJECTION_MATRIX = 7,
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
    CG_NOT_MATRIX_PARAM_ERROR = 9,
    CG_INVALID_ENUMERANT_ERROR = 10,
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

// Parameters. A structure's members are parameters named "s.member" (and
// "s[1].member" in arrays of structures); matrices hold their values row by row.
CGparameter cgGetNamedParameter(CGprogram program, const char* name);
const char* cgGetParameterName(CGparameter parameter);
// 1 x n for a vector of n, rows x columns for a matrix; 0 for a structure.
int cgGetParameterRows(CGparameter parameter);
int cgGetParameterColumns(CGparameter parameter);
// Elements of an array (0 for no array); only dimension 0.
int cgGetArraySize(CGparameter parameter, int dimension);
// An element of an array of structures.
CGparameter cgGetArrayParameter(CGparameter array, int index);
CGparameter cgGetFirstStructParameter(CGparameter structure);
CGparameter cgGetNamedStructParameter(CGparameter structure, const char* member);
// The next member of the same structure.
CGparameter cgGetNextParameter(CGparameter parameter);
void cgSetParameter1f(CGparameter parameter, float x);
void cgSetParameter2f(CGparameter parameter, float x, float y);
void cgSetParameter3f(CGparameter parameter, float x, float y, float z);
void cgSetParameter4f(CGparameter parameter, float x, float y, float z, float w);
void cgSetParameter1i(CGparameter parameter, int x);
// Up to count values (arrays element by element, matrices by rows "r" or by
// columns "c"); the getters give the number of values written. Until a value
// is set, a parameter holds the default of its initialiser.
void cgSetParameterValuefr(CGparameter parameter, int count, const float* values);
void cgSetParameterValuefc(CGparameter parameter, int count, const float* values);
void cgSetParameterValuedr(CGparameter parameter, int count, const double* values);
void cgSetParameterValuedc(CGparameter parameter, int count, const double* values);
void cgSetParameterValueir(CGparameter parameter, int count, const int* values);
void cgSetParameterValueic(CGparameter parameter, int count, const int* values);
int cgGetParameterValuefr(CGparameter parameter, int count, float* values);
int cgGetParameterValuefc(CGparameter parameter, int count, float* values);
int cgGetParameterValuedr(CGparameter parameter, int count, double* values);
int cgGetParameterValuedc(CGparameter parameter, int count, double* values);
int cgGetParameterValueir(CGparameter parameter, int count, int* values);
int cgGetParameterValueic(CGparameter parameter, int count, int* values);
// Matrix parameters: rows x columns values, by rows ("r") or by columns ("c").
void cgSetMatrixParameterfr(CGparameter parameter, const float* matrix);
void cgSetMatrixParameterfc(CGparameter parameter, const float* matrix);
void cgSetMatrixParameterdr(CGparameter parameter, const double* matrix);
void cgSetMatrixParameterdc(CGparameter parameter, const double* matrix);
void cgSetMatrixParameterir(CGparameter parameter, const int* matrix);
void cgSetMatrixParameteric(CGparameter parameter, const int* matrix);
void cgGetMatrixParameterfr(CGparameter parameter, float* matrix);
void cgGetMatrixParameterfc(CGparameter parameter, float* matrix);
void cgGetMatrixParameterdr(CGparameter parameter, double* matrix);
void cgGetMatrixParameterdc(CGparameter parameter, double* matrix);
void cgGetMatrixParameterir(CGparameter parameter, int* matrix);
void cgGetMatrixParameteric(CGparameter parameter, int* matrix);
void cgGLSetMatrixParameterfr(CGparameter parameter, const float* matrix);
void cgGLSetMatrixParameterfc(CGparameter parameter, const float* matrix);
void cgGLSetMatrixParameterdr(CGparameter parameter, const double* matrix);
void cgGLSetMatrixParameterdc(CGparameter parameter, const double* matrix);
void cgGLGetMatrixParameterfr(CGparameter parameter, float* matrix);
void cgGLGetMatrixParameterfc(CGparameter parameter, float* matrix);
void cgGLGetMatrixParameterdr(CGparameter parameter, double* matrix);
void cgGLGetMatrixParameterdc(CGparameter parameter, double* matrix);
// A float4x4 parameter from the current GL matrix (CG_GL_*_MATRIX), as it is
// or transformed (CG_GL_MATRIX_IDENTITY, _TRANSPOSE, _INVERSE, _INVERSE_TRANSPOSE).
void cgGLSetStateMatrixParameter(CGparameter parameter, CGGLenum matrix, CGGLenum transform);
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
