#pragma once
// The seven parts of the show. Each runs its animations; what they draw comes
// with the show's content.
#include "assets/qBitmap.h"
#include "timeline/qPart.h"

#define MORVANE_SHOW_PART(className)              \
    class className : public qPart {              \
    public:                                       \
        className();                              \
        bool init() override;                     \
        float update(float localTime) override;   \
    };
MORVANE_SHOW_PART(qPart1)
MORVANE_SHOW_PART(qPart4)
MORVANE_SHOW_PART(qPart4_5)
MORVANE_SHOW_PART(qPart5)
MORVANE_SHOW_PART(qPart6)
#undef MORVANE_SHOW_PART
