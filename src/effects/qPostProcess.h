#pragma once
#include <string>

#include "core/qXmlNode.h"

// Placeholder until its own unit is built.
// Has no programs yet: parse fails, so an effect cannot load.
class qPostProcess {
public:
    explicit qPostProcess(const std::string& effectName) : name(effectName) {}
    qPostProcess(const qPostProcess&) = delete;
    qPostProcess& operator=(const qPostProcess&) = delete;
    virtual ~qPostProcess() = default;
    virtual bool parse(qXmlNode* node) { return false; }
    virtual void begin() {}
    virtual void end() {}
    virtual void draw() {}
    std::string name;
    bool enabled = true;
};
