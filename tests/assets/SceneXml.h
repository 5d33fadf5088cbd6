/*
 * Builds scene-file XML text by string joining for tests: each setting becomes a self-closing
 * element with a value attribute, and the helpers nest these into transforms, lights, scene info
 * and maps.
 */
#pragma once
// Scene-file text for tests: value elements, transforms, lights, materials.
#include <map>
#include <string>
#include <vector>

namespace scenexml {

inline std::string value(const std::string& name, const std::string& v) {
    // value("size", "2") gives <size value="2"/>; both strings go in as they are.
    return "<" + name + " value=\"" + v + "\"/>";
}

// The eleven values of a <tm>, in file order.
inline std::vector<std::pair<std::string, std::string>> tmValues(const std::string& position = "0,0,0",
                                                                 const std::string& axis = "0,0,1") {
    // Apart from the position and rotation axis passed in, the values are fixed: identity rows,
    // unit scale and a zero angle.
    return {{"inherit_position", "0,0,0"}, {"inherit_rotation", "0,0,0"}, {"inherit_scale", "1,1,1"},
            {"row0", "1,0,0"},             {"row1", "0,1,0"},             {"row2", "0,0,1"},
            {"row3", "0,0,0"},             {"position", position},        {"rotation_axis", axis},
            {"rotation_angle", "0"},       {"scale", "1,1,1"}};
}

inline std::string transform(const std::vector<std::pair<std::string, std::string>>& values) {
    std::string s = "<tm>";
    for (const auto& v : values) s += value(v.first, v.second);
    return s + "</tm>";
}

inline std::string light(const std::string& type, const std::string& position = "0,0,0",
                         const std::string& axis = "0,0,1", const std::string& color = "1,1,1",
                         const std::string& name = "light") {
    // The light's settings hold only its colour; the type word, such as Directional or Omni, is
    // passed through as given.
    return "<lightobject name=\"" + name + "\">" + value("light_type", type) + transform(tmValues(position, axis)) +
           "<lightsettings>" + value("color", color) + "</lightsettings></lightobject>";
}

inline std::string info(const std::string& omitted = "", const std::string& extra = "") {
    const std::pair<const char*, const char*> values[] = {{"firstframe", "0"},       {"lastframe", "100"},
                                                          {"framespeed", "30"},      {"ticksperframe", "160"},
                                                          {"background_static", "0.1,0.2,0.3"},
                                                          {"ambient_static", "0.4,0.5,0.6"}};
    std::string s = "<scene>";
    for (const auto& v : values)
        if (omitted != v.first) s += value(v.first, v.second);
    return s + extra + "</scene>";
}

// A map element's five placement numbers, then `extra` (bitmap, nested maps).
inline std::string map(const std::string& element, const std::string& extra = "", const std::string& name = "") {
    // The name attribute is written only when a name is given.
    std::string s = "<" + element + (name.empty() ? "" : " name=\"" + name + "\"") + ">";
    s += value("uoffset", "0") + value("voffset", "0") + value("utiling", "1") + value("vtiling", "1") +
         value("angle", "0");
    return s + extra + "</" + element + ">";
}

inline std::string scene(const std::string& content) { return "<scene>" + content + "</scene>"; }

}  // namespace scenexml
