#pragma once
// Generated content of the demo's shared scenes: the mesh files and the
// texture maps that content/data/scenes/*.xml name.
#include <string>
#include <vector>

#include "SceneMeshes.h"
#include "ZipWriter.h"

// Appends the mesh files and maps, in a fixed order; false with `error` set
// when a mesh cannot be written.
bool addSceneContent(std::vector<ArchiveEntry>& entries, std::string& error);


// Appends the mesh file of a texcoord-normal-position mesh, both blocks
// packed; false with `error` naming the file when it cannot be written.
bool addMesh(std::vector<ArchiveEntry>& entries, const std::string& name, const SceneMesh& mesh, std::string& error);
