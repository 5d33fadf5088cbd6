// The sample archive that the build makes: what the show's code expects of it.
#include <gtest/gtest.h>

#include <mpg123.h>
#include <stb_image.h>
#include <sys/wait.h>
#include <unzip.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/SkyBoxFaces.h"
#include "support/TestSupport.h"
#include "core/qFileSystem.h"
#include "core/qXmlNode.h"

namespace {

const std::string kSampleDir = std::string(MORVANE_BINARY_DIR) + "/sample";
const float kBeat = 60.0f / 125.0f;

std::string bufferText(const qFileBuffer* b) { return std::string(reinterpret_cast<const char*>(b->data), b->size); }

std::string firstWord(const char* text) {
    std::string s = text ? text : "";
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "";
    size_t e = s.find_first_of(" \t\r\n", b);
    return s.substr(b, e == std::string::npos ? std::string::npos : e - b);
}

// The <parameter> children of an element as the configuration nodes see them:
// first word of name and value, first occurrence wins, blank ones skipped.
std::map<std::string, std::string> parametersOf(const TiXmlElement* element) {
    std::map<std::string, std::string> out;
    for (const TiXmlElement* p = element->FirstChildElement("parameter"); p; p = p->NextSiblingElement("parameter")) {
        std::string name = firstWord(p->Attribute("name")), value = firstWord(p->Attribute("value"));
        if (!name.empty() && !value.empty()) out.emplace(name, value);
    }
    return out;
}

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

bool isNumber(const std::string& s) {
    if (s.empty()) return false;
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    return end && *end == 0 && std::isfinite(v);
}

std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    while (true) {
        size_t at = s.find(sep, start);
        out.push_back(s.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return out;
        start = at + 1;
    }
}

// Opens build/sample/data.dat with the engine's archive reader and parses demo.xml.
class SampleArchive : public ::testing::Test {
protected:
    void SetUp() override {
        chdir = std::make_unique<testsupport::ScopedChdir>(kSampleDir);
        fs.open();
        const qFileBuffer* xml = fs.readFile("data\\demo.xml");
        ASSERT_GT(xml->size, 0u);
        demoText = bufferText(xml);
        ASSERT_TRUE(document.loadBuffer(xml->size, xml->data)) << document.errorText();
        engine = document.FirstChildElement("engine");
        ASSERT_NE(engine, nullptr);
        demo = engine->FirstChildElement("part");
        ASSERT_NE(demo, nullptr);
    }

    bool inArchive(const std::string& name) {
        std::string entry = name;
        for (char& c : entry)
            if (c == '\\') c = '/';
        return unzLocateFile(fs.archive, entry.c_str(), 2) == UNZ_OK;
    }

    const TiXmlElement* showPart(const std::string& name) {
        for (const TiXmlElement* p = demo->FirstChildElement("part"); p; p = p->NextSiblingElement("part"))
            if (firstWord(p->Attribute("name")) == name) return p;
        return nullptr;
    }

