/*
 * Loads a 16 x 16 glyph sheet as a texture and compiles one display list per character code. Each
 * list draws that glyph's quad and then moves the pen right by advance. print fills the fixed text
 * buffer and draw replays it through glCallLists, with the list base at the first glyph. The pen
 * translations pile up on the matrix, so each glyph starts where the previous one left off. draw
 * does nothing until load has produced the lists.
 */
#include "assets/qFont.h"

#include <epoxy/gl.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/globals.h"

qFont::qFont() : qXmlNode("font") {}

void qFont::readParameters() {
    if (!enable) return;
    std::string file;
    float size[2] = {0, 0};
    float width = 1;  // the first row starts at the top of the sheet
    getString(attributes, "filename", file);
    getVec2(attributes, "size", size, false);
    getFloat(attributes, "width", width, false);
    load(file, size[0], size[1], width);
}

bool qFont::load(const std::string& file, float sizeX, float sizeY, float width) {
    // Non-positive sizes, and NaN (which fails the comparison), fall back to 0.1.
    if (!(sizeX > 0)) sizeX = 0.1f;
    if (!(sizeY > 0)) sizeY = 0.1f;
    advance = sizeX;
    glyphSize = sizeY;

    texture.name = file;
    texture.load(true, true, false);
    if (texture.id == 0) return false;

    char settings[128];
    std::snprintf(settings, sizeof settings, " sizex=%1.2f sizey=%1.2f width=%1.4f", sizeX, sizeY, width);
    // The lists' name carries the file and the chosen sizes.
    glyphs.name = " font." + file + settings;
    glyphs.create(256);

    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture.id);
    const float cell = 1.0f / 16.0f;
    for (int c = 0; c < 256 && glyphs.first != 0; ++c) {
        // Code c sits in column c % 16 and row c / 16, with rows counted down from `width`. For
        // example, c = 65 with width 1 gives left 1/16, top 1 - 4/16 = 0.75 and bottom 0.6875.
        const float left = static_cast<float>(c % 16) / 16.0f;
        const float right = left + cell;
        const float top = width - static_cast<float>(c / 16) / 16.0f;
        const float bottom = top - cell;
        glNewList(glyphs.first + static_cast<unsigned>(c), GL_COMPILE);
        glBegin(GL_QUADS);
        glNormal3f(0, 0, 1);
        glTexCoord2f(left, bottom);
        glVertex2f(0, 0);
        glTexCoord2f(right, bottom);
        glVertex2f(glyphSize, 0);
        glTexCoord2f(right, top);
        glVertex2f(glyphSize, glyphSize);
        glTexCoord2f(left, top);
        glVertex2f(0, glyphSize);
        glEnd();
        // The pen move is recorded inside the list, so every glyph call also advances the next
        // glyph by one cell.
        glTranslatef(advance, 0, 0);
        glEndList();
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
    return glyphs.first != 0;
}

int qFont::print(const char* format, ...) {
    if (!format) format = "(NULL)";
    va_list args;
    va_start(args, format);
    const int wanted = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (wanted < 0) {
        text[0] = 0;
        return 0;
    }
    // vsnprintf reports the full length it wanted. Longer text was cut to the buffer, so 65535
    // characters are reported as kept.
    return static_cast<size_t>(wanted) < sizeof text ? wanted : static_cast<int>(sizeof text - 1);
}

void qFont::draw(float x, float y) {
    if (glyphs.first == 0) return;
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture.id);
    camera.begin2D();
    glTranslatef(x, y, 0);
    glRotatef(angle, 0, 0, 1);
    glScalef(scale[0], scale[1], 0);
    glColor4fv(color);
    glDisable(GL_CULL_FACE);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // glCallLists adds this base to each byte, so character ch runs list glyphs.first + ch.
    glListBase(glyphs.first);

    unsigned column = 0;
    // The text is zero-terminated within its buffer even if a caller wrote all of it.
    const size_t length = strnlen(text, sizeof text);
    for (size_t i = 0; i < length; ++i) {
        const unsigned char ch = static_cast<unsigned char>(text[i]);
        // column counts the characters on the current line, including this one.
        ++column;
        float dx = 0, dy = 0;
        if (ch == '\n') {
            // This returns the pen to x 0 of the next line. For "ab\n", column is 3 with the pen
            // at 2 advances; dx takes it to -1, and the newline's own list adds one advance back
            // to 0.
            dx = -static_cast<float>(column) * advance;
            dy = -glyphSize;
            column = 0;
        } else if (ch == '\t') {
            // This puts the next character on a column count that is a multiple of tabWidth. For
            // "a\t" with tabWidth 4, column is 2 and shift is 1; the tab's list adds one more
            // advance, leaving column 3, so the next character counts as 4. A tabWidth of 0 gives
            // no extra shift.
            const unsigned shift = tabWidth ? tabWidth - column % tabWidth - 1 : 0;
            dx = static_cast<float>(shift) * advance;
            column += shift;
        } else if (ch == ' ') {
            dx = advance;
        }
        glTranslatef(dx, dy, 0);
        // A space only moves the pen by dx, so its cell in the sheet is never drawn.
        if (ch != ' ') glCallLists(1, GL_UNSIGNED_BYTE, &ch);
    }
    camera.end2D();
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
}
