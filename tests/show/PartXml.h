#pragma once
// The <part> elements of the show's parts for tests, and a part loaded from
// one as the demo loads it.
//
//   showtest::LoadedPart<qPart6> six(showtest::partXml("part6", 0, 5, showtest::partSixResources()));
//   ASSERT_TRUE(six.loaded);
#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <map>
#include <string>

#include "core/qXmlNode.h"

namespace showtest {

inline std::string parameter(const std::string& name, const std::string& value) {
    return "<parameter name=\"" + name + "\" value=\"" + value + "\"/>";
}

// A curve resource of the type, its keys "time,value[,value...]" in order.
inline std::string curve(const std::string& type, const std::string& name, std::initializer_list<const char*> keys,
                         const std::string& interpolate = "linear") {
    std::string xml = "<resource type=\"" + type + "\" name=\"" + name + "\">" + parameter("interpolate", interpolate);
    int n = 0;
    for (const char* k : keys) {
        char key[16];
        std::snprintf(key, sizeof key, "k%02d", n++);
        xml += parameter(key, k);
    }
    return xml + "</resource>";
}

inline std::string sceneResource(const std::string& name, const std::string& file) {
    return "<resource type=\"scene\" name=\"" + name + "\">" + parameter("filename", file) + "</resource>";
}

// A resource of the wrong kind for any lookup of the parts: a picture that is
// never loaded.
inline std::string wrongKind(const std::string& name) {
    return "<resource type=\"bitmap\" name=\"" + name + "\" enable=\"0\"/>";
}

// Part one's resources by name, in the order the part looks them up; the
// camera stands at `eye` (camera frame) looking along `direction`.
inline std::map<std::string, std::string> partOneResources(const std::string& henger = "data\\scenes\\henger.xml",
                                                           const std::string& eye = "0,0,-60",
                                                           const std::string& direction = "0,0,1") {
    return {
        {"henger", sceneResource("henger", henger)},
        {"blackColor", curve("parameter", "blackColor", {"0,1", "1,1"})},
        {"whiteColor", curve("parameter", "whiteColor", {"0,0", "1,0"})},
        {"selfillumStrength", curve("parameter", "selfillumStrength", {"0,0.5", "1,0.5"})},
        {"cameraPos", curve("parameter3D", "cameraPos", {("0," + eye).c_str(), ("1," + eye).c_str()})},
        {"cameraDir", curve("parameter3D", "cameraDir", {("0," + direction).c_str(), ("1," + direction).c_str()})},
    };
}
const char* const kPartOneLookups[] = {"henger", "blackColor", "whiteColor", "selfillumStrength", "cameraPos",
                                       "cameraDir"};

inline std::map<std::string, std::string> partSixResources(const std::string& scene = "data\\scenes\\part6.xml") {
    return {
        {"scene", sceneResource("scene", scene)},
        {"ripple", "<resource type=\"postprocess\" name=\"ripple\">" + parameter("type", "ripple") +
                       parameter("amp", "0") + "</resource>"},
    };
}
const char* const kPartSixLookups[] = {"scene", "ripple"};

inline std::string partXml(const std::string& name, float start, float end,
                           const std::map<std::string, std::string>& resources) {
    std::string xml = "<part name=\"" + name + "\" start=\"" + std::to_string(start) + "\" end=\"" +
                      std::to_string(end) + "\" enable=\"1\">";
    for (const auto& entry : resources) xml += entry.second;
    return xml + "</part>";
}

// A part bound to its element and loaded, with its window and path set as
// the demo sets them; the document lives as long as the part.
template <typename Part>
struct LoadedPart {
    explicit LoadedPart(const std::string& xml) {
        EXPECT_TRUE(doc.loadBuffer(xml.size(), xml.data())) << doc.errorText();
        TiXmlElement* e = doc.FirstChildElement("part");
        double value = 0;
        e->QueryDoubleAttribute("start", &value);
        part.start = static_cast<float>(value);
        e->QueryDoubleAttribute("end", &value);
        part.end = static_cast<float>(value);
        part.path = "demo." + part.name;
        loaded = part.parse(e);
    }
    qXmlDocument doc;
    Part part;
    bool loaded = false;
};

}  // namespace showtest
