/*
 * Keeps the scene directory in qScene::path: enterScenePath sets it from a scene file name, and
 * sceneFileName puts it in front of the names a scene refers to.
 */
#include "assets/qSceneContext.h"

#include "assets/qScene.h"

std::string sceneDirectory(const std::string& sceneFileName) {
    // Only backslashes count. For example, "a\b.xml" gives "a\" and "b.xml" gives "".
    const size_t slash = sceneFileName.find_last_of('\\');
    return slash == std::string::npos ? std::string() : sceneFileName.substr(0, slash + 1);
}

std::string sceneFileName(const std::string& name) { return qScene::path + name; }

void enterScenePath(const std::string& fileName) { qScene::path = sceneDirectory(fileName); }
