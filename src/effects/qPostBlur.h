#pragma once
// The separable blur: end blurs the capture along x into a second target,
// draw blurs that along y onto wherever drawing goes. Between end and draw
// the 2D view that end opened stays current, so another effect's begin (whose
// end then follows draw) or another effect's whole draw may come in between.
#include <vector>

#include "assets/qShader.h"
#include "effects/qPostProcess.h"
#include "effects/qR2T.h"

class qPostBlur : public qPostProcess {
public:
    qPostBlur();

    bool parse(qXmlNode* node) override;
    // Loads vsMain with psHorizontal and psVertical of cgFile and sets up target2.
    bool init(const std::string& cgFile) override;
    void begin() override;
    void end() override;
    void draw() override;
    std::vector<qPostSetting> settings() override;

    // Enabled, size above 0 and all four programs loaded.
    bool ready() const;

    qR2T target2;
    qShader shader2;
    // The kernel's reach: 0.4 spreads a point over about 0.025 of the picture
    // each way; 0 or less lets the content through unblurred.
    float size = 0.4f;
};
