/*
 * Evaluates a time function described by an XML <function> node and writes its value into
 * published floats. qAnimationFunction::init reads the type word and the numeric parameters, and
 * stops with fatalError on an unsupported FFT size or an out-of-range bin. update then picks the
 * waveform by kind, on music time when musicTime is set, and can print the result.
 * qAnimation::link resolves each <assign value=...> name in floatRegistry to a float pointer, then
 * parses the first <function> child only if at least one target was found. Its update writes the
 * function's value into every target each frame.
 */
#include "timeline/qAnimation.h"

#include <cmath>
#include <cstring>

#include "core/globals.h"
#include "core/messages.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Spectrum sizes and the audio layer's request codes for them, in the order
// of the music's spectrum buffers.
constexpr int kFFTSizes[6] = {256, 512, 1024, 2048, 4096, 8192};
// Indexed in step with kFFTSizes, so the slot found by fftSlot picks both the request code and the
// buffer.
constexpr unsigned int kFFTRequest[6] = {0x80000000u, 0x80000001u, 0x80000002u,
                                         0x80000003u, 0x80000004u, 0x80000005u};

// Gives -1 for a size not in the table. init rejects such sizes, so spectrum never indexes with
// -1.
int fftSlot(int size) {
    for (int i = 0; i < 6; ++i)
        if (kFFTSizes[i] == size) return i;
    return -1;
}

// Fraction taken through floor, so negative inputs land in [0, 1): -0.25 gives 0.75.
float fractionOf(float x) { return static_cast<float>(x - std::floor(static_cast<double>(x))); }

}  // namespace

qAnimationFunction::qAnimationFunction() : qXmlNode("function") {}

// The published numbers live in this object: they leave the registry with it.
qAnimationFunction::~qAnimationFunction() { floatRegistryRemoveRange(this, this + 1); }

bool qAnimationFunction::init() {
    getString(attributes, "type", typeName);
    // A parallel table of words and codes. An unknown word leaves kind at None, which update
    // evaluates to 0. "sampler" is recognised, but update has no case for it, so it also gives 0.
    static const char* const words[] = {"sin", "saw", "square", "triangle", "time", "sampler", "bpm", "bass"};
    static const int codes[] = {Sin, Saw, Square, Triangle, Time, Sampler, Bpm, Bass};
    kind = None;
    for (int i = 0; i < 8; ++i)
        if (typeName == words[i]) {
            kind = codes[i];
            break;
        }

    getFloat(parameters, "freq", freq, true);
    getFloat(parameters, "phase", phase, true);
    getFloat(parameters, "amp", amp, true);
    getFloat(parameters, "offset", offset, true);
    getFloat(parameters, "speed", speed, true);
    getFloat(parameters, "bpm", bpm, true);
    getFloat(parameters, "beat", beat, true);
    getFloat(parameters, "attenuation", attenuation, true);

    // The size and bin are checked for every kind, not only Bass. The default size of 256 is in
    // the table.
    getInt(parameters, "fft", fft);
    if (fftSlot(fft) < 0) fatalError("FFT TYPE NOT SUPPORTED: %d", fft);
    getInt(parameters, "index", index);
    // The bin must lie in [0, fft).
    if (index < 0 || index >= fft) fatalError("FFT INDEX ERROR: index=%d fft=%d>", index, fft);

    getBool(attributes, "debug", debug);
    getBool(attributes, "musicTime", musicTime);
    return true;
}

// A pulse on every beat-th beat: jumps to freq + offset where such a beat
// starts and decays to offset by its end. Worked in doubles so that neither
// a large time nor a beat below 1 can overflow or divide by zero; with no
// whole beat count (|beat| < 1) no beat qualifies.
float qAnimationFunction::pulse(float t) const {
    // b counts the beats elapsed. Example: t = 30, bpm = 120 gives b = 60; with beat = 4, 60 mod 4
    // = 0, so f = 0 and the result is freq + offset. At t = 30.25, b = 60.5 and f = 0.5, so
    // attenuation 1 gives 0.5 * freq + offset. During beat 61, f stays 1 and the result is offset
    // for a positive attenuation.
    const float b = t / 60.0f * bpm;
    const double n = std::trunc(static_cast<double>(b));
    const double k = std::trunc(static_cast<double>(beat));
    float f = 1.0f;
    if (k != 0.0 && std::fmod(n, k) == 0.0) f = static_cast<float>(b - n);
    return static_cast<float>(std::pow(static_cast<double>(1.0f - f), static_cast<double>(attenuation)) * freq +
                              offset);
}

