#pragma once
// The hand-written sources under content/: read, checked, and the files that
// the configuration names.
#include <string>
#include <vector>

#include "ZipWriter.h"

// Reads every file under `root` (names relative to it, with "/"), sorted by name.
// XML files must parse; on failure returns false with `error` naming the file.
bool readContent(const std::string& root, std::vector<ArchiveEntry>& entries, std::string& error);

// The archive names (with "/") of the files that the configuration text names:
// the music node's `name` (default "music.mp3") and every <parameter> whose
// name is "filename" or ends in "File".
std::vector<std::string> namedFiles(const std::string& demoXml);

// The archive names (with "/") of the files that a scene file names: every
// <mesh> "filename" and map "bitmap" value, behind the scene file's folder.
std::vector<std::string> sceneFiles(const std::string& sceneName, const std::string& sceneXml);

// Case-insensitive lookup of an archive name.
bool containsEntry(const std::vector<ArchiveEntry>& entries, const std::string& name);
