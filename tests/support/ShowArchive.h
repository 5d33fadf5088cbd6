#pragma once
// The smallest archive the show starts on: its demo.xml, the loading screen's
// pictures and the font, screen quad, blur, sky boxes, scenes and pictures the demo
// shares, optionally with music.
//
//   std::string xml = showXml("<window title=\"T\"/><music enable=\"0\"/>");
//   writeZip(path, showArchive(xml));
//
//   // music on: the track is "music.mp3" unless <music name> says otherwise
//   writeZip(path, showArchive(showXml("<music/>", "name=\"demo\""), shortTrack(0.5)));
#include <map>
#include <string>

namespace testsupport {

// "<engine>" + engineNodes + "<part name=\"demo\" " + demoAttributes + ">" + demoContent + "</part></engine>".
std::string showXml(const std::string& engineNodes,
                    const std::string& demoAttributes = "name=\"demo\" start=\"0\" end=\"30\"",
                    const std::string& demoContent = "");

// The demo.xml text with the <resource> elements of the shared font, screen
// quad "plane", blur effect "blur", sky boxes, scenes and pictures at the start
// of the first <part> under <engine>; unchanged when there is no such part.
std::string withSharedPictures(const std::string& demoXml);

// Archive entries: "data/demo.xml" (demoXml completed by withSharedPictures),
// "data/moon1.jpg", "data/filter1.jpg", the shared font sheet, sky-box face,
// scenes ("data/scenes/part1.xml", "part41.xml", "part42.xml", one object
// each, without a mesh) and pictures, the blur's "data/shader/gaussianblur.cg",
// and "music.mp3" when music is not empty.
std::map<std::string, std::string> showArchive(const std::string& demoXml, const std::string& music = "");

// What part one looks up, for the <part name="part1"> of a show: its scene
// "henger" (a light and an object without a mesh whose material has a
// "diffuse" map) and its five curves; and the archive entries they need
// (the scene, its map, "data\material.cgfx" and the glow sprite).
std::string partOneResources();
void addPartOneContent(std::map<std::string, std::string>& entries);

// A stereo 44.1 kHz MP3 tone of about `seconds`.
std::string shortTrack(double seconds);

}  // namespace testsupport
