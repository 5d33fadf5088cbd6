#pragma once
// The root configuration node; owns the parsed "data\demo.xml".
#include <string>

#include "core/qXmlNode.h"

class qEngine : public qXmlNode {
public:
    qEngine() : qXmlNode("engine") {}
    bool load(const std::string& fileName) override;
    void readParameters() override {}

    qXmlDocument document;
};
