#pragma once
// The show parts' windows as a demo.xml lays them out: the enabled <part>
// children of the demo's <part>, each clipped to the demo's own window, in
// the order of their starts.
#include <tinyxml.h>

#include <algorithm>
#include <string>
#include <vector>

namespace testsupport {

struct PartWindow {
    std::string name;
    double start = 0, end = 0;
};

inline std::vector<PartWindow> enabledParts(const std::string& demoXml) {
    TiXmlDocument doc;
    doc.Parse(demoXml.c_str());
    const TiXmlElement* engine = doc.FirstChildElement("engine");
    const TiXmlElement* show = engine ? engine->FirstChildElement("part") : nullptr;
    std::vector<PartWindow> parts;
    if (!show) return parts;
    double showStart = 0, showEnd = 0;
    show->QueryDoubleAttribute("start", &showStart);
    show->QueryDoubleAttribute("end", &showEnd);
    for (const TiXmlElement* e = show->FirstChildElement("part"); e; e = e->NextSiblingElement("part")) {
        const char* enable = e->Attribute("enable");
        const std::string on = enable ? enable : "1";
        if (on != "1" && on != "true" && on != "yes" && on != "y" && on != "on" && on != "t") continue;
        double start = 0, end = 0;
        e->QueryDoubleAttribute("start", &start);
        e->QueryDoubleAttribute("end", &end);
        start = std::max(start, showStart);
        end = std::min(end, showEnd);
        if (end > start) parts.push_back({e->Attribute("name") ? e->Attribute("name") : "?", start, end});
    }
    std::sort(parts.begin(), parts.end(), [](const PartWindow& a, const PartWindow& b) { return a.start < b.start; });
    return parts;
}

}  // namespace testsupport
