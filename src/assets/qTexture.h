#pragma once
#include <map>
#include <string>

#include "core/qXmlNode.h"

// Image file name -> GL texture name, for the whole run.
using TextureCache = std::map<std::string, unsigned int>;
extern TextureCache textureCache;

// Placeholder until its own unit is built.
class qTexture : public qXmlNode {
public:
    qTexture() : qXmlNode("texture") {}
    unsigned int texture = 0;
};