float qAnimationFunction::spectrum() const {
    const int slot = fftSlot(fft);
    // The audio layer is asked for this size's spectrum before its buffer is read.
    music.getFFT(kFFTRequest[slot]);
    return freq * music.fftBuffers[slot][index] + offset;
}

float qAnimationFunction::update(float time) {
    // With musicTime set, the time passed in is ignored.
    const float t = musicTime ? music.time : time;
    // Phase is converted from degrees to cycles: a phase of 90 adds 0.25 cycle.
    const float x = freq * t + phase / 360.0f;
    float value = 0.0f;
    switch (kind) {
    case Sin:
        value = static_cast<float>(amp * std::sin(2.0 * kPi * x) + offset);
        break;
    case Saw:
        // Runs from -amp to +amp across each cycle: x = 0.25 gives -0.5 * amp + offset.
        value = (2.0f * fractionOf(x) - 1.0f) * amp + offset;
        break;
    case Square:
        // High for the first half of each cycle, low for the second half.
        value = fractionOf(x) < 0.5f ? offset + amp : offset - amp;
        break;
    // Starts at 0, peaks at 1 at f = 0.25, passes 0 at f = 0.5, reaches -1 at 0.75 and returns to
    // 0 at f = 1.
    case Triangle: {
        const float f = fractionOf(x);
        float y;
        if (f < 0.25f)
            y = 4.0f * f;
        else if (f < 0.75f)
            y = 1.0f - 4.0f * (f - 0.25f);
        else
            y = 4.0f * (f - 0.75f) - 1.0f;
        value = y * amp + offset;
        break;
    }
    case Time:
        value = t * speed + offset;
        break;
    case Bpm:
        value = pulse(t);
        break;
    case Bass:
        value = spectrum();
        break;
    default:
        value = 0.0f;
        break;
    }

    // Prints one line per call. A kind without a format, such as None or Sampler, prints an error
    // naming the type word.
    if (debug) {
        const char* word = nullptr;
        switch (kind) {
        case Sin: word = "sin"; break;
        case Saw: word = "saw"; break;
        case Square: word = "square"; break;
        case Triangle: word = "triangle"; break;
        default: break;
        }
        if (word)
            printTitle("%s[localtime=%f,freq=%f,phase=%f,amp=%f,offset=%f]=%f", word, double(t), double(freq),
                       double(phase), double(amp), double(offset), double(value));
        else if (kind == Time)
            printTitle("time[localtime=%f,speed=%f,offset=%f]=%f", double(t), double(speed), double(offset),
                       double(value));
        else if (kind == Bpm)
            printTitle("bpm[localtime=%f,bpm=%f,beat=%f,attenuation=%f]=%f", double(t), double(bpm), double(beat),
                       double(attenuation), double(value));
        else if (kind == Bass)
            printTitle("bass[fft=%d,index=%d,freq=%f,offset=%f]=%f", fft, index, double(freq), double(offset),
                       double(value));
        else
            printTitle("animation ERROR type not found:%s", typeName.c_str());
    }
    return value;
}

qAnimation::qAnimation() : qXmlNode("animation") {}

qAnimation::~qAnimation() = default;

// With no element, nothing is linked: function stays null and update does nothing.
void qAnimation::link() {
    if (!element) return;
    for (TiXmlElement* a = element->FirstChildElement("assign"); a; a = a->NextSiblingElement("assign")) {
        // Searches the attributes for "value". An <assign> without one is skipped.
        const TiXmlAttribute* value = a->FirstAttribute();
        while (value && std::strcmp(value->Name(), "value") != 0) value = value->Next();
        if (!value) continue;
        auto it = floatRegistry.find(value->ValueStr());
        if (it == floatRegistry.end()) fatalError("FLOAT NOT FOUND :%s", value->Value());
        targets.push_back(it->second);
    }
    // No targets means no function is built, so the animation stays inert.
    if (targets.empty()) return;
    TiXmlElement* f = element->FirstChildElement("function");
    if (!f) return;
    function = std::make_unique<qAnimationFunction>();
    // Puts the animation's path in front of the function's own path.
    function->path = path + "." + function->path;
    function->parse(f);
}

// Always returns 0. The value reaches the program only through the targets.
float qAnimation::update(float time) {
    if (!function) return 0.0f;
    const float v = function->update(time);
    for (float* target : targets) *target = v;
    return 0.0f;
}
