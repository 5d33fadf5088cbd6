/*
 * Reads the hand-written content folder into archive entries and finds the file names that the
 * demo configuration and the scene files refer to. readContent walks the folder, sorts the
 * relative names so entry order does not depend on directory order, and rejects any .xml file that
 * parseXml cannot parse. namedFiles and sceneFiles parse XML text with the same parseXml and walk
 * the element tree recursively, turning backslashes into slashes so the names match archive names.
 * containsEntry lets a caller check those names against the read entries whatever their letter
 * case.
 */
#include "Content.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <tinyxml.h>

namespace fs = std::filesystem;

namespace {

// Checking the sizes first keeps s.size() - tail.size() from wrapping below zero.
bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::string lower(std::string s) {
    // The cast to unsigned char keeps bytes above 127 from reaching std::tolower as negative
    // values, which it does not accept.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Returns the first whitespace-separated run of an attribute, so "  music.mp3 extra" gives
// "music.mp3"; a null attribute or one of only blanks gives an empty string.
std::string firstWord(const char* text) {
    if (!text) return "";
    std::string s(text);
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "";
    size_t e = s.find_first_of(" \t\r\n", b);
    return s.substr(b, e == std::string::npos ? std::string::npos : e - b);
}

// Parses XML text as the engine does: up to the first zero byte, with line ends normalised.
bool parseXml(const std::string& bytes, TiXmlDocument& document) {
    std::string text;
    text.reserve(bytes.size());
    // Copying stops at the first zero byte; CR LF and a lone CR both become LF, so "a\r\nb\rc"
    // becomes "a\nb\nc".
    for (size_t i = 0; i < bytes.size() && bytes[i] != 0; ++i) {
        if (bytes[i] == '\r') {
            text.push_back('\n');
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        } else {
            text.push_back(bytes[i]);
        }
    }
    // Empty text, including a file that starts with a zero byte, is reported as TinyXML's
    // empty-document error by hand, so callers read ErrorRow and ErrorDesc as they would for any
    // other parse failure.
    if (text.empty()) {
        document.SetError(TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
        return false;
    }
    document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UNKNOWN);
    return !document.Error();
}

std::string archiveName(std::string name) {
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

// Depth-first over all descendants, so a parameter nested at any depth counts; only non-empty
// values whose name is exactly "filename" or ends in "File" (case-sensitive, e.g. "textureFile")
// are kept, in document order, duplicates included.
void collectParameters(const TiXmlElement* element, std::vector<std::string>& out) {
    for (const TiXmlElement* e = element->FirstChildElement(); e; e = e->NextSiblingElement()) {
        if (e->ValueStr() == "parameter") {
            std::string name = firstWord(e->Attribute("name"));
            std::string value = firstWord(e->Attribute("value"));
            if (!value.empty() && (name == "filename" || endsWith(name, "File"))) out.push_back(archiveName(value));
        }
        collectParameters(e, out);
    }
}

}  // namespace

bool readContent(const std::string& root, std::vector<ArchiveEntry>& entries, std::string& error) {
    std::vector<std::string> names;
    try {
        for (const auto& item : fs::recursive_directory_iterator(root)) {
            if (!item.is_regular_file()) continue;
            // generic_string gives "/" separators on every platform, matching archive names.
            names.push_back(fs::relative(item.path(), root).generic_string());
        }
    } catch (const fs::filesystem_error& e) {
        error = std::string("cannot read the content folder: ") + e.what();
        return false;
    }
    // Sorting makes the entry order the same whatever order the file system lists files in.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        std::string full = root + "/" + name;
        std::ifstream in(full, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A file that could not be opened leaves the stream failed without eof, and that case is
        // reported here.
        if (!in.good() && !in.eof()) {
            error = full + ": cannot read";
            return false;
        }
        // Only names ending in .xml, in any letter case, are parse-checked; every file is then
        // kept with its bytes.
        if (endsWith(lower(name), ".xml")) {
            TiXmlDocument document;
            if (!parseXml(bytes, document)) {
                error = full + ":" + std::to_string(document.ErrorRow()) + ":" + std::to_string(document.ErrorCol()) +
                        ": malformed XML: " + document.ErrorDesc();
                return false;
            }
        }
        entries.push_back({name, bytes, true});
    }
    return true;
}

// Returns an empty list when the text does not parse or has no <engine> root; otherwise the music
// name always comes first, "music.mp3" when the music element or its name is missing or blank,
// followed by the parameter files.
std::vector<std::string> namedFiles(const std::string& demoXml) {
    std::vector<std::string> out;
    TiXmlDocument document;
    if (!parseXml(demoXml, document)) return out;
    const TiXmlElement* engine = document.FirstChildElement("engine");
    if (!engine) return out;
    std::string music = "music.mp3";
    if (const TiXmlElement* m = engine->FirstChildElement("music")) {
        std::string name = firstWord(m->Attribute("name"));
        if (!name.empty()) music = name;
    }
    out.push_back(archiveName(music));
    collectParameters(engine, out);
    return out;
}

namespace {
// A <mesh> contributes its filename; a <bitmap> only when its first attribute is named "value", so
// <bitmap value="a.png"/> counts but <bitmap id="x" value="a.png"/> does not. Names are prefixed
// with the scene's folder and children are searched at every depth.
void collectSceneFiles(const TiXmlElement* element, const std::string& folder, std::vector<std::string>& out) {
    for (const TiXmlElement* e = element->FirstChildElement(); e; e = e->NextSiblingElement()) {
        const char* file = nullptr;
        if (e->ValueStr() == "mesh") {
            file = e->Attribute("filename");
        } else if (e->ValueStr() == "bitmap") {
            const TiXmlAttribute* first = e->FirstAttribute();
            if (first && std::string(first->Name()) == "value") file = first->Value();
        }
        if (file && *file) out.push_back(folder + archiveName(file));
        collectSceneFiles(e, folder, out);
    }
}
}  // namespace

std::vector<std::string> sceneFiles(const std::string& sceneName, const std::string& sceneXml) {
    std::vector<std::string> out;
    TiXmlDocument document;
    if (!parseXml(sceneXml, document)) return out;
    const std::string name = archiveName(sceneName);
    const size_t slash = name.rfind('/');
    // For a scene named "scenes\city\main.xml" the folder is "scenes/city/", and a mesh "car"
    // becomes "scenes/city/car"; a scene at the top level gives an empty folder.
    const std::string folder = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
    if (const TiXmlElement* root = document.FirstChildElement("scene")) collectSceneFiles(root, folder, out);
    return out;
}

// Lower-cases both sides and scans every entry, so "Music.MP3" matches "music.mp3".
bool containsEntry(const std::vector<ArchiveEntry>& entries, const std::string& name) {
    std::string wanted = lower(name);
    for (const ArchiveEntry& e : entries)
        if (lower(e.name) == wanted) return true;
    return false;
}
