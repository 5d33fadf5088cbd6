#pragma once
// The engine node that owns the one Cg context and the vertex and fragment
// profiles of every program pair and effect.
#include <string>

#include "core/messages.h"
#include "core/qXmlNode.h"
#include "platform/cg/Cg.h"

class qShaderManager : public qXmlNode {
public:
    explicit qShaderManager(qXmlNode* parent);
    ~qShaderManager() override;

    void readParameters() override;
    // Creates the context and settles both profiles; true when both are usable.
    bool createContext();

    bool dumpArb = false;
    CGcontext context = nullptr;
    CGprofile vertexProfile;
    CGprofile fragmentProfile;
    std::string vertexProfileName;
    std::string fragmentProfileName;
};

// With a pending Cg error: shows it in a box and ends the program with code 1.
void reportCgError(const char* program, const char* situationFormat, ...) MORVANE_PRINTF(2, 3);
// Writes the compiled program text to path + ".out" under the working directory.
void dumpCompiledProgram(CGprogram program, const std::string& path);

int cgUnusedEntryA();
int cgUnusedEntryB();