    std::unique_ptr<testsupport::ScopedChdir> chdir;
    qFileSystem fs;
    std::string demoText;
    qXmlDocument document;
    const TiXmlElement* engine = nullptr;
    const TiXmlElement* demo = nullptr;
};

void collectNamedFiles(const TiXmlElement* element, std::vector<std::string>& out) {
    for (const TiXmlElement* e = element->FirstChildElement(); e; e = e->NextSiblingElement()) {
        if (e->ValueStr() == "parameter") {
            std::string name = firstWord(e->Attribute("name"));
            if (name == "filename" || endsWith(name, "File"))
                out.push_back(firstWord(e->Attribute("value")));
        }
        collectNamedFiles(e, out);
    }
}

TEST_F(SampleArchive, OpensWithTheEngineReaderCaseInsensitively) {
    const qFileBuffer* upper = fs.readFile("DATA\\DEMO.XML");
    EXPECT_EQ(bufferText(upper), demoText);
    EXPECT_TRUE(fs.exists("data\\moon1.jpg"));
}

TEST_F(SampleArchive, HoldsEveryFileTheConfigurationNames) {
    std::vector<std::string> named;
    const TiXmlElement* music = engine->FirstChildElement("music");
    named.push_back(music && music->Attribute("name") ? firstWord(music->Attribute("name")) : "music.mp3");
    named.push_back("data\\moon1.jpg");
    named.push_back("data\\filter1.jpg");
    named.push_back("data\\glow.jpg");
    collectNamedFiles(engine, named);
    // The pictures of resources still waiting in comments must be there as well.
    for (size_t at = demoText.find("data\\"); at != std::string::npos; at = demoText.find("data\\", at + 1)) {
        size_t end = at;
        while (end < demoText.size() && (std::isalnum(static_cast<unsigned char>(demoText[end])) ||
                                         demoText[end] == '_' || demoText[end] == '\\' || demoText[end] == '.'))
            ++end;
        std::string name = demoText.substr(at, end - at);
        if (endsWith(name, ".jpg") || endsWith(name, ".png")) named.push_back(name);
    }
    ASSERT_GT(named.size(), 30u);
    for (const std::string& name : named) EXPECT_TRUE(inArchive(name)) << name;
}

TEST_F(SampleArchive, PicturesDecodeWithPowerOfTwoSides) {
    std::vector<std::string> names;
    for (int r = unzGoToFirstFile(fs.archive); r == UNZ_OK; r = unzGoToNextFile(fs.archive)) {
        char name[256] = {0};
        unz_file_info info{};
        unzGetCurrentFileInfo(fs.archive, &info, name, sizeof name - 1, nullptr, 0, nullptr, 0);
        names.push_back(name);
    }
    int pictures = 0;
    for (const std::string& entry : names) {
        bool jpeg = endsWith(entry, ".jpg"), png = endsWith(entry, ".png");
        if (!jpeg && !png) continue;
        ++pictures;
        SCOPED_TRACE(entry);
        std::string askName = entry;
        for (char& c : askName)
            if (c == '/') c = '\\';
        const qFileBuffer* b = fs.readFile(askName);
        if (jpeg) {
            // Baseline: a start-of-frame 0 marker and no progressive one.
            std::string bytes = bufferText(b);
            EXPECT_NE(bytes.find("\xFF\xC0"), std::string::npos);
            EXPECT_EQ(bytes.find("\xFF\xC2"), std::string::npos);
        }
        int w = 0, h = 0, channels = 0;
        unsigned char* pixels = stbi_load_from_memory(b->data, static_cast<int>(b->size), &w, &h, &channels, 0);
        ASSERT_NE(pixels, nullptr);
        stbi_image_free(pixels);
        EXPECT_TRUE(w > 0 && (w & (w - 1)) == 0) << w;
        EXPECT_TRUE(h > 0 && (h & (h - 1)) == 0) << h;
        EXPECT_TRUE(channels == 3 || channels == 4);
        if (entry == "data/font.png") {
            EXPECT_EQ(w, 256);
            EXPECT_EQ(h, 256);
            EXPECT_EQ(channels, 4);
        }
        if (entry == "data/pictures/xochiquetzal.png" || entry == "data/pictures/yappan.png") {
            EXPECT_EQ(channels, 4);
        }
    }
    // Loading screen and glow, font sheet, 14 pictures, 12 sky-box faces, 5 maps
    // of the shared scenes, henger's map, the 2 of part five's scenes and the 3
    // of part six's scene.
    EXPECT_EQ(pictures, 3 + 1 + 14 + 12 + 5 + 1 + 2 + 3);
}

TEST_F(SampleArchive, FilterIsNearWhiteAndGlowIsASpotOnBlack) {
    int w, h, c;
    const qFileBuffer* filter = fs.readFile("data\\filter1.jpg");
    unsigned char* f = stbi_load_from_memory(filter->data, static_cast<int>(filter->size), &w, &h, &c, 3);
    ASSERT_NE(f, nullptr);
    int darkest = 255;
    for (int i = 0; i < w * h * 3; ++i) darkest = std::min(darkest, static_cast<int>(f[i]));
    stbi_image_free(f);
    EXPECT_GE(darkest, 200);

    const qFileBuffer* glow = fs.readFile("data\\glow.jpg");
    unsigned char* g = stbi_load_from_memory(glow->data, static_cast<int>(glow->size), &w, &h, &c, 3);
    ASSERT_NE(g, nullptr);
    int centre = g[((h / 2) * w + w / 2) * 3], corner = g[0];
    stbi_image_free(g);
    EXPECT_GE(centre, 200);
    EXPECT_LE(corner, 8);
}

// A decoded face picture, sampled between texel centres; the top row is t = 1.
struct FacePicture {
    int side = 0;
    std::vector<unsigned char> rgb;
    double at(double s, double t, int channel) const {
        const double x = std::clamp(s * side - 0.5, 0.0, side - 1.0), y = std::clamp((1 - t) * side - 0.5, 0.0, side - 1.0);
        const int x0 = std::min(static_cast<int>(x), side - 2), y0 = std::min(static_cast<int>(y), side - 2);
        const double fx = x - x0, fy = y - y0;
        auto texel = [&](int cx, int cy) { return rgb[(static_cast<size_t>(cy) * side + cx) * 3 + channel]; };
        return (texel(x0, y0) * (1 - fx) + texel(x0 + 1, y0) * fx) * (1 - fy) +
               (texel(x0, y0 + 1) * (1 - fx) + texel(x0 + 1, y0 + 1) * fx) * fy;
    }
};

// Both sky boxes: six square faces of one size, and across every edge the
// colour steps from one face onto the next no more than it steps between
// neighbouring texels inside a face.
TEST_F(SampleArchive, SkyBoxFacesMeetWithoutSeams) {
    for (const char* sky : {"skybox1", "skybox2"}) {
        SCOPED_TRACE(sky);
        const TiXmlElement* resource = nullptr;
        for (const TiXmlElement* r = demo->FirstChildElement("resource"); r; r = r->NextSiblingElement("resource"))
            if (firstWord(r->Attribute("name")) == sky) resource = r;
        ASSERT_NE(resource, nullptr);
        EXPECT_EQ(firstWord(resource->Attribute("type")), "skybox");
        auto params = parametersOf(resource);
        std::vector<FacePicture> faces;
        for (const testsupport::SkyFace& face : testsupport::skyFaces()) {
            const std::string file = params[std::string(face.name) + "File"];
            ASSERT_FALSE(file.empty()) << face.name;
            const qFileBuffer* b = fs.readFile(file);
            int w = 0, h = 0, channels = 0;
            unsigned char* pixels = stbi_load_from_memory(b->data, static_cast<int>(b->size), &w, &h, &channels, 3);
            ASSERT_NE(pixels, nullptr) << file;
            faces.push_back({w, std::vector<unsigned char>(pixels, pixels + static_cast<size_t>(w) * h * 3)});
            stbi_image_free(pixels);
            EXPECT_EQ(w, h) << file;
            EXPECT_GE(w, 256) << file;
            EXPECT_EQ(w, faces[0].side) << file;
        }
        const int n = faces[0].side;
        const double texel = 1.0 / n;
        double seam = 0, inside = 0, brightest = 0;
        int samples = 0;
        for (int f = 0; f < 6; ++f) {
            for (int i = 0; i < n; ++i) {
                const double along = (i + 0.5) * texel;
                // Edge texel centre, the point one texel beyond the edge, and one texel inside.
                const double edges[4][6] = {
                    {0.5 * texel, along, -0.5 * texel, along, 1.5 * texel, along},
                    {1 - 0.5 * texel, along, 1 + 0.5 * texel, along, 1 - 1.5 * texel, along},
                    {along, 0.5 * texel, along, -0.5 * texel, along, 1.5 * texel},
                    {along, 1 - 0.5 * texel, along, 1 + 0.5 * texel, along, 1 - 1.5 * texel},
                };
                for (const auto& e : edges) {
                    double s = 0, t = 0;
                    const int g = testsupport::skyFaceOf(testsupport::skyFacePoint(testsupport::skyFaces()[f], e[2], e[3]), s, t);
                    ASSERT_GE(g, 0);
                    ASSERT_NE(g, f);
                    for (int c = 0; c < 3; ++c) {
                        const double here = faces[f].at(e[0], e[1], c);
                        seam += std::fabs(here - faces[g].at(s, t, c));
                        inside += std::fabs(here - faces[f].at(e[4], e[5], c));
                        brightest = std::max(brightest, here);
                    }
                    ++samples;
                }
            }
        }
        seam /= samples * 3;
        inside /= samples * 3;
        EXPECT_LE(seam, 1.3 * inside + 0.5) << "mean step across the seams " << seam << ", inside the faces " << inside;
        EXPECT_GT(brightest, 200) << "stars";
    }
}

// The engine's tree walk over demo.xml, with nodes of the engine's tags.
TEST_F(SampleArchive, ConfigurationLoadsIntoTheTree) {
    qXmlNode root("engine");
    const char* tags[] = {"debug", "progress", "window", "opengl", "fps", "camera", "shader", "music"};
    std::vector<std::unique_ptr<qXmlNode>> nodes;
    for (const char* tag : tags) nodes.push_back(std::make_unique<qXmlNode>(tag, &root));
    root.element = const_cast<TiXmlElement*>(engine);
    root.loadTree();
    for (const auto& node : nodes) {
        SCOPED_TRACE(node->tag);
        EXPECT_NE(node->element, nullptr);
        EXPECT_EQ(node->path, "engine." + node->tag);
        EXPECT_FALSE(node->attributes.empty());
    }
    auto node = [&](const std::string& tag) -> qXmlNode& {
        for (auto& n : nodes)
            if (n->tag == tag) return *n;
        throw std::runtime_error(tag);
    };
    EXPECT_EQ(node("window").attributes["dialog"], "0");
    EXPECT_FALSE(node("fps").enable);  // the free-fly camera stays off
    EXPECT_EQ(node("music").attributes["name"], "music.mp3");
    EXPECT_EQ(node("camera").attributes["viewport"], "4,3");

    // The demo and its seven parts, in windows that follow the fades.
    EXPECT_EQ(firstWord(demo->Attribute("start")), "0");
    EXPECT_EQ(firstWord(demo->Attribute("end")), "217");
    auto switches = parametersOf(demo);
    for (const char* name : {"savefile", "light0", "repeat", "timeline", "debuginfo"})
        EXPECT_EQ(switches.count(name), 1u) << name;
    EXPECT_EQ(switches["repeat"], "0");

    struct Window {
        const char* name;
        double start, end;
    };
    const Window windows[] = {{"part1", 0, 52.8},        {"part2", 52.8, 79.5},      {"part3", 79.5, 119},
                              {"part4", 119, 149.72},    {"part4_5", 149.72, 165.3}, {"part5", 165.3, 211.9},
                              {"part6", 211.9, 217}};
    for (const Window& w : windows) {
        SCOPED_TRACE(w.name);
        const TiXmlElement* p = showPart(w.name);
        ASSERT_NE(p, nullptr);
        double start = -1, end = -1;
        ASSERT_EQ(p->QueryDoubleAttribute("start", &start), TIXML_SUCCESS);
        ASSERT_EQ(p->QueryDoubleAttribute("end", &end), TIXML_SUCCESS);
        EXPECT_NEAR(start, w.start, 1e-6);
        EXPECT_NEAR(end, w.end, 1e-6);
        EXPECT_TRUE(isTrueWord(firstWord(p->Attribute("enable"))));
    }
    // part4_5 begins on a bar of the section that starts at 119 s.
    double bars = (149.72 - 119.0) / (4 * kBeat);
    EXPECT_NEAR(bars, std::round(bars), 1e-4);
}

// Every curve a part looks up exists with its type, a known interpolation and
// keys of the right width with times in the part's progress.
TEST_F(SampleArchive, PartsHoldTheirCurves) {
    struct Wanted {
        const char* part;
        const char* type;
        std::vector<std::string> names;
    };
    auto numbered = [](int from, int to, const char* suffix) {
        std::vector<std::string> out;
        for (int i = from; i <= to; ++i) {
            char b[32];
            std::snprintf(b, sizeof b, "%02d%s", i, suffix);
            out.push_back(b);
        }
        return out;
    };
    std::vector<Wanted> wanted = {
        {"part1", "parameter", {"blackColor", "whiteColor", "selfillumStrength"}},
        {"part1", "parameter3D", {"cameraPos", "cameraDir"}},
        {"part2", "parameter", {"whiteColor", "xochiquetzal_alpha"}},
        {"part2", "parameter", numbered(1, 6, "_alpha")},
        {"part2", "parameter2D", numbered(1, 6, "_pos")},
        {"part2", "parameter2D", {"xochiquetzal_pos"}},
        {"part3", "parameter", {"wrum", "postEffect", "fishEyeStrength", "xochiquetzal_alpha", "yappan_alpha"}},
        {"part3", "parameter", numbered(7, 12, "_alpha")},
        {"part3", "parameter2D", numbered(7, 12, "_pos")},
        {"part3", "parameter2D", {"xochiquetzal_pos", "yappan_pos"}},
        {"part4",
         "parameter",
         {"oaLinear", "drawHead", "postEffect", "motionBlurLen", "startEndParticle", "blackColor", "whiteColor"}},
        {"part4", "parameter3D", {"cameraPos", "cameraDir"}},
        {"part4_5", "parameter3D", {"cameraPos", "cameraDir"}},
        {"part4_5", "parameter", {"whiteColor", "blackColor"}},
        {"part5", "parameter", {"whiteColor", "indexText", "drainStrength", "leftToRight", "rota"}},
    };
    const std::map<std::string, std::pair<int, std::set<std::string>>> types = {
        {"parameter", {1, {"flat", "linear", "cos", "spline", "mixed"}}},
        {"parameter2D", {2, {"flat", "linear", "cos", "spline", "mixed"}}},
        {"parameter3D", {3, {"linear", "cos", "spline", "mixed"}}},
    };
    for (const Wanted& w : wanted) {
        const TiXmlElement* part = showPart(w.part);
        ASSERT_NE(part, nullptr) << w.part;
        for (const std::string& name : w.names) {
            SCOPED_TRACE(std::string(w.part) + " " + name);
            const TiXmlElement* found = nullptr;
            for (const TiXmlElement* r = part->FirstChildElement("resource"); r; r = r->NextSiblingElement("resource"))
                if (firstWord(r->Attribute("name")) == name) {
                    found = r;
                    break;
                }
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(firstWord(found->Attribute("type")), w.type);
            const auto& type = types.at(w.type);
            auto params = parametersOf(found);
            ASSERT_EQ(params.count("interpolate"), 1u);
            EXPECT_EQ(type.second.count(params["interpolate"]), 1u) << params["interpolate"];
            int keys = 0;
            for (const auto& [key, value] : params) {
                if (key == "interpolate") continue;
                ++keys;
                std::vector<std::string> fields = split(value, ',');
                ASSERT_EQ(static_cast<int>(fields.size()), type.first + 1) << key << "=" << value;
                for (const std::string& f : fields) EXPECT_TRUE(isNumber(f)) << key << "=" << value;
                double t = std::strtod(fields[0].c_str(), nullptr);
                EXPECT_TRUE(t >= 0 && t <= 1) << key << "=" << value;
            }
            EXPECT_GE(keys, 1);
        }
    }
}

// Parts two and three start where the music's sections start, so their beat
// grid starts with them: their flashes and pulses fall on beats, their
// pictures come and go on beats and part three changes its effect on bars.
TEST_F(SampleArchive, PartTwoAndThreeKeysFallOnTheMusic) {
    struct Keyed {
        const char* part;
        std::vector<std::string> curves;
        float unit;  // seconds: a beat or a bar
    };
    std::vector<std::string> two = {"whiteColor", "xochiquetzal_alpha"}, three = {"wrum", "xochiquetzal_alpha",
                                                                                   "yappan_alpha"};
    for (int i = 1; i <= 6; ++i) two.push_back("0" + std::to_string(i) + "_alpha");
    for (int i = 7; i <= 12; ++i) three.push_back((i < 10 ? "0" : "") + std::to_string(i) + "_alpha");
    const Keyed keyed[] = {{"part2", two, kBeat}, {"part3", three, kBeat}, {"part3", {"postEffect"}, 4 * kBeat}};
    for (const Keyed& k : keyed) {
        const TiXmlElement* part = showPart(k.part);
        ASSERT_NE(part, nullptr) << k.part;
        double start = 0, end = 0;
        part->QueryDoubleAttribute("start", &start);
        part->QueryDoubleAttribute("end", &end);
        for (const std::string& name : k.curves) {
            SCOPED_TRACE(std::string(k.part) + " " + name);
            const TiXmlElement* found = nullptr;
            for (const TiXmlElement* r = part->FirstChildElement("resource"); r; r = r->NextSiblingElement("resource"))
                if (firstWord(r->Attribute("name")) == name) found = r;
            ASSERT_NE(found, nullptr);
            int inside = 0;
            for (const auto& [key, value] : parametersOf(found)) {
                if (key == "interpolate") continue;
                const double t = std::strtod(split(value, ',')[0].c_str(), nullptr);
                if (t <= 0 || t >= 1) continue;
                ++inside;
                const double units = t * (end - start) / k.unit;
                EXPECT_NEAR(units, std::round(units), 0.01 / k.unit) << key << "=" << value;
            }
            EXPECT_GT(inside, 0);
        }
    }
}

// Linking the animations as the timeline does: every target must already be
// published, every spectrum function must name a valid size and band, and
// every show part follows the beat with a tempo and a spectrum function.
TEST_F(SampleArchive, AnimationsLinkAndFollowTheBeat) {
    std::set<std::string> registry;
    auto publishAttributes = [&](const char* tag, std::vector<std::string> keys, bool vector3) {
        const TiXmlElement* e = engine->FirstChildElement(tag);
        if (!e) return;
        for (const std::string& key : keys) {
            if (firstWord(e->Attribute(key.c_str())).empty()) continue;
            std::string base = std::string("engine.") + tag + "." + key;
            if (vector3) {
                for (const char* c : {".x", ".y", ".z"}) registry.insert(base + c);
            } else {
                registry.insert(base);
            }
        }
    };
    publishAttributes("camera", {"position"}, true);
    publishAttributes("fps", {"force", "drag", "sensitivity"}, false);
    publishAttributes("music", {"end", "start", "step"}, false);

    const std::set<int> sizes = {256, 512, 1024, 2048, 4096, 8192};
    auto linkAnimations = [&](const TiXmlElement* part, const std::string& path, std::set<std::string>& kinds) {
        for (const TiXmlElement* a = part->FirstChildElement("animation"); a; a = a->NextSiblingElement("animation")) {
            const char* enable = a->Attribute("enable");
            if (enable && !isTrueWord(firstWord(enable))) continue;
            int targets = 0;
            for (const TiXmlElement* s = a->FirstChildElement("assign"); s; s = s->NextSiblingElement("assign")) {
                const char* value = s->Attribute("value");
                if (!value) continue;
                EXPECT_EQ(registry.count(value), 1u) << "FLOAT NOT FOUND :" << value << " in " << path;
                ++targets;
            }
            const TiXmlElement* f = a->FirstChildElement("function");
            if (!targets || !f) continue;
            std::string kind = firstWord(f->Attribute("type"));
            kinds.insert(kind);
            auto params = parametersOf(f);
            int fft = params.count("fft") ? std::atoi(params["fft"].c_str()) : 256;
            int index = params.count("index") ? std::atoi(params["index"].c_str()) : 0;
            EXPECT_EQ(sizes.count(fft), 1u) << path << " fft " << fft;
            EXPECT_TRUE(index >= 0 && index < fft) << path << " index " << index;
            if (kind == "bpm") {
                EXPECT_EQ(params["bpm"], "125") << path;
                EXPECT_GE(std::atof(params["beat"].c_str()), 1.0) << path;
            }
            for (const char* n : {"freq", "phase", "amp", "offset", "speed", "bpm", "beat", "attenuation"})
                if (params.count(n)) registry.insert(path + ".animation.function." + n);
        }
    };
    // Effect resources publish the settings they are given, under the part's name.
    const std::map<std::string, std::set<std::string>> effectSettings = {
        {"blur", {"size"}},
        {"drain", {"strength"}},
        {"fishEye", {"strength"}},
        {"glitch", {"fill", "pmul", "offset", "amp", "freq", "sin_offset", "vert_offset", "coloring"}},
        {"pixel", {"size"}},
        {"radialBlur", {"strength", "shape", "res"}},
        {"ripple", {"amp", "freq", "phase", "shadow"}},
        {"motionBlur", {"angle", "len", "res"}},
    };
    auto publishEffects = [&](const TiXmlElement* part, const std::string& partName) {
        for (const TiXmlElement* r = part->FirstChildElement("resource"); r; r = r->NextSiblingElement("resource")) {
            if (firstWord(r->Attribute("type")) != "postprocess") continue;
            auto params = parametersOf(r);
            auto known = effectSettings.find(params["type"]);
            ASSERT_NE(known, effectSettings.end()) << partName << ": " << params["type"];
            for (const auto& [key, value] : params)
                if (known->second.count(key))
                    registry.insert(partName + ".resource." + firstWord(r->Attribute("name")) + "." + key);
        }
    };
    std::set<std::string> demoKinds;
    linkAnimations(demo, "part", demoKinds);
    for (const char* name : {"part1", "part2", "part3", "part4", "part4_5", "part5", "part6"}) {
        SCOPED_TRACE(name);
        const TiXmlElement* p = showPart(name);
        ASSERT_NE(p, nullptr);
        publishEffects(p, name);
        std::set<std::string> kinds;
        linkAnimations(p, std::string("demo.") + name, kinds);
        EXPECT_EQ(kinds.count("bpm"), 1u);
        EXPECT_EQ(kinds.count("bass"), 1u);
    }
}

// The music decoded whole, mono or mixed down, as floats.
struct DecodedMusic {
    long rate = 0;
    std::vector<float> samples;
};

DecodedMusic decodeMusic(const qFileBuffer* mp3) {
    DecodedMusic out;
    int err = MPG123_OK;
    mpg123_handle* mh = mpg123_new(nullptr, &err);
    if (!mh) return out;
    mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_FORCE_FLOAT, 0.0);
    if (mpg123_open_feed(mh) != MPG123_OK || mpg123_feed(mh, mp3->data, mp3->size) != MPG123_OK) {
        mpg123_delete(mh);
        return out;
    }
    int channels = 1, encoding = 0;
    std::vector<unsigned char> block(1 << 16);
    while (true) {
        size_t done = 0;
        int r = mpg123_read(mh, block.data(), block.size(), &done);
        if (r == MPG123_NEW_FORMAT) {
            mpg123_getformat(mh, &out.rate, &channels, &encoding);
            continue;
        }
        const float* f = reinterpret_cast<const float*>(block.data());
        for (size_t i = 0; i + channels <= done / sizeof(float); i += channels) {
            float v = 0;
            for (int c = 0; c < channels; ++c) v += f[i + c];
            out.samples.push_back(v / channels);
        }
        if (r != MPG123_OK) break;
    }
    mpg123_delete(mh);
    return out;
}

