#include "platform/cg/CgToGlsl.h"
#include "platform/cg/CgEffectParser.h"
#include "platform/cg/CgText.h"

#include <spirv_cross/spirv_glsl.hpp>

#include <algorithm>
#include <cctype>
#include <regex>
#include <set>
#include <sstream>

namespace cgx {

namespace {

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string swizzle(int components) {
    switch (components) {
    case 1: return ".x";
    case 2: return ".xy";
    case 3: return ".xyz";
    default: return "";
    }
}

// Where a varying of a semantic lives in the fixed-function pipeline.
// Returns false for a semantic without a counterpart.
bool builtinFor(Stage stage, bool input, const std::string& semantic, std::string& expr, int& size) {
    std::smatch m;
    static const std::regex texcoord(R"(^(TEXCOORD|TEX)([0-7])$)");
    static const std::regex color(R"(^(COLOR|COL|COLOR0|COL0|DIFFUSE)$)");
    static const std::regex color1(R"(^(COLOR1|COL1|SPECULAR)$)");
    static const std::regex colorN(R"(^COLOR([2-7])$)");
    bool tc = std::regex_match(semantic, m, texcoord);
    std::string unit = tc ? m[2].str() : "";
    size = 4;
    if (stage == Stage::Vertex && input) {
        if (semantic == "POSITION" || semantic == "POSITION0" || semantic == "ATTR0") expr = "gl_Vertex";
        else if (semantic == "NORMAL" || semantic == "NORMAL0" || semantic == "ATTR2") { expr = "gl_Normal"; size = 3; }
        else if (std::regex_match(semantic, color)) expr = "gl_Color";
        else if (std::regex_match(semantic, color1)) expr = "gl_SecondaryColor";
        else if (tc) expr = "gl_MultiTexCoord" + unit;
        else if (semantic == "FOGCOORD" || semantic == "FOG") { expr = "gl_FogCoord"; size = 1; }
        else return false;
        return true;
    }
    if (stage == Stage::Vertex) {
        if (semantic == "POSITION" || semantic == "HPOS" || semantic == "SV_POSITION") expr = "gl_Position";
        else if (std::regex_match(semantic, color) || semantic == "BCOL0") expr = semantic == "BCOL0" ? "gl_BackColor" : "gl_FrontColor";
        else if (std::regex_match(semantic, color1) || semantic == "BCOL1") expr = semantic == "BCOL1" ? "gl_BackSecondaryColor" : "gl_FrontSecondaryColor";
        else if (tc) expr = "gl_TexCoord[" + unit + "]";
        else if (semantic == "PSIZE" || semantic == "PSIZ") { expr = "gl_PointSize"; size = 1; }
        else if (semantic == "FOG" || semantic == "FOGC") { expr = "gl_FogFragCoord"; size = 1; }
        else if (semantic == "CLPV") { expr = "gl_ClipVertex"; }
        else return false;
        return true;
    }
    if (input) {
        if (std::regex_match(semantic, color)) expr = "gl_Color";
        else if (std::regex_match(semantic, color1)) expr = "gl_SecondaryColor";
        else if (tc) expr = "gl_TexCoord[" + unit + "]";
        else if (semantic == "WPOS" || semantic == "VPOS" || semantic == "POSITION" || semantic == "SV_POSITION") expr = "gl_FragCoord";
        else if (semantic == "FOG" || semantic == "FOGC") { expr = "gl_FogFragCoord"; size = 1; }
        else if (semantic == "FACE" || semantic == "VFACE") { expr = "(gl_FrontFacing ? 1.0 : -1.0)"; size = 1; }
        else return false;
        return true;
    }
    if (std::regex_match(semantic, color) || semantic == "SV_TARGET" || semantic == "SV_TARGET0") expr = "gl_FragData[0]";
    else if (std::regex_match(semantic, color1)) expr = "gl_FragData[1]";
    else if (std::regex_match(semantic, m, colorN)) expr = "gl_FragData[" + m[1].str() + "]";
    else if (semantic == "DEPTH" || semantic == "DEPR" || semantic == "SV_DEPTH") { expr = "gl_FragDepth"; size = 1; }
    else return false;
    return true;
}

GLuint genericAttribute(const std::string& semantic, bool& ok) {
    static const std::regex attr(R"(^ATTR([0-9]|1[0-5])$)");
    std::smatch m;
    ok = true;
    if (semantic == "TANGENT" || semantic == "TANGENT0") return 14;
    if (semantic == "BINORMAL" || semantic == "BINORMAL0") return 15;
    if (semantic == "BLENDWEIGHT" || semantic == "BLENDWEIGHT0") return 1;
    if (semantic == "BLENDINDICES" || semantic == "BLENDINDICES0") return 7;
    if (std::regex_match(semantic, m, attr)) return static_cast<GLuint>(std::stoi(m[1]));
    ok = false;
    return 0;
}

std::string replaceWord(const std::string& text, const std::string& word, const std::string& with) {
    std::string out;
    size_t i = 0;
    while (true) {
        size_t p = text.find(word, i);
        if (p == std::string::npos) break;
        bool before = p > 0 && isIdentChar(text[p - 1]);
        bool after = p + word.size() < text.size() && isIdentChar(text[p + word.size()]);
        out.append(text, i, p - i);
        out += (before || after) ? word : with;
        i = p + word.size();
    }
    out.append(text, i, std::string::npos);
    return out;
}

// Drops the declaration line of an interface variable.
std::string dropDeclaration(const std::string& glsl, const std::string& name) {
    std::regex declaration(R"(^\s*(layout\([^)]*\)\s*)?((flat|smooth|noperspective|centroid)\s+)*(in|out)\s+\w+\s+)" +
                           name + R"((\[\d*\])?;\s*$)");
    std::istringstream in(glsl);
    std::string line;
    std::string out;
    while (std::getline(in, line)) {
        if (std::regex_match(line, declaration)) continue;
        out += line + "\n";
    }
    return out;
}

GLenum targetOf(const spirv_cross::SPIRType& type, bool rect) {
    if (rect) return GL_TEXTURE_RECTANGLE;
    switch (type.image.dim) {
    case spv::Dim1D: return GL_TEXTURE_1D;
    case spv::Dim3D: return GL_TEXTURE_3D;
    case spv::DimCube: return GL_TEXTURE_CUBE_MAP;
    case spv::DimRect: return GL_TEXTURE_RECTANGLE;
    default: return GL_TEXTURE_2D;
    }
}

// The leaves of one uniform (itself, or the members of a structure, named
// "s.member" and "s[1].member"), appended to out. False when structures nest
// deeper, or hold more members, than anyone writes.
bool reflectUniform(const spirv_cross::CompilerGLSL& glsl, uint32_t typeId, const std::string& cgPath,
                    const std::string& glslPath, int depth, std::vector<UniformInfo>& out) {
    if (depth > 16 || out.size() > 4096) return false;
    const spirv_cross::SPIRType& t = glsl.get_type(typeId);
    if (t.basetype == spirv_cross::SPIRType::Struct) {
        const spirv_cross::SPIRType& base = glsl.get_type(t.self);
        auto members = [&](const std::string& cg, const std::string& gl) {
            for (uint32_t k = 0; k < base.member_types.size(); ++k) {
                std::string member = glsl.get_member_name(t.self, k);
                if (!reflectUniform(glsl, base.member_types[k], cg + "." + cgName(member), gl + "." + member,
                                    depth + 1, out))
                    return false;
            }
            return true;
        };
        if (t.array.empty()) return members(cgPath, glslPath);
        for (uint32_t e = 0; e < std::max(1u, t.array[0]); ++e) {
            std::string index = "[" + std::to_string(e) + "]";
            if (!members(cgPath + index, glslPath + index)) return false;
        }
        return true;
    }
    UniformInfo u;
    u.name = cgPath;
    u.glslName = glslPath;
    switch (t.basetype) {
    case spirv_cross::SPIRType::Int: u.type = BaseType::Int; break;
    case spirv_cross::SPIRType::UInt: u.type = BaseType::UInt; break;
    case spirv_cross::SPIRType::Boolean: u.type = BaseType::Bool; break;
    case spirv_cross::SPIRType::Float: u.type = BaseType::Float; break;
    default: return true;  // nothing a program can be handed
    }
    if (t.columns > 1) {
        // Cg's floatRxC is GLSL's matRxC: R columns of C rows.
        u.matrix = true;
        u.rows = static_cast<int>(t.columns);
        u.columns = static_cast<int>(t.vecsize);
    } else {
        u.rows = static_cast<int>(t.vecsize);
        u.columns = 1;
    }
    u.arraySize = t.array.empty() ? 1 : static_cast<int>(std::max(1u, t.array[0]));
    out.push_back(u);
    return true;
}

// Default values of the uniforms, from the initialisers of the globals and of
// the entry's uniform parameters; a structure's values fill its members in order.
void applyDefaults(const std::vector<DefaultValue>& defaults, std::vector<UniformInfo>& uniforms) {
    for (const DefaultValue& d : defaults) {
        size_t next = 0;
        for (UniformInfo& u : uniforms) {
            if (next >= d.values.size()) break;
            bool whole = u.name == d.name;
            bool member = u.name.size() > d.name.size() && u.name.compare(0, d.name.size(), d.name) == 0 &&
                          (u.name[d.name.size()] == '.' || u.name[d.name.size()] == '[');
            if ((!whole && !member) || u.type == BaseType::Sampler) continue;
            size_t n = std::min(static_cast<size_t>(u.rows * u.columns * u.arraySize), d.values.size() - next);
            u.defaults.assign(d.values.begin() + static_cast<long>(next), d.values.begin() + static_cast<long>(next + n));
            next += n;
        }
    }
}

}  // namespace

const char* uniformBlockName(Stage stage) { return stage == Stage::Vertex ? "cgx_vsg" : "cgx_fsg"; }

void spirvToGlsl(std::vector<unsigned> spirv, Stage stage, const std::string& entry, const std::string& text,
                 const Translation& t, CompiledStage& result) {
    try {
        spirv_cross::CompilerGLSL glsl(std::move(spirv));
        spirv_cross::CompilerGLSL::Options o = glsl.get_common_options();
        o.version = 130;
        o.es = false;
        o.enable_420pack_extension = false;
        o.vertex.fixup_clipspace = false;
        glsl.set_common_options(o);
        spirv_cross::ShaderResources res = glsl.get_shader_resources();

        const std::string block = uniformBlockName(stage);
        struct Varying {
            std::string name, expr;
            int size, components;
        };
        std::vector<Varying> varyings;
        std::set<std::string> semanticsSeen;
        auto mapVaryings = [&](const spirv_cross::SmallVector<spirv_cross::Resource>& list, bool input) {
            for (const auto& r : list) {
                std::string semantic = upper(glsl.get_decoration_string(r.id, spv::DecorationHlslSemanticGOOGLE));
                glsl.unset_decoration(r.id, spv::DecorationLocation);
                if (semantic.empty()) {
                    result.listing += "error: " + std::string(input ? "input" : "output") + " \"" + r.name +
                                      "\" of \"" + entry + "\" has no semantic\n";
                    continue;
                }
                std::string key = (input ? "in:" : "out:") + semantic;
                if (!semanticsSeen.insert(key).second) {
                    result.listing += "error: semantic " + semantic + " used twice in \"" + entry + "\"\n";
                    continue;
                }
                const spirv_cross::SPIRType& type = glsl.get_type(r.type_id);
                std::string name = std::string(input ? "cgx_in_" : "cgx_out_") + semantic;
                glsl.set_name(r.id, name);
                std::string expr;
                int size = 4;
                if (builtinFor(stage, input, semantic, expr, size)) {
                    varyings.push_back({name, expr, size, static_cast<int>(type.vecsize)});
                    continue;
                }
                bool generic = false;
                GLuint location = genericAttribute(semantic, generic);
                if (stage == Stage::Vertex && input && generic) {
                    result.attributes.push_back({name, location});
                    continue;
                }
                result.listing += "error: semantic " + semantic + " is not supported for " +
                                  (input ? "inputs" : "outputs") + " of \"" + entry + "\"\n";
            }
        };
        mapVaryings(res.stage_inputs, true);
        mapVaryings(res.stage_outputs, false);
        if (!result.listing.empty() && result.listing.find("error") != std::string::npos) return;

        for (const auto& ubo : res.uniform_buffers) {
            glsl.set_name(ubo.id, block);
            glsl.set_name(ubo.base_type_id, block + "_t");
            glsl.unset_decoration(ubo.id, spv::DecorationBinding);
            glsl.unset_decoration(ubo.id, spv::DecorationDescriptorSet);
            const spirv_cross::SPIRType& type = glsl.get_type(ubo.base_type_id);
            for (uint32_t k = 0; k < type.member_types.size(); ++k) {
                std::string member = glsl.get_member_name(ubo.base_type_id, k);
                if (member.rfind(kStatePrefix, 0) == 0) continue;
                if (!reflectUniform(glsl, type.member_types[k], cgName(member), block + "." + member, 0,
                                    result.uniforms)) {
                    result.listing += "error: uniform \"" + cgName(member) +
                                      "\" nests structures too deeply or has too many members\n";
                    return;
                }
            }
        }
        for (const auto& img : res.sampled_images) {
            glsl.unset_decoration(img.id, spv::DecorationBinding);
            glsl.unset_decoration(img.id, spv::DecorationDescriptorSet);
            const spirv_cross::SPIRType& type = glsl.get_type(img.type_id);
            UniformInfo u;
            u.glslName = glsl.get_name(img.id);
            u.name = cgName(u.glslName);
            u.type = BaseType::Sampler;
            u.target = targetOf(type, t.rectSamplers.count(u.glslName) != 0);
            result.uniforms.push_back(u);
        }

        EffectDesc globals;
        std::string ignored;
        parseEffect(text, globals, ignored);
        std::vector<DefaultValue> entryParameters = entryUniformParameters(text, entry);
        for (const DefaultValue& p : entryParameters) result.entryUniforms.push_back(p.name);
        applyDefaults(globals.defaults, result.uniforms);
        applyDefaults(entryParameters, result.uniforms);

        std::string code = glsl.compile();

        for (const Varying& v : varyings) {
            code = dropDeclaration(code, v.name);
            std::string expr = v.expr;
            if (v.components < v.size) expr += swizzle(v.components);
            code = replaceWord(code, v.name, expr);
        }
        // glstate values: plain globals filled at the start of main.
        std::string declarations;
        std::string inits;
        for (const std::string& key : t.stateKeys) {
            StateValue sv;
            stateValueFor(key, sv);
            std::string var = kStatePrefix + key;
            code = replaceWord(code, block + "." + var, var);
            declarations += std::string(sv.matrix ? "mat4 " : "vec4 ") + var +
                            (sv.array ? "[" + std::to_string(kMaxLights) + "]" : "") + ";\n";
            if (sv.array) {
                for (int n = 0; n < kMaxLights; ++n) {
                    std::string e = sv.glslInit;
                    for (size_t p; (p = e.find("%i")) != std::string::npos;) e.replace(p, 2, std::to_string(n));
                    inits += "    " + var + "[" + std::to_string(n) + "] = " + e + ";\n";
                }
            } else {
                inits += "    " + var + " = " + sv.glslInit + ";\n";
            }
        }
        if (!declarations.empty()) {
            size_t mainPos = code.find("void main()");
            size_t body = code.find("{\n", mainPos);
            if (mainPos == std::string::npos || body == std::string::npos) {
                result.listing += "error: generated code has no main\n";
                return;
            }
            code.insert(body + 2, inits);
            code.insert(mainPos, declarations + "\n");
        }
        if (!t.rectSamplers.empty()) {
            for (const std::string& name : t.rectSamplers) {
                code = replaceWord(code, "uniform sampler2D " + name, "uniform sampler2DRect " + name);
                code = std::regex_replace(code, std::regex("\\btexture\\(" + name + ","), "texture2DRect(" + name + ",");
            }
            size_t nl = code.find('\n');
            code.insert(nl + 1, "#extension GL_ARB_texture_rectangle : enable\n");
        }
        result.glsl = code;
        result.ok = true;
    } catch (const std::exception& e) {
        result.listing += std::string("error: ") + e.what() + "\n";
    }
}

}  // namespace cgx
