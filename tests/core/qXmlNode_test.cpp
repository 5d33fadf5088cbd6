/*
 * Checks qXmlNode and qXmlDocument. It covers the truth-word test, the typed getters that parse
 * one map entry into a field and may publish the field's address in the process-wide floatRegistry
 * under the node's path and key, and the registry itself. It also covers how nodes read
 * attributes, parameter children and whole trees, the readValue element readers, and loadBuffer's
 * line ends, errors and limits. Because floatRegistry outlives each test, cases give their nodes
 * distinct paths and erase every entry they publish before the pointed-to locals go out of scope.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "core/qXmlNode.h"

namespace {

// Registry entry under the name, or null.
float* registered(const std::string& name) {
    // Looks the name up without inserting, so a check never adds an entry.
    auto it = floatRegistry.find(name);
    return it == floatRegistry.end() ? nullptr : it->second;
}

// A node with a path of its own, so registry checks of one case do not see
// the entries of another.
struct Node : qXmlNode {
    // The base constructor sets the path from the tag; overwriting it gives each case its own
    // registry keys.
    explicit Node(const std::string& p) : qXmlNode("node") { path = p; }
};

std::string uniquePath() {
    // Counter shared by every call in the process, giving test1.node, test2.node and so on.
    static int n = 0;
    return "test" + std::to_string(++n) + ".node";
}

// A missing key is expressed by a null entry.
StringMap mapWith(const char* entry) {
    StringMap m;
    // An empty string is still an entry; only null leaves the map without the key.
    if (entry) m["k"] = entry;
    return m;
}

}  // namespace

// Only exact lowercase words count: changed case, a blank on either side, a prefix or a longer
// word gives false.
TEST(TruthWords, TableOfCases) {
    struct Case {
        const char* text;
        bool value;
    };
    const Case cases[] = {
        {"y", true},     {"true", true},  {"igen", true},  {"yes", true},  {"1", true},    {"t", true},
        {"i", true},     {"on", true},    {"", false},     {"TRUE", false}, {"On", false},  {"yes ", false},
        {" yes", false}, {"no", false},   {"0", false},    {"y,t", false}, {"tru", false}, {"onn", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isTrueWord(c.text), c.value) << '"' << c.text << '"';
}

TEST(Getters, FloatFieldAndRegistry) {
    struct Case {
        const char* entry;  // null: no entry
        float after;
        bool published;
    };
    // Null and empty entries change nothing and publish nothing. Any other entry publishes the
    // field even when no number is read, as abc keeps 7. The number is read from the front:
    // leading blanks are skipped, 1.5abc gives 1.5 and 3,4 gives 3.
    const Case cases[] = {
        {nullptr, 7, false}, {"", 7, false},     {"1.5", 1.5f, true}, {"1.5abc", 1.5f, true},
        {"abc", 7, true},    {"  -2e1", -20, true}, {"3,4", 3, true},  {".5", 0.5f, true},
    };
    for (const Case& c : cases) {
        Node n(uniquePath());
        float field = 7;
        n.getFloat(mapWith(c.entry), "k", field, true);
        EXPECT_EQ(field, c.after) << (c.entry ? c.entry : "(none)");
        float* entry = registered(n.path + ".k");
        EXPECT_EQ(entry, c.published ? &field : nullptr) << (c.entry ? c.entry : "(none)");

        // The same entry with publishing off must change the field alike but leave no registry
        // entry.
        Node quiet(uniquePath());
        float other = 7;
        quiet.getFloat(mapWith(c.entry), "k", other, false);
        EXPECT_EQ(other, c.after);
        EXPECT_EQ(registered(quiet.path + ".k"), nullptr);
        // The published pointer is to a local, so its entry is erased before the next case.
        floatRegistry.erase(n.path + ".k");
    }
}

TEST(Getters, VectorsTakenWholeOrNotAtAll) {
    struct Case {
        const char* entry;
        int count;
        std::array<float, 4> after;
        bool published;
    };
    // A vector is taken only if its first count values all parse: 1,2 is too short for three, yet
    // 1,2,3,4 gives its first three. A blank after a comma is accepted but not one before it.
    // Non-numeric text or semicolons leave all components at 9, though the components are still
    // published.
    const Case cases[] = {
        {"1,2,3", 3, {1, 2, 3, 9}, true},      {"1,2", 3, {9, 9, 9, 9}, true},
        {"1,2,3,4", 3, {1, 2, 3, 9}, true},    {"1, 2, 3", 3, {1, 2, 3, 9}, true},
        {"1 ,2,3", 3, {9, 9, 9, 9}, true},     {"", 3, {9, 9, 9, 9}, false},
        {nullptr, 3, {9, 9, 9, 9}, false},     {"a,b,c", 3, {9, 9, 9, 9}, true},
        {"0.5,-1", 2, {0.5f, -1, 9, 9}, true}, {"0.5", 2, {9, 9, 9, 9}, true},
        {"1,2,3,4", 4, {1, 2, 3, 4}, true},    {"1,2,3", 4, {9, 9, 9, 9}, true},
        {"1;2", 2, {9, 9, 9, 9}, true},
    };
    static const char* const suffix[4] = {".x", ".y", ".z", ".w"};
    for (const Case& c : cases) {
        const char* label = c.entry ? c.entry : "(none)";
        Node n(uniquePath());
        std::array<float, 4> field = {9, 9, 9, 9};
        StringMap map = mapWith(c.entry);
        if (c.count == 2) n.getVec2(map, "k", field.data(), true);
        if (c.count == 3) n.getVec3(map, "k", field.data(), true);
        if (c.count == 4) n.getVec4(map, "k", field.data(), true);
        EXPECT_EQ(field, c.after) << label << " count " << c.count;
        for (int i = 0; i < 4; ++i) {
            // Components are published under the key with .x, .y, .z or .w appended, and only up
            // to the vector's count.
            float* entry = registered(n.path + ".k" + suffix[i]);
            EXPECT_EQ(entry, c.published && i < c.count ? &field[i] : nullptr) << label << suffix[i];
            floatRegistry.erase(n.path + ".k" + suffix[i]);
        }
        EXPECT_EQ(registered(n.path + ".k"), nullptr) << "a vector publishes only its components";
    }
}

TEST(Getters, IntsDoubleStringBool) {
    struct IntCase {
        const char* entry;
        int after;
    };
    // Whole ints are read from the front: 12abc gives 12, 2.7 gives 2, and a leading blank or plus
    // sign is allowed. x, empty, null and a blank after the minus keep 3.
    for (const IntCase& c : {IntCase{"12abc", 12}, {"2.7", 2}, {"-5", -5}, {" +4", 4}, {"x", 3}, {"", 3},
                             {nullptr, 3}, {"- 5", 3}}) {
        Node n(uniquePath());
        int field = 3;
        n.getInt(mapWith(c.entry), "k", field);
        EXPECT_EQ(field, c.after) << (c.entry ? c.entry : "(none)");
    }
    struct Int2Case {
        const char* entry;
        int a, b;
    };
    // getInt2 follows the vector rule, both numbers or neither, and ignores extra values, so
    // 16,9,1 gives 16 and 9.
    for (const Int2Case& c : {Int2Case{"3,4", 3, 4}, {"3", 1, 2}, {"3 ,4", 1, 2}, {"3, 4", 3, 4}, {"", 1, 2},
                              {"16,9,1", 16, 9}}) {
        Node n(uniquePath());
        int field[2] = {1, 2};
        n.getInt2(mapWith(c.entry), "k", field);
        EXPECT_EQ(field[0], c.a) << c.entry;
        EXPECT_EQ(field[1], c.b) << c.entry;
    }
    struct DoubleCase {
        const char* entry;
        double after;
    };
    // A double keeps its default on empty or non-numeric text, and reads 1e300 at full range.
    for (const DoubleCase& c : {DoubleCase{"", 0.5}, {"2.25", 2.25}, {"1e300", 1e300}, {"z", 0.5},
                                {"0.1", 0.1}}) {
        Node n(uniquePath());
        double field = 0.5;
        n.getDouble(mapWith(c.entry), "k", field);
        EXPECT_EQ(field, c.after) << c.entry;
    }
    {
        Node n(uniquePath());
        std::string s = "default";
        // An empty string keeps the default; any other value is taken whole, blanks included.
        n.getString(mapWith(""), "k", s);
        EXPECT_EQ(s, "default");
        n.getString(mapWith(" spaced value "), "k", s);
        EXPECT_EQ(s, " spaced value ");
    }
    struct BoolCase {
        const char* entry;
        bool before, after;
    };
    // Any non-empty entry replaces the flag with its truth test, so TRUE sets false, while empty
    // or missing keeps the old value.
    for (const BoolCase& c : {BoolCase{"TRUE", true, false}, {"on", false, true}, {"", true, true},
                              {"", false, false}, {nullptr, true, true}, {"nope", true, false}}) {
        Node n(uniquePath());
        bool field = c.before;
        n.getBool(mapWith(c.entry), "k", field);
        EXPECT_EQ(field, c.after) << (c.entry ? c.entry : "(none)");
    }
}

TEST(Getters, FirstPublisherKeepsTheName) {
    Node a("same.path"), b("same.path");
    float fa = 1, fb = 2;
    // Both getters write their own fields, but the registry keeps the first address published
    // under the shared name.
    a.getFloat(mapWith("10"), "k", fa, true);
    b.getFloat(mapWith("20"), "k", fb, true);
    EXPECT_EQ(registered("same.path.k"), &fa);
    EXPECT_EQ(fb, 20);
    floatRegistry.erase("same.path.k");
}

TEST(Registry, RemoveRangeWithdrawsOnlyThatObject) {
    float inside[3] = {0, 0, 0};
    float outside = 0;
    floatRegistryPublish("range.a", &inside[0]);
    floatRegistryPublish("range.b", &inside[2]);
    floatRegistryPublish("range.c", &outside);
    floatRegistryPublish("range.c", &inside[1]);  // already there: kept
    // Removal goes by address: entries pointing into inside up to inside + 3 are withdrawn
    // whatever their names. range.c survives because its second publish was ignored, leaving its
    // pointer outside the array.
    floatRegistryRemoveRange(inside, inside + 3);
    EXPECT_EQ(registered("range.a"), nullptr);
    EXPECT_EQ(registered("range.b"), nullptr);
    EXPECT_EQ(registered("range.c"), &outside);
    floatRegistry.erase("range.c");
}

namespace {

struct NodeXml : ::testing::Test {
    qXmlDocument doc;
    TiXmlElement* root = nullptr;
    // Each load reparses into the same document and repoints root at the new root element.
    void load(const std::string& xml) {
        ASSERT_TRUE(doc.loadBuffer(xml.size(), xml.data())) << doc.errorText();
        root = doc.RootElement();
        ASSERT_NE(root, nullptr);
    }
};

// Records which settings its readParameters saw.
struct SettingsNode : qXmlNode {
    SettingsNode(const std::string& tag, qXmlNode* parent) : qXmlNode(tag, parent) {}
    // Publishes speed under the node's path, so tests can check both which element was read and
    // the key it used.
    void readParameters() override {
        ++readCount;
        getFloat(attributes, "speed", speed, true);
    }
    // init reports initResult, so parse's return value can be tested.
    bool init() override {
        ++initCount;
        return initResult;
    }
    float speed = 1;
    int readCount = 0, initCount = 0;
    bool initResult = true;
};

}  // namespace

TEST_F(NodeXml, ReadAttributesSetsEnableNameType) {
    // Every attribute is kept whole in attributes, while name, type and enable are also copied
    // into fields; 0 is not a truth word, so enable becomes false.
    load("<n name='a' type='b' enable='0' extra=' x y '/>");
    qXmlNode n("n");
    n.element = root;
    n.readAttributes();
    EXPECT_EQ(n.name, "a");
    EXPECT_EQ(n.type, "b");
    EXPECT_FALSE(n.enable);
    EXPECT_EQ(n.attributes.at("extra"), " x y ");  // whole value

    // Empty values leave name and type as they were, and an empty enable leaves the default of
    // true.
    load("<n name='' type='' enable=''/>");
    qXmlNode m("n", std::string("kept"));
    m.type = "old";
    m.element = root;
    m.readAttributes();
    EXPECT_TRUE(m.enable);
    EXPECT_EQ(m.name, "kept");
    EXPECT_EQ(m.type, "old");
}

TEST_F(NodeXml, ParameterElementsFirstWordFirstWins) {
    // Only parameter children count, and name and value are cut to their first word. An entry
    // whose name or value is empty, blank or missing is skipped, so the first speed is skipped and
    // 3 from the second wins over 5. x y gives key x, and the element named other is ignored.
    load("<n>"
         "<parameter name='speed' value=''/>"
         "<parameter name='speed' value='  3 4  '/>"
         "<parameter name='speed' value='5'/>"
         "<parameter name='  ' value='1'/>"
         "<parameter value='1'/>"
         "<parameter name='size'/>"
         "<parameter name='x y' value=' x'/>"
         "<other name='z' value='1'/>"
         "<parameter name='last' value='1.5 2.5'/>"
         "</n>");
    qXmlNode n("n");
    n.element = root;
    n.readParameterElements();
    StringMap expected = {{"speed", "3"}, {"x", "x"}, {"last", "1.5"}};
    EXPECT_EQ(n.parameters, expected);
    // Attributes of the node itself are not touched by this reader.
    EXPECT_TRUE(n.attributes.empty());
}

TEST_F(NodeXml, GetAttributeFirstWord) {
    load("<n a='' b='   ' c=' first second' d='one'/>");
    // Missing, empty and all-blank values give an empty string, as do a null node and a node that
    // is not an element.
    EXPECT_EQ(qXmlNode::getAttribute(root, "missing"), "");
    EXPECT_EQ(qXmlNode::getAttribute(root, "a"), "");
    EXPECT_EQ(qXmlNode::getAttribute(root, "b"), "");
    EXPECT_EQ(qXmlNode::getAttribute(root, "c"), "first");
    EXPECT_EQ(qXmlNode::getAttribute(root, "d"), "one");
    EXPECT_EQ(qXmlNode::getAttribute(nullptr, "d"), "");
    TiXmlText text("d");
    EXPECT_EQ(qXmlNode::getAttribute(&text, "d"), "");
}

TEST_F(NodeXml, LoadTreeBindsChildrenByTagAndBuildsPaths) {
    load("<engine name='root'>"
         "<window speed='2' enable='off'><camera speed='5'/></window>"
         "<camera speed='3'><parameter name='speed' value='99'/></camera>"
         "</engine>");
    // Each node links itself to its parent on construction. loadTree then binds each child to the
    // first element with its tag under its parent's element, builds its path as the parent's path,
    // a dot and the tag, and reads its attributes and parameters.
    SettingsNode engineNode("engine", nullptr);
    SettingsNode window("window", &engineNode);
    SettingsNode camera("camera", &engineNode);
    SettingsNode camera2("camera", &engineNode);  // same tag: same element
    SettingsNode missing("debug", &engineNode);
    SettingsNode nested("camera", &window);
    ASSERT_EQ(engineNode.children.size(), 4u);
    engineNode.element = root;
    engineNode.loadTree();

    EXPECT_EQ(engineNode.name, "root");
    EXPECT_EQ(window.path, "engine.window");
    // enable off disables window, yet its nested camera is still bound and read, taking speed 5
    // from the inner element rather than 3 from the outer one.
    EXPECT_FALSE(window.enable);
    EXPECT_EQ(window.speed, 2);
    EXPECT_EQ(nested.path, "engine.window.camera");
    EXPECT_EQ(nested.speed, 5);
    EXPECT_EQ(camera.path, "engine.camera");
    EXPECT_EQ(camera.speed, 3);
    EXPECT_TRUE(camera.parameters.empty()) << "the tree walk reads no <parameter> children";
    EXPECT_EQ(camera2.element, camera.element);
    EXPECT_EQ(camera2.speed, 3);
    EXPECT_EQ(camera.initCount, 0);

    // A child with no element keeps its own tag as its path, is not read and publishes nothing.
    EXPECT_EQ(missing.element, nullptr);
    EXPECT_EQ(missing.path, "debug");
    EXPECT_EQ(missing.readCount, 0);
    EXPECT_EQ(missing.speed, 1);

    EXPECT_EQ(registered("engine.window.speed"), &window.speed);
    EXPECT_EQ(registered("engine.window.camera.speed"), &nested.speed);
    EXPECT_EQ(registered("engine.camera.speed"), &camera.speed);
    EXPECT_EQ(registered("debug.speed"), nullptr);
    // The published pointers are members of locals, so the entries are erased before those go out
    // of scope.
    for (const char* k : {"engine.window.speed", "engine.window.camera.speed", "engine.camera.speed"})
        floatRegistry.erase(k);
}

TEST_F(NodeXml, ParseReadsBothMapsThenInit) {
    // parse reads attributes and parameter children, then calls init and returns its result.
    load("<part name='p1' speed='4'><parameter name='a' value='1'/><child/></part>");
    SettingsNode n("part", nullptr);
    n.initResult = false;
    EXPECT_FALSE(n.parse(root));
    EXPECT_EQ(n.initCount, 1);
    EXPECT_EQ(n.readCount, 0) << "parse does not call readParameters";
    EXPECT_EQ(n.name, "p1");
    EXPECT_EQ(n.parameters.at("a"), "1");
    EXPECT_EQ(n.attributes.at("speed"), "4");

    SettingsNode m("part", nullptr);
    // A null node, or one that is not an element, makes parse return false before init.
    EXPECT_FALSE(m.parse(nullptr));
    TiXmlComment comment;
    EXPECT_FALSE(m.parse(&comment));
    EXPECT_EQ(m.initCount, 0);
    EXPECT_TRUE(m.parse(root));
    EXPECT_EQ(m.initCount, 1);
}

TEST(Nodes, ConstructorsAndDefaults) {
    // A parent pointer appends the node to the parent's children, and the string forms set the
    // name. The path equals the tag until loadTree extends it. The base load and init return true,
    // and update returns 0.
    qXmlNode parent("engine");
    qXmlNode a("window", &parent);
    qXmlNode b("part", std::string("demo"));
    qXmlNode c("music", "music.mp3", &parent);
    qXmlNode d("none", static_cast<qXmlNode*>(nullptr));
    EXPECT_EQ(parent.children, (std::vector<qXmlNode*>{&a, &c}));
    EXPECT_EQ(a.path, "window");
    EXPECT_EQ(a.name, "");
    EXPECT_TRUE(a.enable);
    EXPECT_EQ(a.element, nullptr);
    EXPECT_EQ(b.tag, "part");
    EXPECT_EQ(b.path, "part");
    EXPECT_EQ(b.name, "demo");
    EXPECT_EQ(c.name, "music.mp3");
    EXPECT_TRUE(d.children.empty());
    EXPECT_TRUE(a.load("x"));
    EXPECT_TRUE(a.init());
    EXPECT_EQ(a.update(3), 0);
}

TEST_F(NodeXml, ValueElementReaders) {
    // Each reader looks up the first child node with the given name and needs value to be that
    // node's first attribute.
    load("<s><v3 value='1,2,3'/><v2 value='4,5'/><f value='2.5'/><fx value='x'/><i value='7'/>"
         "<ix value='x'/><str value=' a b '/><late other='1' value='9'/><empty/>"
         "<!--hidden--><hidden value='1,1,1'/>said<said value='1,1,1'/></s>");
    float v[3] = {9, 9, 9};
    EXPECT_TRUE(readValueVec3(root, "v3", v));
    EXPECT_EQ(v[0], 1);
    EXPECT_EQ(v[2], 3);
    v[0] = v[1] = v[2] = 9;
    // The vector reader takes as many numbers as are present, so two values fill two components
    // and leave the third, unlike getVec3.
    EXPECT_TRUE(readValueVec3(root, "v2", v));
    EXPECT_EQ(v[0], 4);
    EXPECT_EQ(v[1], 5);
    EXPECT_EQ(v[2], 9);

    float f = 9;
    EXPECT_TRUE(readValueFloat(root, "f", f));
    EXPECT_EQ(f, 2.5f);
    // An unparseable float still counts as read and stores 0, while an unparseable int returns
    // true but keeps the earlier 7.
    EXPECT_TRUE(readValueFloat(root, "fx", f));
    EXPECT_EQ(f, 0.0f);

    int i = 9;
    EXPECT_TRUE(readValueInt(root, "i", i));
    EXPECT_EQ(i, 7);
    EXPECT_TRUE(readValueInt(root, "ix", i));
    EXPECT_EQ(i, 7);

    std::string s = "old";
    EXPECT_TRUE(readValueString(root, "str", s));
    EXPECT_EQ(s, " a b ");

    // Missing, no attribute, "value" not first, or the first node of the
    // name a comment or a text: false and unchanged.
    for (const char* name : {"late", "empty", "missing", "hidden", "said"}) {
        f = 9;
        i = 9;
        s = "old";
        v[0] = 9;
        EXPECT_FALSE(readValueVec3(root, name, v)) << name;
        EXPECT_FALSE(readValueFloat(root, name, f)) << name;
        EXPECT_FALSE(readValueInt(root, name, i)) << name;
        EXPECT_FALSE(readValueString(root, name, s)) << name;
        EXPECT_EQ(f, 9);
        EXPECT_EQ(i, 9);
        EXPECT_EQ(s, "old");
        EXPECT_EQ(v[0], 9);
    }
    // A null parent fails as well.
    EXPECT_FALSE(readValueFloat(nullptr, "f", f));
}

TEST(LoadBuffer, LineEndsAreNormalised) {
    // The condense setting is global to the library, so it is saved, turned off for a raw text
    // comparison, and restored before any assertion can return early.
    bool condense = TiXmlBase::IsWhiteSpaceCondensed();
    TiXmlBase::SetCondenseWhiteSpace(false);
    const char bytes[] = "<r>a\r\nb\rc\n\nd</r>";
    qXmlDocument doc;
    bool ok = doc.loadBuffer(std::strlen(bytes), bytes);
    TiXmlBase::SetCondenseWhiteSpace(condense);
    ASSERT_TRUE(ok) << doc.errorText();
    ASSERT_NE(doc.RootElement(), nullptr);
    // CR LF and a lone CR both become LF, while the blank line from LF LF stays.
    EXPECT_STREQ(doc.RootElement()->GetText(), "a\nb\nc\n\nd");
}

TEST(LoadBuffer, ErrorsAndStopAtZeroByte) {
    qXmlDocument doc;
    // Parsing stops at the zero byte, so the text after it is never parsed.
    const std::string withZero("<r/>\0<<garbage", 14);
    EXPECT_TRUE(doc.loadBuffer(withZero.size(), withZero.data())) << doc.errorText();
    EXPECT_NE(doc.FirstChildElement("r"), nullptr);

    // Null data: the loader's own text; the earlier content stays.
    EXPECT_FALSE(doc.loadBuffer(5, nullptr));
    EXPECT_EQ(doc.errorText(), "Error to read buffer");
    EXPECT_NE(doc.FirstChildElement("r"), nullptr);

    // A zero length empties the document and reports no position.
    EXPECT_FALSE(doc.loadBuffer(0, ""));
    EXPECT_EQ(doc.errorText(), "Error document empty.");
    EXPECT_EQ(doc.ErrorRow(), 0);
    EXPECT_EQ(doc.ErrorCol(), 0);
    EXPECT_EQ(doc.FirstChild(), nullptr);

    // A length that is negative as a signed number.
    EXPECT_FALSE(doc.loadBuffer(static_cast<size_t>(-1), "x"));
    EXPECT_EQ(doc.errorText(), "Error document empty.");

    const std::string zeroFirst("\0<r/>", 5);
    // A zero byte at the start leaves nothing to parse.
    EXPECT_FALSE(doc.loadBuffer(zeroFirst.size(), zeroFirst.data()));
    EXPECT_EQ(doc.errorText(), "Error document empty.");

    // A broken document reports a 1-based position; a later good load clears it.
    const std::string broken = "<a>\r\n  <b>\r\n</a>";
    EXPECT_FALSE(doc.loadBuffer(broken.size(), broken.data()));
    EXPECT_GE(doc.ErrorRow(), 1);
    EXPECT_GE(doc.ErrorCol(), 1);
    const std::string good = "<ok/>";
    EXPECT_TRUE(doc.loadBuffer(good.size(), good.data()));
    EXPECT_FALSE(doc.Error());
    EXPECT_NE(doc.FirstChildElement("ok"), nullptr);
}

TEST(LoadBuffer, DoesNotReadPastTheLength) {
    // The bytes after the length are not part of the document.
    const char bytes[] = "<r/><<<";
    qXmlDocument doc;
    EXPECT_TRUE(doc.loadBuffer(4, bytes)) << doc.errorText();
}

// The library parses nested elements by recursion: a document nested
// 100 000 deep overflowed the program's stack. Deeper than 1000 is refused
// with the position of the first tag too deep; what holds no element counts not.
TEST(LoadBuffer, ElementsNestedTooDeepAreRefusedWithTheirPosition) {
    // Builds n opening tags followed by n closing ones, so the depth equals n.
    auto nested = [](int n, const std::string& open = "<a>", const std::string& close = "</a>") {
        std::string t;
        for (int i = 0; i < n; ++i) t += open;
        for (int i = 0; i < n; ++i) t += close;
        return t;
    };
    const int limit = qXmlDocument::kMaxElementDepth;
    std::string siblings;
    // Thousands of siblings at depth two stay far below the limit, since only nesting counts.
    for (int i = 0; i < 3 * limit; ++i) siblings += "<a></a><b/><c x=\"/\" />";
    std::string hidden = "<r>";
    for (int i = 0; i < 2 * limit; ++i) hidden += "<!-- <a> --><![CDATA[<a>]]><!DOCTYPE <a>><x v=\"<a>\" w='<a>'/>";
    hidden += "</r>";
    // Columns are 1-based at the first tag too deep. With the limit of 1000, one deeper puts it at
    // 3 * 1000 + 1 = 3001 on row 2, after the declaration's CR LF. Under r, the limit-th a is
    // already too deep: that gives 2 + 3 * 999 + 1 = 3000 behind the two blanks, and 9 * 999 + 1
    // for the nine-byte tags.
    const struct {
        const char* what;
        std::string text;
        bool loads;
        int row, col;
    } cases[] = {
        {"at the limit", nested(limit), true, 0, 0},
        {"one deeper", "<?xml version=\"1.0\"?>\r\n" + nested(limit + 1), false, 2, 3 * limit + 1},
        {"a hundred times deeper", "<r>\n  " + nested(100000), false, 2, 2 + 3 * (limit - 1) + 1},
        {"unclosed", "<r>\n" + nested(limit + 1, "<a x='1'>", ""), false, 2, 9 * (limit - 1) + 1},
        {"siblings", "<r>" + siblings + "</r>", true, 0, 0},
        {"in comments, sections, declarations and values", hidden, true, 0, 0},
    };
    for (const auto& c : cases) {
        qXmlDocument doc;
        EXPECT_EQ(doc.loadBuffer(c.text.size(), c.text.data()), c.loads) << c.what << ": " << doc.errorText();
        if (c.loads) continue;
        EXPECT_EQ(doc.errorText(), "Error elements nested deeper than 1000.") << c.what;
        EXPECT_EQ(doc.ErrorRow(), c.row) << c.what;
        EXPECT_EQ(doc.ErrorCol(), c.col) << c.what;
    }
    // A later load reports its own position again.
    qXmlDocument doc;
    // The depth error must not stay on the document: the next load reports its own text and row 3.
    const std::string deep = nested(limit + 1), broken = "<a>\n<b>\n</a>";
    EXPECT_FALSE(doc.loadBuffer(deep.size(), deep.data()));
    EXPECT_FALSE(doc.loadBuffer(broken.size(), broken.data()));
    EXPECT_EQ(doc.errorText(), "Error reading end tag.");
    EXPECT_EQ(doc.ErrorRow(), 3);
}

TEST(LoadBuffer, LeadByteAtTheEndStaysInsideTheText) {
    // A document whose last byte opens a UTF-8 sequence: the library steps
    // over the whole sequence before it looks for the end. Checked for reads
    // past the text by a memory checker as well (tests/CMakeLists.txt).
    const struct {
        const char* what;
        std::string bytes;
        const char* error;  // "" when the document loads
    } cases[] = {
        {"attribute value, 4-byte lead", "<engine><window title=\"T\xF1", "Error parsing Element."},
        {"attribute value, 3-byte lead", "<engine><window title=\"T\xE2", "Error parsing Element."},
        {"attribute value, 2-byte lead", "<engine><window title=\"T\xC3", "Error parsing Element."},
        {"element text", "<engine>text\xF1", "Error reading Element value."},
        {"attribute name", "<engine><window \xF1", "Error reading Attributes."},
        {"after the root", "<engine/>\xF1", ""},
        {"nothing else", "\xF1", ""},
    };
    // A lead byte inside an attribute value, element text or an attribute name fails with that
    // place's error, while one after the root or alone still loads.
    for (const auto& c : cases) {
        qXmlDocument doc;
        // The declaration makes the text UTF-8 (a BOM would too); the blanks
        // make the loader's copy long enough for a heap block of its exact
        // size, so that a read past it is seen.
        const std::string bytes = "<?xml version=\"1.0\"?>" + std::string(64, ' ') + c.bytes;
        std::vector<char> exact(bytes.begin(), bytes.end());
        bool ok = doc.loadBuffer(exact.size(), exact.data());
        EXPECT_EQ(ok, *c.error == 0) << c.what;
        EXPECT_EQ(ok ? "" : doc.errorText(), c.error) << c.what;
    }
}
