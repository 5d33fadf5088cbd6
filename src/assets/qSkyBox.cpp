/*
 * Builds a display list holding a cube of six textured quads centred on the origin, and draws that
 * list with the modelview moved to the camera's eye. readParameters calls init only when "enable"
 * is set, so the list is recorded only after all six face textures load. update pushes and pops
 * the matrix around the list, so the caller's transform is kept.
 */
#include "assets/qSkyBox.h"

#include <epoxy/gl.h>

#include "core/globals.h"

namespace {

struct Corner {
    GLshort s, t;
    // s and t are texture coordinates of 0 or 1.
    int x, y, z;  // -1 or +1: which side of the cube
};

// One face: four corners in drawing order.
void drawFace(GLuint texture, const Corner (&corners)[4], float minus, float plus) {
    glBindTexture(GL_TEXTURE_2D, texture);
    glBegin(GL_QUADS);
    for (const Corner& c : corners) {
        glTexCoord2s(c.s, c.t);
        // Each axis sign picks an end of the cube: with the default size of 1000, -1 maps to -500
        // and +1 to 500.
        glVertex3f(c.x < 0 ? minus : plus, c.y < 0 ? minus : plus, c.z < 0 ? minus : plus);
    }
    glEnd();
}

}  // namespace

qSkyBox::qSkyBox() : list("displaylist") {
    tag = "skybox";
    // The node's path is its own tag, so texture names are not resolved against a scene directory.
    qXmlNode::path = tag;  // not the scene loader's directory
}

void qSkyBox::readParameters() {
    getBool(attributes, "enable", enable);
    if (enable) init();
}

bool qSkyBox::init() {
    struct Face {
        qTexture& texture;
        const std::string& file;
    };
    const Face faces[] = {{upTexture, upFile},       {leftTexture, leftFile}, {forwardTexture, forwardFile},
                          {rightTexture, rightFile}, {backTexture, backFile}, {downTexture, downFile}};
    for (const Face& face : faces) {
        face.texture.name = face.file;
        // Not compressed, mipmapped and clamped to the edge, so that the face seams do not pick up
        // texels from the opposite side.
        face.texture.load(false, true, true);
        // If a face fails, nothing is recorded and the remaining faces are not loaded.
        if (face.texture.id == 0) return false;
    }

    // minus and plus are the half-size bounds: a size of 1000 gives -500 and 500.
    const float minus = 0.0f - size * 0.5f;
    const float plus = size + minus;
    list.name = "skybox";
    list.begin();
    // The list restores the state it changes when it ends, so a replay leaves texturing, depth
    // test, lighting, blending and culling as the caller had them.
    glPushAttrib(GL_TEXTURE_BIT | GL_COLOR_BUFFER_BIT | GL_ENABLE_BIT | GL_LIGHTING_BIT | GL_POLYGON_BIT);
    glEnable(GL_TEXTURE_2D);
    // With depth testing off, the box neither tests nor writes depth, so anything drawn afterwards
    // covers it.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glColor3f(1, 1, 1);
    glCullFace(GL_BACK);
    // Wound counter-clockwise as seen from inside.
    drawFace(backTexture.id, {{0, 0, -1, -1, -1}, {0, 1, -1, -1, 1}, {1, 1, 1, -1, 1}, {1, 0, 1, -1, -1}}, minus,
             plus);
    drawFace(rightTexture.id, {{0, 0, 1, -1, -1}, {0, 1, 1, -1, 1}, {1, 1, 1, 1, 1}, {1, 0, 1, 1, -1}}, minus, plus);
    drawFace(upTexture.id, {{0, 1, -1, -1, 1}, {1, 1, -1, 1, 1}, {1, 0, 1, 1, 1}, {0, 0, 1, -1, 1}}, minus, plus);
    // Wound clockwise as seen from inside.
    glCullFace(GL_FRONT);
    drawFace(leftTexture.id, {{1, 0, -1, -1, -1}, {1, 1, -1, -1, 1}, {0, 1, -1, 1, 1}, {0, 0, -1, 1, -1}}, minus,
             plus);
    drawFace(forwardTexture.id, {{1, 0, -1, 1, -1}, {1, 1, -1, 1, 1}, {0, 1, 1, 1, 1}, {0, 0, 1, 1, -1}}, minus,
             plus);
    drawFace(downTexture.id, {{0, 0, -1, -1, -1}, {1, 0, -1, 1, -1}, {1, 1, 1, 1, -1}, {0, 1, 1, -1, -1}}, minus,
             plus);
    glMatrixMode(GL_MODELVIEW);
    glPopAttrib();
    list.end();
    return true;
}

float qSkyBox::update(float time) {
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    // The eye's scene position is mapped into the box's frame: a camera at (10, 20, 30) moves the
    // box by (-10, 30, 20).
    glTranslatef(-camera.position[0], camera.position[2], camera.position[1]);
    list.update(time);
    glPopMatrix();
    return 0;
}
