/*
 * Loads the engine XML file through the file system and builds the node tree from its <engine>
 * root. A parse error or a missing root ends the program with an error box.
 */
#include "core/qEngine.h"

#include "core/messages.h"
#include "core/qFileSystem.h"

bool qEngine::load(const std::string& fileName) {
    qFileBuffer* buffer = fileSystem.readFile(fileName);
    if (!document.loadBuffer(buffer->size, buffer->data, TIXML_ENCODING_UNKNOWN))
        fatalError("%s parser error! %s row:%d col:%d ", fileName.c_str(), document.errorText().c_str(),
                   document.ErrorRow(), document.ErrorCol());
    TiXmlElement* root = document.FirstChildElement("engine");
    if (!root) fatalError("root node is not found!");
    element = root;
    loadTree();
    // Always true, since every failure exits through fatalError instead of returning.
    return true;
}
