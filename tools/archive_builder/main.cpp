// Builds the show's archive:
//   archive_builder <content folder> <output data.dat> [font.ttf [lettering.ttf]]
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Content.h"
#include "FontSheet.h"
#include "Music.h"
#include "Pictures.h"
#include "Scenes.h"
#include "ShowScenes.h"
#include "SkyBoxes.h"
#include "ZipWriter.h"

namespace {

// Prints the message on standard error with the program's prefix and gives main the exit code 1.
int fail(const std::string& message) {
    std::fprintf(stderr, "archive_builder: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    // Two to four arguments after the program name; a wrong count exits with 2, apart from the 1
    // of every other failure.
    if (argc < 3 || argc > 5) {
        std::fprintf(stderr, "usage: archive_builder <content folder> <output archive> [font.ttf [lettering.ttf]]\n");
        return 2;
    }
    const std::string contentRoot = argv[1];
    const std::string output = argv[2];
    const std::string fontPath = argc > 3 ? argv[3] : "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    const std::string letteringPath = argc > 4 ? argv[4] : "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

    std::vector<ArchiveEntry> entries;
    std::string error;
    if (!readContent(contentRoot, entries, error)) return fail(error);

    // An empty MP3 counts as failure and is reported with whatever error then holds.
    std::string mp3 = encodeMp3(synthesiseMusic(), error);
    if (mp3.empty()) return fail(error);
    entries.push_back({"music.mp3", std::move(mp3), false});
    addPictures(entries);
    addSkyBoxes(entries);
    if (!addSceneContent(entries, error)) return fail(error);
    if (!addShowSceneContent(entries, letteringPath, error)) return fail(error);
    std::string sheet = makeFontSheet(fontPath, 16, error);
    if (sheet.empty()) return fail(error);
    entries.push_back({"data/font.png", std::move(sheet), false});

    // Sorting by name puts equal names next to each other, so the loop below catches any name
    // added twice; the stable sort keeps equal names in the order they were added.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const ArchiveEntry& a, const ArchiveEntry& b) { return a.name < b.name; });
    for (size_t i = 1; i < entries.size(); ++i)
        if (entries[i].name == entries[i - 1].name)
            return fail(entries[i].name + " is both generated and in " + contentRoot);

    // The show's description must be present, and every file it names must be among the entries.
    auto demo = std::find_if(entries.begin(), entries.end(),
                             [](const ArchiveEntry& e) { return e.name == "data/demo.xml"; });
    if (demo == entries.end()) return fail(contentRoot + "/data/demo.xml is missing");
    for (const std::string& name : namedFiles(demo->bytes))
        if (!containsEntry(entries, name))
            return fail(contentRoot + "/data/demo.xml names " + name + ", which the archive does not hold");

    // Only entries under data/scenes/ ending in .xml are checked for the files they name; the size
    // test keeps the suffix comparison inside the name.
    for (const ArchiveEntry& e : entries) {
        if (e.name.rfind("data/scenes/", 0) != 0 || e.name.size() < 4 || e.name.compare(e.name.size() - 4, 4, ".xml") != 0)
            continue;
        for (const std::string& name : sceneFiles(e.name, e.bytes))
            if (!containsEntry(entries, name))
                return fail(contentRoot + "/" + e.name + " names " + name + ", which the archive does not hold");
    }

    std::error_code ec;
    std::filesystem::path target(output);
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
    // The archive is written under a .part name and renamed to the output only once complete, and
    // the partial file is removed on either failure, so no half-written archive is left at the
    // output path.
    const std::string temporary = output + ".part";
    if (!writeArchive(temporary, entries, error)) {
        std::remove(temporary.c_str());
        return fail(error);
    }
    std::filesystem::rename(temporary, output, ec);
    if (ec) {
        std::remove(temporary.c_str());
        return fail("cannot move the archive to " + output + ": " + ec.message());
    }
    return 0;
}
