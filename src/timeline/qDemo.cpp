/*
 * Runs the whole show. init sets up GL state, the progress screen, shaders and a render target,
 * reads the demo's settings, fetches the shared resources, loads the seven parts and creates the
 * fades, and returns false at the first step that fails. A part is kept only when an enabled
 * <part> element of its name gives it a window overlapping the demo's. Parts are pushed in load
 * order, which is the order partAt searches. Each frame, update runs the part whose window holds
 * the music time, draws every active fade over it and restores the matrix mode.
 */
#include "timeline/qDemo.h"

#include <epoxy/gl.h>

#include <algorithm>

#include "assets/qGeomObject.h"
#include "assets/qScene.h"
#include "core/globals.h"
#include "core/messages.h"
#include "effects/qPostBlur.h"
#include "show/qShowParts.h"
#include "timeline/qFade.h"

qDemo::qDemo() : qPart("demo") {}

qDemo::~qDemo() = default;

// Example: c = 60, start = 50, end = 70 gives 0.5. A window of no length, or a NaN bound, gives 1.
// The result is not clamped, but partAt only picks a part whose window holds c.
float partProgress(float c, float start, float end) {
    if (!(end > start)) return 1.0f;
    return (c - start) / (end - start);
}

bool qDemo::init() {
    glHint(GL_POLYGON_SMOOTH_HINT, GL_NICEST);
    glEnable(GL_POLYGON_SMOOTH);
    glEnable(GL_DEPTH_TEST);
    glCullFace(GL_BACK);
    camera.apply();
    glViewport(camera.viewport[0], camera.viewport[1], camera.viewport[2], camera.viewport[3]);
    glClearColor(0, 0, 0, 1);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1, 1);

    progressScreen.init();
    progressScreen.step("INIT BEGIN");

    // A failed shader context ends init before anything is read or loaded.
    if (!shaderManager.createContext()) return false;
    r2t.name = "postprocess." + name;
    r2t.createTarget();

    qPart::init();
    getFloat(attributes, "start", start, true);
    getFloat(attributes, "end", end, true);
    getBool(parameters, "savefile", savefile);
    getBool(parameters, "light0", light0);
    getBool(parameters, "repeat", repeat);
    getBool(parameters, "timeline", timeline);
    getBool(parameters, "debuginfo", debuginfo);

    if (!fetchSharedResources()) return false;

    loadPart(new qPart1());
    loadPart(new qPart2());
    loadPart(new qPart3());
    loadPart(new qPart4());
    loadPart(new qPart4_5());
    loadPart(new qPart5());
    loadPart(new qPart6());

    // The fader spans the screen's width by the aspect and multiplies the frame. drawFader sets
    // its grey later.
    fader.halfSize[0] = static_cast<float>(camera.aspect);
    for (float& c : fader.color) c = 0;
    fader.blendMode = qBitmap::blendMultiply;

    if (!createFades()) return false;

    if (end == 0) end = music.end;
    if (light0) {
        glEnable(GL_LIGHT0);
        glEnable(GL_LIGHTING);
    }
    return true;
}

bool qDemo::fetchSharedResources() {
    if (!lookUp(*this,
                "font", font,
                "plane", screenQuad,
                "blur", blur,
                "skybox1", skybox1,
                "skybox2", skybox2,
                "part1", part1Scene))
        return false;
    // The object's material is taken off it and kept in cubeMaterial.
    cubeObject = firstSceneObject(*part1Scene, "part1");
    cubeObject->transformEnabled = true;
    cubeMaterial = cubeObject->material;
    cubeObject->material = nullptr;
    if (!lookUp(*this, "part41", part41Scene)) return false;
    part41Object = firstSceneObject(*part41Scene, "part41");
    part41Material = part41Object->material;
    part41Object->material = nullptr;
    if (!lookUp(*this,
                "part42", part42Scene,
                "xochiquetzal", xochiquetzal,
                "yappan", yappan,
                "05", bitmap05))
        return false;
    xochiquetzal->blendMode = qBitmap::blendAlpha;
    xochiquetzal->halfSize[0] = 0.35f;
    xochiquetzal->halfSize[1] = 0.35f;
    yappan->blendMode = qBitmap::blendAlpha;
    yappan->halfSize[0] = 0.35f;
    yappan->halfSize[1] = 0.35f * 1.2f;
    // The same set-up that setUpWobblingPicture applies.
    bitmap05->halfSize[0] = static_cast<float>(0.3 * camera.aspect);
    bitmap05->blendMode = qBitmap::blendAdditive;
    bitmap05->halfSize[1] *= 0.3f;
    return true;
}

