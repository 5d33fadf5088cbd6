/*
 * Builds the in-memory archive of a minimal show as a map from archive path to file contents.
 * showXml wraps engine nodes around one demo part. withSharedPictures splices the shared resource
 * elements into the first part under engine. showArchive pairs that demo.xml with generated PNG
 * pictures, scene texts and a shader copied from the source tree. Paths inside XML parameters use
 * backslashes while map keys use forward slashes, and backslashed turns one into the other, so a
 * resource and its entry share one constant.
 */
#include "support/ShowArchive.h"

#include "support/TestImages.h"
#include "support/TestSupport.h"
#include "support/ToneMp3.h"

namespace testsupport {

namespace {

// name is the resource name written into demo.xml; entry is the archive path of the file it loads.
struct Picture {
    const char* name;
    const char* entry;
};
// These are the three bitmaps every show shares. showArchive stores the first two as opaque 8x8
// pictures and the third as a 16x8 picture.
const Picture kShared[] = {{"xochiquetzal", "data/pictures/xochiquetzal.png"},
                           {"yappan", "data/pictures/yappan.png"},
                           {"05", "data/pictures/05.png"}};

// The shared scenes: each holds one object without a mesh.
const Picture kSharedScenes[] = {{"part1", "data/scenes/part1.xml"},
                                 {"part41", "data/scenes/part41.xml"},
                                 {"part42", "data/scenes/part42.xml"}};
const char* const kSceneText = "<scene><geomobject name=\"object\"/></scene>\n";

std::string backslashed(std::string path) {
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

// Index of the first "<part" tag after "<engine", npos when none.
size_t firstPart(const std::string& xml) {
    // Without an "<engine" the search gives npos, the loop never runs and npos is returned.
    size_t at = xml.find("<engine");
    while (at != std::string::npos) {
        at = xml.find("<part", at + 1);
        if (at == std::string::npos) break;
        // The character after "<part" must end the tag name, so "<partOne" or "<parts" is skipped.
        // When "<part" ends the text, next is '\0', and the next search from at + 1 gives npos.
        char next = at + 5 < xml.size() ? xml[at + 5] : '\0';
        if (next == ' ' || next == '>' || next == '/' || next == '\t' || next == '\n' || next == '\r') break;
    }
    return at;
}

const char* const kFontEntry = "data/font.png";
const char* const kSkyFaceEntry = "data/sky.png";

// Name and value are inserted as given, so each must already be valid attribute text.
std::string parameter(const std::string& name, const std::string& value) {
    return "<parameter name=\"" + name + "\" value=\"" + value + "\"/>";
}

// The demo's font, screen quad, blur and two sky boxes, every face the same picture.
std::string sharedAssets() {
    std::string xml = "<resource type=\"font\" name=\"font\">" + parameter("filename", backslashed(kFontEntry)) +
                      parameter("size", "0.0625,0.0625") + parameter("width", "1") + "</resource>";
    xml += "<resource type=\"mesh\" name=\"plane\">" + parameter("make", "plane") + "</resource>";
    xml += "<resource type=\"postprocess\" name=\"blur\">" + parameter("type", "blur") + "</resource>";
    // Both sky boxes load all six faces from the one 4x4 picture at kSkyFaceEntry.
    for (const char* sky : {"skybox1", "skybox2"}) {
        xml += std::string("<resource type=\"skybox\" name=\"") + sky + "\">";
        for (const char* face : {"upFile", "leftFile", "forwardFile", "rightFile", "backFile", "downFile"})
            xml += parameter(face, backslashed(kSkyFaceEntry));
        xml += parameter("size", "1000") + "</resource>";
    }
    return xml;
}

}  // namespace

std::string showXml(const std::string& engineNodes, const std::string& demoAttributes,
                    const std::string& demoContent) {
    return "<engine>" + engineNodes + "<part " + demoAttributes + ">" + demoContent + "</part></engine>\n";
}

std::string withSharedPictures(const std::string& demoXml) {
    // The resources go in a fixed order: shared assets first, then the three scenes, then the
    // three bitmaps.
    std::string resources = sharedAssets();
    for (const Picture& p : kSharedScenes)
        resources += std::string("<resource type=\"scene\" name=\"") + p.name + "\">" +
                     parameter("filename", backslashed(p.entry)) + "</resource>";
    for (const Picture& p : kShared)
        resources += std::string("<resource type=\"bitmap\" name=\"") + p.name + "\">" +
                     parameter("filename", backslashed(p.entry)) + "</resource>";
    size_t at = firstPart(demoXml);
    if (at == std::string::npos) return demoXml;
    size_t close = demoXml.find('>', at);
    if (close == std::string::npos) return demoXml;
    std::string xml = demoXml;
    // A self-closing demo part such as "<part name=\"demo\"/>" has its two characters "/>"
    // replaced, becoming "<part name=\"demo\">" plus the resources plus "</part>". An open tag
    // gets the resources right after its ">", ahead of its existing children.
    if (xml[close - 1] == '/')
        xml.replace(close - 1, 2, ">" + resources + "</part>");
    else
        xml.insert(close + 1, resources);
    return xml;
}

// Keys are archive paths. The pictures are encodePng over small solid or two-band images, so each
// stays a few pixels across.
std::map<std::string, std::string> showArchive(const std::string& demoXml, const std::string& music) {
    std::map<std::string, std::string> entries = {
        {"data/demo.xml", withSharedPictures(demoXml)},
        {"data/moon1.jpg", encodePng(twoBandImage(16, 16, {20, 30, 60}, {200, 200, 220}))},
        {"data/filter1.jpg", encodePng(solidImage(16, 16, {250, 250, 250}))},
        {kShared[0].entry, encodePng(solidImage(8, 8, {200, 40, 40, 255}))},
        {kShared[1].entry, encodePng(solidImage(8, 8, {40, 200, 40, 255}))},
        {kShared[2].entry, encodePng(solidImage(16, 8, {40, 40, 200}))},
        {"data/shader/gaussianblur.cg",
         readFile(std::string(MORVANE_SOURCE_DIR) + "/content/data/shader/gaussianblur.cg")},
        {kFontEntry, encodePng(solidImage(16, 16, {255, 255, 255, 255}))},
        {kSkyFaceEntry, encodePng(solidImage(4, 4, {10, 10, 40}))},
    };
    // Each shared scene gets the same text with one mesh-less object, matching the scene resources
    // that withSharedPictures adds.
    for (const Picture& p : kSharedScenes) entries[p.entry] = kSceneText;
    if (!music.empty()) entries["music.mp3"] = music;
    return entries;
}

std::string partOneResources() {
    // Each curve resource has linear interpolation and a single key k00, given as a
    // comma-separated string.
    auto curve = [](const char* type, const char* name, const char* key) {
        return std::string("<resource type=\"") + type + "\" name=\"" + name + "\">" + parameter("interpolate", "linear") +
               parameter("k00", key) + "</resource>";
    };
    return "<resource type=\"scene\" name=\"henger\">" + parameter("filename", "data\\scenes\\henger.xml") +
           "</resource>" + curve("parameter", "blackColor", "0,1") + curve("parameter", "whiteColor", "0,0") +
           curve("parameter", "selfillumStrength", "0,0.5") + curve("parameter3D", "cameraPos", "0,0,0,-40") +
           curve("parameter3D", "cameraDir", "0,0,0,1");
}

void addPartOneContent(std::map<std::string, std::string>& entries) {
    // This is the texture mapping the diffuse map carries: no offset, a tiling of one and no
    // angle.
    const std::string v = "<uoffset value=\"0\"/><voffset value=\"0\"/><utiling value=\"1\"/><vtiling value=\"1\"/>"
                          "<angle value=\"0\"/>";
    // The material's diffuse bitmap is henger.png, which is stored just below as
    // data/scenes/henger.png.
    entries["data/scenes/henger.xml"] =
        "<scene><lightobject name=\"l\"><light_type value=\"Omni\"/><tm>"
        "<inherit_position value=\"0,0,0\"/><inherit_rotation value=\"0,0,0\"/><inherit_scale value=\"1,1,1\"/>"
        "<row0 value=\"1,0,0\"/><row1 value=\"0,1,0\"/><row2 value=\"0,0,1\"/><row3 value=\"0,0,0\"/>"
        "<position value=\"0,-20,10\"/><rotation_axis value=\"0,0,1\"/><rotation_angle value=\"0\"/>"
        "<scale value=\"1,1,1\"/></tm><lightsettings><color value=\"1,1,1\"/></lightsettings></lightobject>"
        "<material name=\"m\"><map_diffuse><bitmap value=\"henger.png\"/>" + v + "</map_diffuse></material>"
        "<geomobject name=\"henger\" material_ref=\"0\"/></scene>\n";
    entries["data/scenes/henger.png"] = encodePng(solidImage(8, 8, {200, 120, 40}));
    entries["data/material.cgfx"] = readFile(std::string(MORVANE_SOURCE_DIR) + "/content/data/material.cgfx");
    entries["data/glow.jpg"] = encodePng(solidImage(8, 8, {255, 255, 255}));
}

std::string shortTrack(double seconds) {
    // The count is seconds times 44100, truncated, so 0.5 seconds gives 22050. It is passed along
    // with rate 44100, two channels and 440 Hz.
    return toneMp3(44100, 2, static_cast<long>(seconds * 44100), 440.0);
}

}  // namespace testsupport
