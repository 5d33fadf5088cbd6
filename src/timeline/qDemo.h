#pragma once
// The show: shared resources, the parts in priority order, the fades, and the
// per-frame dispatch by time.
#include "effects/qR2T.h"
#include "timeline/qPart.h"

class qGeomObject;
class qMaterial;
class qPostBlur;

class qDemo : public qPart {
public:
    qDemo();
    ~qDemo() override;

    void readParameters() override {}
    bool init() override;
    float update(float time) override;
    void loadPart(qPart* part);

    // The part that runs at clock c: the first enabled listed part whose
    // window holds it; null when none does.
    qPart* partAt(float c) const;
    // Creates the seven fades at their times and initialises them.
    bool createFades();

    bool savefile = false;
    bool light0 = false;
    bool repeat = false;
    bool timeline = false;
    bool debuginfo = false;
    qMesh* screenQuad = nullptr;
    qFont* font = nullptr;
    qR2T r2t;
    qPostBlur* blur = nullptr;
    qSkyBox* skybox1 = nullptr;
    qSkyBox* skybox2 = nullptr;
    qScene* part1Scene = nullptr;
    qGeomObject* cubeObject = nullptr;
    qMaterial* cubeMaterial = nullptr;
    qScene* part41Scene = nullptr;
    qGeomObject* part41Object = nullptr;
    qMaterial* part41Material = nullptr;
    qScene* part42Scene = nullptr;
    qBitmap* xochiquetzal = nullptr;
    qBitmap* yappan = nullptr;
    qBitmap* bitmap05 = nullptr;

private:
    bool fetchSharedResources();
};

// Progress through a window [start, end] at clock c; 1 for a window of no length.
float partProgress(float c, float start, float end);
