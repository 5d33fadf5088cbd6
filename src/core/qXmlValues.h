#pragma once
// Readers of scene-style value elements (<name value="..."/>). The first
// child node of that name counts (elements, comments and texts alike, a
// comment or text named by its text): when it is not an element, has no
// attribute or its first attribute is not "value", they read nothing.
#include <string>

class TiXmlNode;

// That node's first attribute's value; null when there is none to read.
const char* valueAttribute(TiXmlNode* parent, const std::string& name);
bool readValueVec3(TiXmlNode* parent, const std::string& name, float out[3]);
bool readValueFloat(TiXmlNode* parent, const std::string& name, float& out);
bool readValueInt(TiXmlNode* parent, const std::string& name, int& out);
bool readValueString(TiXmlNode* parent, const std::string& name, std::string& out);
