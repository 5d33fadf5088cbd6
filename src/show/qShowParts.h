#pragma once
// The seven parts of the show. Parts one, two, three and six have units of their own;
// the others run their animations until their content comes.
#include "assets/qBitmap.h"
#include "show/qPart1.h"
#include "show/qPart2.h"
#include "show/qPart3.h"
#include "show/qPart6.h"
#include "timeline/qPart.h"

#define MORVANE_SHOW_PART(className)              \
    class className : public qPart {              \
    public:                                       \
        className();                              \
        bool init() override;                     \
        float update(float localTime) override;   \
    };
MORVANE_SHOW_PART(qPart4)
MORVANE_SHOW_PART(qPart4_5)
MORVANE_SHOW_PART(qPart5)
#undef MORVANE_SHOW_PART
