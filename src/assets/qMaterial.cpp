/*
 * Builds a material from a <material> element. create reads the nine map channels, passes the
 * non-null maps to the constructor, reads the attributes, colours and numbers, and then calls
 * init. init compiles the effect with one define per map and hands it each map's texture. begin
 * saves GL state, sets culling, polygon mode, shading, colours and blending, and starts the effect
 * pass; end ends the pass and restores the state, so the two must be paired.
 */
#include "assets/qMaterial.h"

#include <epoxy/gl.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "assets/qScene.h"
#include "core/textUtil.h"

const char* const qMaterial::channels[9] = {"diffuse", "reflect", "ambient", "specular", "selfillum",
                                             "bump",    "opacity", "shine",   "glow"};

namespace {
std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}
}  // namespace

qMaterial::qMaterial(const MaterialMapTable& table) : qXmlNode("material") {
    // The light count is only defined when a scene is current.
    if (qScene::current) effect.addOption("-DNUM_LIGHTS=%d", static_cast<int>(qScene::current->lights.size()));
    for (const auto& entry : table) {
        if (!entry.second) continue;
        // hasBump is set only when a bump map was actually read.
        if (entry.first == "bump") hasBump = true;
        addMap(entry.first, entry.second);
    }
}

qMaterial::~qMaterial() {
    // The material deletes every map it owns.
    for (auto& entry : maps) delete entry.second;
}

void qMaterial::addMap(const std::string& channel, qMap* map) {
    // emplace fails on a channel that is already taken; the new map is then deleted, so the call
    // always takes ownership.
    if (!maps.emplace(channel, map).second) delete map;
}

qMaterial* qMaterial::create(TiXmlNode* node) {
    if (!node || node->Type() == TiXmlNode::TINYXML_COMMENT) return nullptr;
    TiXmlElement* e = node->ToElement();
    if (!e) return nullptr;

    // The maps read so far are freed when a later one ends the load.
    struct Maps {
        MaterialMapTable table;
        ~Maps() {
            for (auto& entry : table) delete entry.second;
        }
    } maps;
    // The channels are read as "map_diffuse", "map_reflect" and so on; a missing one is stored as
    // null, and the constructor skips it.
    for (const char* channel : channels) maps.table[channel] = qMap::readMap(e, std::string("map_") + channel);
    std::unique_ptr<qMaterial> m(new qMaterial(maps.table));
    // Clearing the table keeps the guard from deleting maps the material now owns; from here on,
    // an early return lets m delete the material and its maps.
    maps.table.clear();  // the material owns them now
    m->element = e;

    for (const TiXmlAttribute* a = e->FirstAttribute(); a; a = a->Next()) {
        if (std::strcmp(a->Name(), "name") == 0)
            m->name = a->Value();
        else if (std::strcmp(a->Name(), "id") == 0)
            m->id = std::atoi(a->Value());
        else if (std::strcmp(a->Name(), "class") == 0)
            m->materialClass = a->Value();
    }
    // A missing colour child leaves the default colour unchanged.
    readColorValue(m->ambient.data(), e->FirstChild("ambient"));
    readColorValue(m->diffuse.data(), e->FirstChild("diffuse"));
    readColorValue(m->specular.data(), e->FirstChild("specular"));
    readColorValue(m->emission.data(), e->FirstChild("emission"));
    readValueFloat(e, "shine", m->shine);
    readValueFloat(e, "shinestrength", m->shineStrength);
    readValueFloat(e, "transparency", m->transparency);
    readValueFloat(e, "wiresize", m->wireSize);

    std::string text;
    // A missing "twosided" element leaves the default in place; the same holds for "shading" and
    // "wire".
    if (readValueString(e, "twosided", text)) m->twoSided = isTrueWord(text);
    if (readValueString(e, "shading", text)) {
        // Any shading word other than these two leaves the default of 1.
        if (text == "Blinn")
            m->shading = 1;
        else if (text == "Constant")
            m->shading = 0;
    }
    if (readValueString(e, "wire", text)) m->wire = isTrueWord(text);

    // A failed effect load returns null, and m frees the material.
    if (!m->init()) return nullptr;
    return m.release();
}

bool qMaterial::init() {
    // Each map channel becomes a define: "bump" gives "-DBUMP_MAP".
    for (const auto& entry : maps) effect.addOption("-D%s", upper(entry.first + "_map").c_str());
    if (!effect.load("data\\material.cgfx")) return false;
    for (const auto& entry : maps)
        effect.setTexture((entry.first + "_texture").c_str(), entry.second->texture.id);
    effect.setFloat1("selfillum_strength", &selfillumStrength);
    effect.setFloat1("bumb_height", &bumpHeight);
    return true;
}

void qMaterial::begin() {
    // These attribute groups are restored by the pop in end.
    glPushAttrib(GL_TEXTURE_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_LIGHTING_BIT | GL_POLYGON_BIT |
                 GL_LINE_BIT);
    if (twoSided) {
        glDisable(GL_CULL_FACE);
    } else {
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
    }
    if (wire) {
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        // GL refuses widths of 0 and below and keeps the one it has.
        if (wireSize > 0) glLineWidth(wireSize);
    } else {
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    }
    if (shading == 0)
        glShadeModel(GL_FLAT);
    else if (shading == 1)
        glShadeModel(GL_SMOOTH);

    // The specular colour is scaled by shineStrength. A strength of 0.5 with specular 1 gives 0.5;
    // the default strength of 0 gives no specular light.
    const float spec[4] = {shineStrength * specular[0], shineStrength * specular[1], shineStrength * specular[2],
                           shineStrength * specular[3]};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient.data());
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse.data());
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, spec);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, emission.data());
    // GL takes shininess in [0, 128] only.
    float exponent = shine * 128.0f;
    // shine 0.25 gives 32. The negated test also sends NaN to 0.
    if (!(exponent > 0.0f)) exponent = 0.0f;
    if (exponent > 128.0f) exponent = 128.0f;
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, exponent);

    // With any transparency, the material blends by source alpha and stops depth writes; otherwise
    // it restores opaque drawing.
    if (transparency > 0) {
        glEnable(GL_BLEND);
        glDepthMask(GL_FALSE);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
    }
    effect.beginPass();
}

void qMaterial::end() {
    effect.endPass();
    glPopAttrib();
}

bool readColorValue(float rgba[4], TiXmlNode* node) {
    if (!node || node->Type() == TiXmlNode::TINYXML_COMMENT) return false;
    const TiXmlElement* e = node->ToElement();
    if (!e) return false;
    const TiXmlAttribute* a = e->FirstAttribute();
    // "value" must be the element's first attribute.
    if (!a || std::strcmp(a->Name(), "value") != 0) return false;
    float rgb[3];
    // Only the n parsed components are written, so "0.5,0.2" sets red and green and leaves blue as
    // it was.
    const int n = scanFloats(a->Value(), rgb, 3, ',');
    for (int i = 0; i < n; ++i) rgba[i] = rgb[i];
    rgba[3] = 1.0f;
    return true;
}