TEST_F(SampleArchive, MusicDecodesPastTheDemoEndWithABeatOnEverySection) {
    DecodedMusic music = decodeMusic(fs.readFile("music.mp3"));
    ASSERT_EQ(music.rate, 44100);
    double seconds = static_cast<double>(music.samples.size()) / music.rate;
    EXPECT_GE(seconds, 220.0);

    // Low-band energy right after each beat of a section's grid stands well above
    // the energy just before it: the kick drum falls on the beat.
    auto energy = [&](double from, double length) {
        long a = static_cast<long>(from * music.rate), n = static_cast<long>(length * music.rate);
        double sum = 0, low = 0;
        for (long i = a; i < a + n && i < static_cast<long>(music.samples.size()); ++i) {
            if (i < 0) continue;
            low += (music.samples[i] - low) * 0.02;  // about 140 Hz low-pass
            sum += low * low;
        }
        return sum / n;
    };
    const double sections[] = {0.0, 52.8, 79.5, 119.0, 165.3, 211.9};
    for (double start : sections) {
        SCOPED_TRACE(start);
        int louder = 0, beats = 0;
        for (int b = 4; b < 12; ++b) {
            double t = start + b * kBeat;
            ++beats;
            if (energy(t + 0.005, 0.08) > 3 * energy(t - 0.1, 0.08)) ++louder;
        }
        EXPECT_GE(louder, beats - 1);
    }
}

