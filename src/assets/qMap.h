#pragma once
// One texture map of a scene file: an image named relative to the scene's
// folder, its placement numbers and any nested <map_generic> maps.
#include <map>
#include <memory>
#include <string>

#include "assets/qTexture.h"
#include "core/qXmlNode.h"

class qMap : public qXmlNode {
public:
    qMap();
    ~qMap() override;

    // Reads the child `elementName` of parent (parent itself when the name is
    // empty); null when it is missing, not an element or lacks one of the
    // five placement numbers.
    static qMap* readMap(TiXmlNode* parent, const std::string& elementName);

    // Applies the placement to the texture matrix and binds the texture;
    // the texture matrix stays current.
    void begin() override;
    void end() override;

    std::string bitmap;
    qTexture texture;
    float uoffset = 0;
    float voffset = 0;
    float utiling = 1;
    float vtiling = 1;
    float angle = 0;  // degrees about the texture's z axis
    std::map<std::string, std::unique_ptr<qMap>> subMaps;
};
