#pragma once
// Configuration node bound to one XML element, with typed settings and the
// process-wide float registry.
#include <map>
#include <string>
#include <vector>

#include <tinyxml.h>

using StringMap = std::map<std::string, std::string>;

class qXmlNode {
public:
    explicit qXmlNode(const std::string& tag);
    qXmlNode(const std::string& tag, const std::string& name);
    qXmlNode(const std::string& tag, qXmlNode* parent);
    qXmlNode(const std::string& tag, const std::string& name, qXmlNode* parent);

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
    TiXmlElement* element = nullptr;
    std::string tag;
    std::string path;
    std::vector<qXmlNode*> children;
    bool enable = true;
    std::string name;
    std::string type;

private:
    void getFloats(const StringMap& map, const std::string& key, float* field, int count, bool publish);
};

// Process-wide map from dotted names to published float fields. Entries point
// into the publishing objects; an object that publishes and dies before the
// process ends must withdraw its entries (floatRegistryRemoveRange).
using FloatRegistry = std::map<std::string, float*>;
extern FloatRegistry floatRegistry;

// Inserts name -> field unless the name is registered already.
void floatRegistryPublish(const std::string& name, float* field);
// Removes every entry that points into [begin, end).
void floatRegistryRemoveRange(const void* begin, const void* end);

bool isTrueWord(const std::string& text);

// Readers of scene-style value elements (<name value="..."/>). The first
// child node of that name counts (elements, comments and texts alike, a
// comment or text named by its text): when it is not an element, has no
// attribute or its first attribute is not "value", they read nothing.
//
// That node's first attribute's value; null when there is none to read.
const char* valueAttribute(TiXmlNode* parent, const std::string& name);
bool readValueVec3(TiXmlNode* parent, const std::string& name, float out[3]);
bool readValueFloat(TiXmlNode* parent, const std::string& name, float& out);
bool readValueInt(TiXmlNode* parent, const std::string& name, int& out);
bool readValueString(TiXmlNode* parent, const std::string& name, std::string& out);

// An XML document that can be filled from bytes in memory, with line ends
// normalised as the library's file loader does. The library parses nested
// elements by recursion: text that nests them deeper than kMaxElementDepth
// is refused before it is parsed, with the position of the tag that went too
// deep, rather than overflowing the stack.
class qXmlDocument : public TiXmlDocument {
public:
    static constexpr int kMaxElementDepth = 1000;

    bool loadBuffer(size_t length, const void* data, TiXmlEncoding encoding = TIXML_ENCODING_UNKNOWN);
    // The loader's own error text when it refused the text itself, else the library's.
    std::string errorText() const;
    // The position (from 1) of the loader's own error, else the library's.
    int ErrorRow() const { return loaderRow > 0 ? loaderRow : TiXmlDocument::ErrorRow(); }
    int ErrorCol() const { return loaderRow > 0 ? loaderCol : TiXmlDocument::ErrorCol(); }

private:
    std::string loaderError;
    int loaderRow = 0;
    int loaderCol = 0;
};

// The deepest nesting of elements in XML text, scanned as the XML library
// reads it: comments, CDATA sections, declarations and other "<!" and "<?"
// items hold no element, and a quoted attribute value may hold any character.
// The scan stops at the first start tag deeper than `limit`; `at` is then its
// offset (npos when the text stays within the limit).
int xmlElementDepth(const std::string& text, int limit, size_t& at);
