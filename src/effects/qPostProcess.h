#pragma once
// Base of the full-screen post-processing effects: what is drawn between
// begin and end is captured into the effect's render target, and draw puts
// the captured picture over the 2D view through the effect's Cg programs.
//
//   effect->begin();   // drawing now goes into the capture
//   drawContent();
//   effect->end();
//   next->begin();     // optional: the next effect captures this one's output
//   effect->draw();
//   next->end();
//   next->draw();
#include <string>
#include <vector>

#include "assets/qShader.h"
#include "core/qXmlNode.h"
#include "effects/qR2T.h"

// One numeric setting of an effect: the <parameter> name, the name published
// in the float registry and the fragment program's uniform are all `name`.
struct qPostSetting {
    const char* name;
    float* value;
};

class qPostProcess {
public:
    // Sets up the render target "postprocess." + effectName.
    explicit qPostProcess(const std::string& effectName);
    qPostProcess(const qPostProcess&) = delete;
    qPostProcess& operator=(const qPostProcess&) = delete;
    virtual ~qPostProcess();

    // Registers the settings as uniforms of the fragment program.
    virtual void bindParameters();
    // Loads the programs vsMain and psMain of cgFile (under "data\shader\").
    virtual bool init(const std::string& cgFile);
    // Reads the settings from the node's parameters, publishing the given
    // ones, then loads the programs; false for a null node.
    virtual bool parse(qXmlNode* node) = 0;
    virtual void begin();
    virtual void beginFallback();
    virtual void end();
    virtual void endFallback();
    virtual void draw();
    virtual void drawFallback();

    // The effect's numeric settings, in their order.
    virtual std::vector<qPostSetting> settings();
    // The setting of that name; null when the effect has none.
    float* setting(const std::string& settingName);
    // Both programs compiled and loaded.
    bool hasPrograms() const;
    // How the capture's draw moves its texture coordinates from pixel to
    // pixel (its mipmap levels are made for it); not known, the whole chain,
    // unless the effect knows better.
    virtual TextureReach textureReach() const;

    std::string name;
    bool enabled = true;
    qShader shader;
    qR2T target;

protected:
    // Reads every setting from node's parameters with publishing on.
    void readSettings(qXmlNode* node);
    // Registers every setting with `program` under its own name.
    void registerSettings(qShader& program);
};

// A single-pass effect: its settings, one Cg file with vsMain and psMain.
class qPostSinglePass : public qPostProcess {
public:
    bool parse(qXmlNode* node) override;
    void bindParameters() override;

    const std::string cgFile;

protected:
    qPostSinglePass(const std::string& effectName, const std::string& file);
};

// Draws the demo's screen quad, the full 2D view (nothing before the demo made it).
void renderScreenQuad();
// Texturing on, `texture` bound, opaque white, then the screen quad.
void drawCapture(GLuint texture);
