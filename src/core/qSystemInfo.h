#pragma once
// Placeholder until its own unit is built.
struct qSystemInfo {
    void read() {}
};
