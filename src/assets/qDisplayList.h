#pragma once
// A range of consecutive GL display lists, recorded and replayed like a node:
// begin records one list, end closes it, update replays it.
#include <string>

#include "core/qXmlNode.h"

class qDisplayList : public qXmlNode {
public:
    explicit qDisplayList(const std::string& tag = "displaylist") : qXmlNode(tag) {}
    // The GL lists stay alive: only a new range of the same object deletes them.
    ~qDisplayList() override = default;

    // Deletes the current range and reserves n fresh lists; returns the first name (0 when GL has none).
    unsigned create(int n);
    // Starts compiling a fresh single list, replacing the range.
    void begin() override;
    void end() override;
    // Calls the first list; the time is not used.
    float update(float time) override;
    void setListBase();

    unsigned first = 0;
    int count = 1;
};
