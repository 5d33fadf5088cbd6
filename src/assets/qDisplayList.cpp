/*
 * Owns a range of GL display list names. create replaces the range, begin and end compile one list
 * into it, update calls the first list, and setListBase points glCallLists at the range.
 */
#include "assets/qDisplayList.h"

#include <epoxy/gl.h>

unsigned qDisplayList::create(int n) {
    if (first != 0 && glIsList(first)) {
        glDeleteLists(first, count);
        first = 0;
    }
    first = glGenLists(n);
    count = n;
    return first;
}

void qDisplayList::begin() {
    create(1);
    if (first != 0) glNewList(first, GL_COMPILE);
}

void qDisplayList::end() {
    if (first != 0 && glIsList(first)) glEndList();
}

float qDisplayList::update(float) {
    if (first != 0) glCallList(first);  // list 0 draws nothing; GL would flag it
    return 0;
}

void qDisplayList::setListBase() { glListBase(first); }
