#pragma once
// The picture layer of parts two and three: six pictures that follow their
// position curves and wobble around them, drawn through the demo's blur
// (at a size of 0.001 for that pass only) and a ripple and added onto the
// frame; and the demo's pictures placed and coloured by their curves.
#include <array>

#include "core/qMath.h"

class qBitmap;
class qParameter;
class qPart;
class qPostProcess;
struct qParameter2D;

// The wobble of the layer's pictures, on each axis.
constexpr float kWobble = 0.3f;
// The blur's size while it softens the pictures.
constexpr float kPictureBlurSize = 0.001f;

// One picture of the layer with its curves and the phases of its wobble.
struct WobblingPicture {
    qBitmap* picture = nullptr;
    qParameter2D* position = nullptr;
    qParameter* alpha = nullptr;
    float phaseY = 0;
    float phaseX = 0;
};
using WobblingPictures = std::array<WobblingPicture, 6>;

// A picture's resource name and the phases of its wobble.
struct WobbleSpec {
    const char* name;
    float phaseY;
    float phaseX;
};
using WobbleSpecs = std::array<WobbleSpec, 6>;

// The part's position curves "<name>_pos" of the six, then their alpha
// curves "<name>_alpha" (a missing name is fatal in the lookup), and their
// phases; false at the first resource of another kind.
bool lookUpWobbleCurves(qPart& part, WobblingPictures& pictures, const WobbleSpecs& specs);
// The part's pictures of those names, each set up as the layer draws it,
// leaving out the one at `skip`; false at the first of another kind.
bool lookUpWobblePictures(qPart& part, WobblingPictures& pictures, const WobbleSpecs& specs, int skip = -1);

// Where a picture whose curve stands at `at` is drawn at time t:
// (x + 0.3 cos(t + phaseX), y + 0.3 sin(t + phaseY)).
Vec2 wobbled(const Vec2& at, float t, float phaseY, float phaseX);

// Added onto the frame (qBitmap::blendAdditive); its half height scaled by 0.3 and its
// half width 0.3 times the camera's aspect, whatever the picture's own shape.
void setUpWobblingPicture(qBitmap& picture);

// Colours all six by their alpha curves at the progress, then places and
// draws them in order into the blur's capture, blurs that into the ripple's
// and adds the ripple's image onto the frame. The blur's size is 0.001 from
// its begin to the ripple's end and is then put back. Pictures without their
// bitmap are left out.
void drawWobblingPictures(WobblingPictures& pictures, qPostProcess& ripple, float t, float progress);

// Colour (a, a, a, a) from the alpha curve and position from the position
// curve, both at the progress; then the picture is drawn.
void drawPictureByCurves(qBitmap& picture, const qParameter2D& position, const qParameter& alpha, float progress,
                         float t);

// The demo's blur at another size until the scope ends.
class BlurSizeScope {
public:
    explicit BlurSizeScope(float size);
    ~BlurSizeScope();
    BlurSizeScope(const BlurSizeScope&) = delete;
    BlurSizeScope& operator=(const BlurSizeScope&) = delete;

private:
    float saved = 0;
};
