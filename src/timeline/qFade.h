#pragma once
// The show's timed full-screen darkenings, drawn over the frame after the part.

class qFade {
public:
    virtual void draw(float localTime);
    virtual bool init();
    virtual ~qFade() = default;

    float start = 0;
    float end = 0;
};

// The loading screen's picture fading to black over the first 6.9 seconds.
class qFadeBegin : public qFade {
public:
    void draw(float localTime) override;
    bool init() override;
};

// Down to black and back up over pi/2 seconds centred on the time given; the
// five cross-fades share this code and differ only in that time.
#define MORVANE_CROSS_FADE(className)          \
    class className : public qFade {           \
    public:                                    \
        void draw(float localTime) override;   \
        bool init() override;                  \
        float scale = 0;                       \
    };
MORVANE_CROSS_FADE(qFade12)
MORVANE_CROSS_FADE(qFade23)
MORVANE_CROSS_FADE(qFade34)
MORVANE_CROSS_FADE(qFade45)
MORVANE_CROSS_FADE(qFade56)
#undef MORVANE_CROSS_FADE

// The last two seconds down to black.
class qFadeEnd : public qFade {
public:
    void draw(float localTime) override;
    bool init() override;
};

// Grey value of the opening fade, a cross-fade and the closing fade at a local time.
float fadeBeginGrey(float localTime, float end);
float crossFadeGrey(float localTime, float scale);
// Widens a cross-fade's window around its time and returns its scale.
float crossFadeWindow(float& start, float& end);
float fadeEndGrey(float localTime);
