#pragma once
// The scene loading context: while a scene file is read, the readers of its
// elements find the files it names relative to its directory, and the scene
// itself, through two process-wide members of qScene:
//   qScene::path     directory of the scene file most recently initialised
//                    (up to and including its last backslash; empty without one)
//   qScene::current  the scene whose file is being parsed (null before the first)
// Both keep the last scene's values; nothing resets them.
#include <string>

// The directory part of a scene file name: up to and including its last
// backslash, or empty when the name holds none.
std::string sceneDirectory(const std::string& sceneFileName);

// The archive name of a file that the scene being loaded names: qScene::path
// followed by the name, unchanged (no separator added or removed).
std::string sceneFileName(const std::string& name);

// Sets qScene::path from the file name of a scene about to be read.
void enterScenePath(const std::string& sceneFileName);
