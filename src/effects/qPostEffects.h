#pragma once
// The single-pass post-processing effects. Each reads its settings from its
// resource's <parameter>s, publishes the given ones under the resource's path
// and hands them to its fragment program as uniforms of the same names; parts
// write them directly (the fields, or setting("name")) between frames.
#include <vector>

#include "effects/qPostProcess.h"

// Swirl toward the centre, as water down a drain.
class qPostDrain : public qPostSinglePass {
public:
    qPostDrain();
    std::vector<qPostSetting> settings() override;
    // The swirl turns and scales smoothly: a stretch that grows with the strength.
    TextureReach textureReach() const override;
    float strength = 0.025f;  // the show drives 0.01 .. 0.05
};

// Barrel lens: the centre swells, the rim is squeezed.
class qPostFishEye : public qPostSinglePass {
public:
    qPostFishEye();
    std::vector<qPostSetting> settings() override;
    // The lens scales smoothly: a stretch that grows with the strength.
    TextureReach textureReach() const override;
    float strength = 0.9f;  // 0 leaves the picture as it is
};

// Torn bands of rows slide sideways and split their colours.
class qPostGlitch : public qPostSinglePass {
public:
    qPostGlitch();
    std::vector<qPostSetting> settings() override;
    // Bands slide by at most amp x 0.15 and split by amp x coloring x 0.25;
    // a roll that wraps the picture leaps across all of it.
    TextureReach textureReach() const override;
    float fill = 0.425f;       // share of bands left in place
    float pmul = 8.27f;        // band count, about 4 x pmul over the picture
    float offset = 0.0f;       // moves the band pattern; changing it reshuffles the bands
    float amp = 0.279f;        // how far torn bands slide
    float freq = 30.0f;        // waviness of the slide along y
    float sin_offset = 0.0f;   // phase of that wave
    float vert_offset = 0.0f;  // rolls the picture up (wraps around)
    float coloring = 0.2f;     // red / blue split, relative to the slide
};

// Mosaic of square cells, `size` wide as a share of the picture's width.
class qPostPixel : public qPostSinglePass {
public:
    qPostPixel();
    std::vector<qPostSetting> settings() override;
    // Moves the picture by less than a cell.
    TextureReach textureReach() const override;
    float size = 0.025f;
};

// Blurs of copies moved layer by layer; without Cg programs they draw
// through fixed-function layers instead.
class qPostLayeredBlur : public qPostSinglePass {
public:
    void beginFallback() override;
    void endFallback() override;
    void drawFallback() override;

    // The blur's length and step density for the layers.
    virtual float layerLength() const = 0;
    virtual float layerRes() const = 0;
    // Texture coordinates of the corners (a, 1), (-a, 1), (-a, -1), (a, -1)
    // of the layer at offset c.
    virtual void layerCorners(float c, float st[4][2]) const = 0;
    // The reach of the widest fixed-function layer (the unmoved picture's at least).
    TextureReach fallbackReach() const;

protected:
    using qPostSinglePass::qPostSinglePass;
};

// Zoom blur toward the centre.
class qPostRadialBlur : public qPostLayeredBlur {
public:
    qPostRadialBlur();
    std::vector<qPostSetting> settings() override;
    float layerLength() const override { return strength; }
    float layerRes() const override { return res; }
    void layerCorners(float c, float st[4][2]) const override;
    // The copies shrink toward the centre: a stretch of at most 1 for the show's settings.
    TextureReach textureReach() const override;
    float strength = 0.54f;  // streak length; the show pulses 0.02 .. 1
    float shape = 0.896f;    // 1: even zoom; toward 0 the streaks grow toward the rim
    float res = 0.9487f;     // density of the copies
};

// Rings running out from the centre, lit on their slopes.
class qPostRipple : public qPostSinglePass {
public:
    qPostRipple();
    std::vector<qPostSetting> settings() override;
    // The picture moves by at most amp x 0.012 (more across a narrow view),
    // and turns about at the very centre.
    TextureReach textureReach() const override;
    float amp = 0.556f;
    float freq = 1.65f;    // about 5 x freq rings from the centre to the corners
    float phase = 0.276f;  // a full turn moves the rings out by one
    float shadow = 0.916f;
};

// Streaks along one direction; `angle` is a fraction of a full turn.
class qPostMotionBlur : public qPostLayeredBlur {
public:
    qPostMotionBlur();
    std::vector<qPostSetting> settings() override;
    float layerLength() const override { return len; }
    float layerRes() const override { return res; }
    void layerCorners(float c, float st[4][2]) const override;
    // The copies are moved, never scaled.
    TextureReach textureReach() const override { return {}; }
    float angle = 0.891f;
    float len = 0.355f;
    float res = 0.8128f;
};

// Most layers a fixed-function blur draws; longer blurs spread them wider.
constexpr int kMaxFallbackLayers = 256;

// Layer offsets c = 0, s, 2s, ... below `length`, s = 0.01 / res, each sum
// rounded to single precision. None when length is not above 0 or res gives
// no forward step; at most kMaxFallbackLayers, spread over the length when
// more would be needed.
std::vector<float> fallbackLayerOffsets(float length, float res);
// The sum of (1 - c / length)^2 over the offsets.
float fallbackWeightSum(const std::vector<float>& offsets, float length);
