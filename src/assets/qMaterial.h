#pragma once
// The surface of a scene file's <material>: fixed-function colours, culling,
// wireframe, shading and blending, drawn through its own effect compiled
// from "data\material.cgfx" for its maps and its scene's light count.
#include <map>
#include <string>

#include "assets/qMap.h"
#include "assets/qShaderEffect.h"
#include "core/qMath.h"
#include "core/qXmlNode.h"

// Channel name -> map, ordered by channel name.
using MaterialMapTable = std::map<std::string, qMap*>;

class qMaterial : public qXmlNode {
public:
    // Takes the maps of the table that are not null.
    explicit qMaterial(const MaterialMapTable& maps);
    ~qMaterial() override;

    // A material from a <material> element; null when the node is not an
    // element or the material's effect does not load.
    static qMaterial* create(TiXmlNode* materialElement);

    // Takes ownership of the map; a channel that has one keeps it.
    void addMap(const std::string& channel, qMap* map);
    bool init() override;
    // Set and restore the GL state around the drawing of a mesh.
    void begin() override;
    void end() override;

    Vec4 ambient{1, 1, 1, 1};
    Vec4 diffuse{1, 1, 1, 1};
    Vec4 specular{1, 1, 1, 1};
    Vec4 emission{0, 0, 0, 0};
    float shine = 0;
    float shineStrength = 0;
    float transparency = 0;
    float wireSize = 0;
    int shading = 1;  // 1 smooth ("Blinn"), 0 flat ("Constant")
    bool twoSided = false;
    bool wire = false;
    std::string materialClass;
    int id = -1;
    qShaderEffect effect;
    MaterialMapTable maps;  // owned
    bool hasBump = false;
    float selfillumStrength = 0.4f;
    float bumpHeight = 6.0f;

    // The nine channels in the order create reads them.
    static const char* const channels[9];
};

// Red, green and blue from a colour child's "value"; alpha becomes 1.
bool readColorValue(float rgba[4], TiXmlNode* node);
