#pragma once
// Configuration node bound to one XML element, with typed settings that it
// may publish to the process-wide float registry. The registry, the value
// readers and the document loader have headers of their own, included here
// for the nodes' users.
#include <map>
#include <string>
#include <vector>

#include <tinyxml.h>

#include "core/qFloatRegistry.h"
#include "core/qXmlDocument.h"
#include "core/qXmlValues.h"

using StringMap = std::map<std::string, std::string>;

class qXmlNode {
public:
    explicit qXmlNode(const std::string& tag);
    qXmlNode(const std::string& tag, const std::string& name);
    qXmlNode(const std::string& tag, qXmlNode* parent);
    qXmlNode(const std::string& tag, const std::string& name, qXmlNode* parent);

    // Not copyable, because a parent keeps the address of each child in its children list.
    qXmlNode(const qXmlNode&) = delete;
    qXmlNode& operator=(const qXmlNode&) = delete;

    // Virtual operations, in this order.
    virtual bool load(const std::string& fileName);
    virtual void readParameters();
    virtual void link();
    virtual bool init();
    virtual float update(float time);
    virtual void begin();
    virtual void end();
    virtual ~qXmlNode();
    virtual bool parse(TiXmlNode* node);

    void readAttributes();
    void readParameterElements();
    void loadTree();

    static std::string getAttribute(TiXmlNode* node, const std::string& attributeName);

    void getFloat(const StringMap& map, const std::string& key, float& field, bool publish);
    void getVec2(const StringMap& map, const std::string& key, float field[2], bool publish);
    void getVec3(const StringMap& map, const std::string& key, float field[3], bool publish);
    void getVec4(const StringMap& map, const std::string& key, float field[4], bool publish);
    void getDouble(const StringMap& map, const std::string& key, double& field);
    void getInt(const StringMap& map, const std::string& key, int& field);
    void getInt2(const StringMap& map, const std::string& key, int field[2]);
    void getString(const StringMap& map, const std::string& key, std::string& field);
    void getBool(const StringMap& map, const std::string& key, bool& field);

    StringMap attributes;
    StringMap parameters;
    // Points into the parsed document, which must outlive its use. It is set by parse or by the
    // parent's loadTree.
    TiXmlElement* element = nullptr;
    std::string tag;
    // Starts as the tag; loadTree prefixes the parent's path, which gives the prefix of the
    // registry keys.
    std::string path;
    // Raw pointers added by the constructors that take a parent; the default destructor deletes
    // none of them.
    std::vector<qXmlNode*> children;
    bool enable = true;
    std::string name;
    std::string type;

private:
    void getFloats(const StringMap& map, const std::string& key, float* field, int count, bool publish);
};

bool isTrueWord(const std::string& text);
