#pragma once
// Procedural content: float images and their arithmetic, tileable value noise,
// sprite and noise images coloured through a palette, and sine and FM curves.
//
// A float image is w x h values in rows: row j, column k at index j * w + k.
// The caller owns the storage; every operation works in place on all values.
#include <memory>

struct qPalette;
class qParameter;

extern const float noiseTable[11];

// Output only: 1 - 4 s with s the squared distance from the centre (in units
// of the sides), 0 beyond s = 0.25.
void imageSpot(float* image, int w, int h);
// Output only: cos(pi r) inside r = 0.5, 0 beyond.
void imageCosSpot(float* image, int w, int h);
// Output only: 1 inside 2r <= inner, a cosine fall to 0 at r = 0.5, 0 beyond.
void imageSoftDisc(float* image, float inner, int w, int h);
void imagePow(float* image, float power, int w, int h);
void imageLerp(float* image, const float* other, float t, int w, int h);
void imageCopy(float* image, const float* source, int w, int h);
void imageMul(float* image, const float* other, int w, int h);
void imageAdd(float* image, const float* other, int w, int h);
void imageSub(float* image, const float* other, int w, int h);
void imageAddScalar(float* image, float s, int w, int h);
void imageMulScalar(float* image, float s, int w, int h);
void imageDivScalar(float* image, float s, int w, int h);
void imageClamp(float* image, float lo, float hi, int w, int h);
// 0 below 0.5, else 1.
void imageThreshold(float* image, int w, int h);

// Hashes to [0, 1).
float latticeHash(int row, int column, float seed);
float hashInt(int a);
float hashFloat(float x);
float hashFloat2(float a, float b);
float hashFloat3(float a, float b, float c);

// Octave value noise around 0.5 on lattices of 8, 16, ... up to the image's
// larger side rounded down to a power of two; every lattice wraps, so the
// image tiles in both directions. Amplitudes add up to `persistence`.
void valueNoise(float* out, int w, int h, float seed, float persistence);

// RGBA: palette colour at (noise mixed towards a spot) x spot, alpha the spot
// times the contrast- and brightness-adjusted mixed noise.
void makeSpriteImage(unsigned char* rgba, int w, int h, float seed, float persistence, float spotPower, float mix,
                     float contrast, float brightness, const qPalette& palette);
// RGB: the palette at the value noise.
void makeNoiseImage(unsigned char* rgb, int w, int h, float seed, float persistence, const qPalette& palette);

// count keys at t = i / count: amplitude sin(2 pi frequency t + phase), phase in degrees.
std::unique_ptr<qParameter> makeSineWave(float amplitude, float frequency, float phase, int count);
// count keys at t = i / count: amplitude(t) sin(2 pi s + phase(t)), s the
// running sum of frequency(t) / count; phase in degrees.
std::unique_ptr<qParameter> makeFmWave(const qParameter& amplitude, const qParameter& frequency,
                                       const qParameter& phase, int count);
