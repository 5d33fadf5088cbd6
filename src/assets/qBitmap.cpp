/*
 * Draws one quad over the scene in the camera's 2D view. The quad is textured when loadImage
 * produced a texture id, tinted by color, and combined with the frame according to blendMode.
 * update skips drawing when changesNothing finds the quad would leave every pixel unchanged,
 * unless openGL.plainFrames is set. Either way it refreshes pivotOffset, so readers see the same
 * value whether or not the quad was drawn. Drawing saves and restores the GL attributes it changes
 * and the modelview matrix, between camera.begin2D and end2D.
 */
#include "assets/qBitmap.h"

#include <epoxy/gl.h>

#include "core/globals.h"

qBitmap::qBitmap() : qXmlNode("font") {}

bool qBitmap::loadImage(const std::string& file) {
    texture.name = file;
    texture.load(true, true, false);
    // An id of 0 means load produced no texture. The bitmap then draws as a plain coloured quad,
    // because update checks the same id.
    return texture.id != 0;
}

bool qBitmap::changesNothing() const {
    const bool black = color[0] == 0 && color[1] == 0 && color[2] == 0 && color[3] == 0;
    const bool white = color[0] == 1 && color[1] == 1 && color[2] == 1 && color[3] == 1;
    switch (blendMode) {
    // With a texture bound, GL_MODULATE multiplies the texels into the colour, so even white can
    // darken the frame. Only an untextured white quad is a true "times one".
    case blendMultiply: return white && texture.id == 0;  // times one
    case blendAdditive: return black;                     // plus nothing
    case blendAlpha: return color[3] == 0;                // fully transparent
    default: return false;
    }
}

float qBitmap::update(float) {
    // pivotOffset is computed on this early path too, so it holds the same value as when the quad
    // is drawn.
    if (!openGL.plainFrames && changesNothing()) {
        pivotOffset[0] = position[0] - pivot[0];
        pivotOffset[1] = position[1] - pivot[1];
        return 0;
    }
    camera.begin2D();
    // Saves every attribute group that the steps below change. glPopAttrib then returns the
    // caller's blend, depth, lighting, texture and current colour unchanged.
    glPushAttrib(GL_TEXTURE_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_LIGHTING_BIT | GL_CURRENT_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    const bool textured = texture.id != 0;
    if (textured) {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, texture.id);
        // Modulate multiplies each texel by color, so color tints the picture and its alpha fades
        // it.
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    }
    switch (blendMode) {
    case blendOff:
        glDisable(GL_BLEND);
        break;
    case blendMultiply:
        glEnable(GL_BLEND);
        glBlendFunc(GL_DST_COLOR, GL_ZERO);
        break;
    case blendAdditive:
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE);
        break;
    case blendAlpha:
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        break;
    case blendInverseAlpha:
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA);
        break;
    default:
        // Numbers outside BlendMode turn blending on with whatever blend function is already
        // current.
        glEnable(GL_BLEND);
        break;
    }
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // Vertices take these steps in reverse order: shift by pivotOffset, rotate, shift by pivot,
    // scale. The net effect is a rotation about pivot with the centre ending at position; for
    // example, position (3,0), pivot (1,0), angle 90 gives offset (2,0), then (0,2), then (1,2).
    // The z scale of 0 flattens the z of 1 set below.
    glScalef(scale[0], scale[1], 0);
    pivotOffset[0] = position[0] - pivot[0];
    pivotOffset[1] = position[1] - pivot[1];
    glTranslatef(pivot[0], pivot[1], 0);
    glRotatef(angle, 0, 0, 1);
    glTranslatef(pivotOffset[0], pivotOffset[1], 1);

    const float h = halfSize[0], k = halfSize[1];
    // Texture coordinates span one unit starting at textureOffset. The default (1,1) gives 1..2 on
    // both axes.
    const float u = textureOffset[0], v = textureOffset[1];
    glColor4fv(color);
    glBegin(GL_QUADS);
    // Each glTexCoord2f sets state that the next vertex takes. The corners run counter-clockwise
    // from the top right.
    if (textured) glTexCoord2f(u + 1, v + 1);
    glVertex2f(h, k);
    if (textured) glTexCoord2f(u, v + 1);
    glVertex2f(-h, k);
    if (textured) glTexCoord2f(u, v);
    glVertex2f(-h, -k);
    if (textured) glTexCoord2f(u + 1, v);
    glVertex2f(h, -k);
    glEnd();
    glPopMatrix();
    glPopAttrib();
    camera.end2D();
    return 0;
}