// Runs the builder; returns its exit status and fills `output` with what it printed.
int runBuilder(const std::string& content, const std::string& archive, std::string& output) {
    std::string command = std::string("'") + MORVANE_BINARY_DIR + "/tools/archive_builder' '" + content + "' '" +
                          archive + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return -1;
    char buffer[512];
    output.clear();
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ArchiveBuilder, TwoBuildsGiveTheSameBytes) {
    testsupport::TempDir a, b;
    std::string out;
    const std::string content = std::string(MORVANE_SOURCE_DIR) + "/content";
    ASSERT_EQ(runBuilder(content, a.file("data.dat"), out), 0) << out;
    ASSERT_EQ(runBuilder(content, b.file("data.dat"), out), 0) << out;
    std::string first = testsupport::readFile(a.file("data.dat"));
    ASSERT_GT(first.size(), 1000000u);
    EXPECT_TRUE(first == testsupport::readFile(b.file("data.dat")));
    EXPECT_TRUE(first == testsupport::readFile(kSampleDir + "/data.dat"));
}

TEST(ArchiveBuilder, BadContentFailsNamingTheFile) {
    struct Case {
        const char* what;
        const char* demoXml;
        const char* expected;
    };
    const Case cases[] = {
        {"malformed", "<engine>\n  <part name=\"demo\">\n</engine>\n", "data/demo.xml:3"},
        {"unterminated", "<engine><music name=\"music.mp3\"", "data/demo.xml"},
        {"names a missing file",
         "<engine><part><resource type=\"bitmap\" name=\"x\"><parameter name=\"filename\" "
         "value=\"data\\nothere.jpg\"/></resource></part></engine>",
         "data/nothere.jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir;
        ASSERT_EQ(std::system(("mkdir -p '" + dir.file("content/data") + "'").c_str()), 0);
        testsupport::writeFile(dir.file("content/data/demo.xml"), c.demoXml);
        std::string out;
        EXPECT_EQ(runBuilder(dir.file("content"), dir.file("out/data.dat"), out), 1);
        EXPECT_NE(out.find(c.expected), std::string::npos) << out;
        FILE* f = std::fopen(dir.file("out/data.dat").c_str(), "rb");
        EXPECT_EQ(f, nullptr);
        if (f) std::fclose(f);
    }
    // A malformed scene or any other XML source fails the same way.
    testsupport::TempDir dir;
    ASSERT_EQ(std::system(("mkdir -p '" + dir.file("content/data/scenes") + "'").c_str()), 0);
    testsupport::writeFile(dir.file("content/data/demo.xml"), "<engine/>");
    testsupport::writeFile(dir.file("content/data/scenes/broken.xml"), "<scene><a></b></scene>");
    std::string out;
    EXPECT_EQ(runBuilder(dir.file("content"), dir.file("data.dat"), out), 1);
    EXPECT_NE(out.find("data/scenes/broken.xml"), std::string::npos) << out;

    // So does a scene that names a mesh or a map the archive does not hold.
    for (const char* named : {"<geomobject><mesh filename=\"meshes\\none.mesh\"/></geomobject>",
                              "<material><map_diffuse><bitmap value=\"maps\\none.jpg\"/></map_diffuse></material>"}) {
        testsupport::TempDir d;
        ASSERT_EQ(std::system(("mkdir -p '" + d.file("content/data/scenes") + "'").c_str()), 0);
        testsupport::writeFile(d.file("content/data/demo.xml"), "<engine/>");
        testsupport::writeFile(d.file("content/data/scenes/s.xml"), std::string("<scene>") + named + "</scene>");
        EXPECT_EQ(runBuilder(d.file("content"), d.file("data.dat"), out), 1) << named;
        EXPECT_NE(out.find("data/scenes/s.xml names data/scenes/"), std::string::npos) << out;
    }
}

}  // namespace