bool qDemo::createFades() {
    struct Made {
        qFade* fade;
        float time;
    };
    // Each fade gets one time. Its init widens it into a window: qFadeBegin into [0, 6.9],
    // qFadeEnd into [215, 217], and a cross-fade at 52.8 into roughly [52.01, 53.59].
    const Made made[] = {{new qFadeBegin(), 0.0f}, {new qFade12(), 52.8f}, {new qFade23(), 79.5f},
                         {new qFade34(), 119.0f},  {new qFade45(), 165.3f}, {new qFade56(), 211.9f},
                         {new qFadeEnd(), 217.0f}};
    for (const Made& m : made) {
        m.fade->start = m.time;
        m.fade->end = m.time;
        fades.push_back(m.fade);
    }
    // Initialised only after all seven are listed. On a failure, the fades created so far stay in
    // the list.
    for (qFade* fade : fades)
        if (!fade->init()) return false;
    return true;
}

void qDemo::loadPart(qPart* part) {
    if (!part) return;
    bool listed = false;
    if (element) {
        // A part is kept only if an element has its name, numeric start and end, a window
        // overlapping the demo's, and a true enable. Example: [10, 20] overlaps a demo at [0, 217]
        // because 20 > 0 and 217 > 10.
        for (TiXmlElement* e = element->FirstChildElement("part"); e; e = e->NextSiblingElement("part")) {
            if (getAttribute(e, "name") != part->name) continue;
            double value = 0;
            if (e->QueryDoubleAttribute("start", &value) != TIXML_SUCCESS) continue;
            part->start = static_cast<float>(value);
            if (e->QueryDoubleAttribute("end", &value) != TIXML_SUCCESS) continue;
            part->end = static_cast<float>(value);
            if (!(part->end > start && end > part->start)) continue;
            if (!isTrueWord(getAttribute(e, "enable"))) continue;
            // A second matching element keeps the part as the first one loaded it.
            if (listed) continue;
            part->path = name + "." + part->name;
            if (part->parse(e)) {
                parts.push_back(part);
                listed = true;
            } else {
                // A failed parse leaves listed false, so later elements of the same name may still
                // load the part.
                askOrQuit("LOAD PART ERROR: %s", part->name.c_str());
            }
        }
    }
    // A part that is not listed never runs; it goes now, with what it loaded.
    if (!listed) delete part;
}

// The first match wins, so where windows overlap, the part loaded earlier runs.
qPart* qDemo::partAt(float c) const {
    for (qPart* part : parts)
        if (part->enable && part->start <= c && c <= part->end) return part;
    return nullptr;
}

float qDemo::update(float time) {
    // The frame gives back the matrix mode it found, also when nothing draws.
    GLint mode = GL_MODELVIEW;
    // The mode read here is restored at the end.
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    freeCamera.tick();
    freeCamera.aim();

    // Parts and fades are clocked by the music. The time passed in feeds only debugStats.
    float c = music.time;
    if (qPart* part = partAt(c)) {
        part->progress = partProgress(c, part->start, part->end);
        // The part receives its local time, counted from its own start.
        part->update(c - part->start);
    }
    // Fades do not depend on the parts. Several can draw in the same frame, in list order.
    for (qFade* fade : fades)
        if (fade->start <= c && c <= fade->end) fade->draw(c - fade->start);
    camera.drawThirdsGrid();
    const float result = debugStats.update(time);
    glMatrixMode(static_cast<GLenum>(mode));
    return result;
}
