/*
 * Synthesises the whole track as mono float samples and encodes it to MP3 with LAME. musicSections
 * fixes the arrangement. synthesiseMusic walks each section's beat grid, adding drum hits
 * (rendered once) through a Mixer and rendering pad, bass and lead notes into their own buffers
 * with addNote; it then echoes the lead, sums the buffers, fades and soft-clips. Noise starts from
 * fixed states and lead notes come from a hash, so the samples come out the same on every run.
 * encodeMp3 feeds them to LAME in chunks and patches the first frame afterwards.
 */
#include "Music.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <lame/lame.h>

namespace {

const double kTwoPi = 6.283185307179586;

// Each 12 notes double the pitch around note 69 at 440 Hz, so note 57 gives 220 Hz.
double midiToHz(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// Deterministic noise.
struct Noise {
    uint32_t state = 0x12345678u;
    float next() {
        // A linear congruential step, wrapping modulo 2^32 by unsigned overflow; every Noise
        // starts from the same state unless reseeded, so each makeSnare call gives the same hit.
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / 8388608.0f - 1.0f;
    }
};

class Mixer {
public:
    explicit Mixer(size_t n) : out(n, 0.0f) {}
    void add(size_t at, const std::vector<float>& sound, float gain) {
        for (size_t i = 0; i < sound.size() && at + i < out.size(); ++i) out[at + i] += sound[i] * gain;
    }
    std::vector<float> out;
};

std::vector<float> makeKick() {
    // 0.35 s, 15435 samples at 44100 Hz. The pitch starts at 155 Hz and sinks toward 45 Hz;
    // accumulating phase instead of computing sin(f t) keeps the sweep continuous.
    std::vector<float> s(static_cast<size_t>(0.35 * kMusicRate));
    double phase = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        double t = static_cast<double>(i) / kMusicRate;
        double f = 45 + 110 * std::exp(-t * 28);
        phase += kTwoPi * f / kMusicRate;
        double env = std::exp(-t * 9) * (t < 0.002 ? t / 0.002 : 1.0);
        s[i] = static_cast<float>(std::sin(phase) * env + 0.3 * std::exp(-t * 200) * std::sin(phase * 3));
    }
    return s;
}

std::vector<float> makeSnare() {
    std::vector<float> s(static_cast<size_t>(0.25 * kMusicRate));
    Noise noise;
    float low = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        double t = static_cast<double>(i) / kMusicRate;
        float n = noise.next();
        low += (n - low) * 0.35f;  // a little darker than white noise
        double tone = std::sin(kTwoPi * 185 * t) * std::exp(-t * 30);
        s[i] = static_cast<float>((low * 0.8 + tone * 0.5) * std::exp(-t * 18));
    }
    return s;
}

std::vector<float> makeHat(double decay) {
    std::vector<float> s(static_cast<size_t>(0.12 * kMusicRate));
    Noise noise;
    noise.state = 0x9e3779b9u;
    float previous = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        double t = static_cast<double>(i) / kMusicRate;
        float n = noise.next();
        float high = n - previous;  // first difference: bright
        previous = n;
        s[i] = static_cast<float>(high * 0.5 * std::exp(-t * decay));
    }
    return s;
}

// A note of a band-limited-enough saw or square through a one-pole low-pass.
void addNote(std::vector<float>& out, size_t at, size_t length, double hz, float gain, bool square,
             double cutoff, double attack, double release, double detune = 0.0) {
    // The second oscillator starts a quarter cycle ahead, so two undetuned squares do not
    // coincide.
    double p1 = 0, p2 = 0.25;
    float lp = 0;
    // One-pole coefficient k = 1 - exp(-2π cutoff / rate): a 1400 Hz cutoff gives about 0.18, 500
    // Hz about 0.07.
    float k = static_cast<float>(1.0 - std::exp(-kTwoPi * cutoff / kMusicRate));
    size_t tail = static_cast<size_t>(release * kMusicRate);
    for (size_t i = 0; i < length + tail && at + i < out.size(); ++i) {
        double t = static_cast<double>(i) / kMusicRate;
        double env = t < attack ? t / attack : 1.0;
        // Past length the level falls with a time constant of a quarter of the release, so by the
        // tail's end it is down to e^-4, under 2%.
        if (i >= length) env *= std::exp(-(static_cast<double>(i - length) / kMusicRate) / (release * 0.25));
        p1 += hz / kMusicRate;
        p2 += hz * (1.0 + detune) / kMusicRate;
        p1 -= std::floor(p1);
        p2 -= std::floor(p2);
        // Squares are averaged into ±1; a saw adds its second wave only when detuned, so a detuned
        // saw swings up to ±2.
        double v = square ? ((p1 < 0.5 ? 1.0 : -1.0) + (p2 < 0.5 ? 1.0 : -1.0)) * 0.5
                          : (2 * p1 - 1) + (detune != 0.0 ? (2 * p2 - 1) : 0.0);
        lp += (static_cast<float>(v) - lp) * k;
        out[at + i] += lp * static_cast<float>(env) * gain;
    }
}

// Chord roots over the key, one per bar, and the triads on them (minor key).
const int kProgression[4] = {0, 8, 3, 10};
const int kScale[7] = {0, 3, 5, 7, 10, 12, 15};

}  // namespace

const std::vector<MusicSection>& musicSections() {
    static const std::vector<MusicSection> sections = {
        {0.0, 57, Kick | Pad | Lead},
        {52.8, 60, Kick | Snare | Hats | Bass | Pad},
        {79.5, 57, Kick | Snare | Hats | Hats16 | Bass | Pad | Lead},
        {119.0, 62, Kick | Hats | Bass | Lead},
        {165.3, 59, Kick | Snare | Hats | Hats16 | Bass | Pad | Lead},
        {211.9, 57, Kick | Pad},
    };
    return sections;
}

std::vector<float> synthesiseMusic() {
    const size_t total = static_cast<size_t>(kMusicLength * kMusicRate);
    Mixer mix(total);
    std::vector<float> kick = makeKick(), snare = makeSnare(), hat = makeHat(60), openHat = makeHat(18);
    std::vector<float> pad(total, 0.0f), lead(total, 0.0f), bass(total, 0.0f);
    const double beat = 60.0 / kMusicBpm;
    const auto& sections = musicSections();
    for (size_t s = 0; s < sections.size(); ++s) {
        const MusicSection& sec = sections[s];
        double end = s + 1 < sections.size() ? sections[s + 1].start : kMusicLength;
        // The epsilon keeps exact fits whole: section 0 spans 52.8 s and 52.8 / 0.48 = 110, which
        // floating point may give a hair under. The floor drops a partial beat, so section 1's
        // 26.7 s yields 55 beats.
        int beats = static_cast<int>(std::floor((end - sec.start) / beat + 1e-9));
        for (int b = 0; b < beats; ++b) {
            double t = sec.start + b * beat;
            size_t at = static_cast<size_t>(std::llround(t * kMusicRate));
            int bar = b / 4, inBar = b % 4;
            bool lastSection = s + 1 == sections.size();
            // Drums and pad fade linearly across the last section's first 7 s: 3.5 s in the gain
            // is 0.5, after 7 s it is 0.
            float fadeOut = lastSection ? static_cast<float>(std::fmax(0.0, 1.0 - (t - sec.start) / 7.0)) : 1.0f;
            bool introHats = s == 0 && t > 26.4;
            if (sec.parts & Kick) mix.add(at, kick, 0.9f * fadeOut * (s == 0 && t < 6.9 ? 0.5f : 1.0f));
            if ((sec.parts & Snare) && (inBar == 1 || inBar == 3)) mix.add(at, snare, 0.45f);
            // Only section 3, with a kick and no snare, gets a quieter snare on each bar's third
            // beat.
            if ((sec.parts & Kick) && !(sec.parts & Snare) && s == 3 && inBar == 2) mix.add(at, snare, 0.35f);
            if ((sec.parts & Hats) || introHats) {
                size_t half = at + static_cast<size_t>(beat * 0.5 * kMusicRate);
                mix.add(half, openHat, 0.22f);
                if (sec.parts & Hats16) {
                    mix.add(at + static_cast<size_t>(beat * 0.25 * kMusicRate), hat, 0.14f);
                    mix.add(at + static_cast<size_t>(beat * 0.75 * kMusicRate), hat, 0.14f);
                }
            }
            int chordRoot = sec.root + kProgression[bar % 4];
            if ((sec.parts & Pad) && inBar == 0) {
                size_t length = static_cast<size_t>(beat * 4 * kMusicRate);
                // Minor third on progression steps 0 and 3, major otherwise: root 57 in bar 1
                // gives 65 with a major third, notes 65, 69 and 72.
                int third = (kProgression[bar % 4] == 0 || kProgression[bar % 4] == 3) ? 3 : 4;
                const int chord[3] = {0, third, 7};
                for (int n : chord)
                    addNote(pad, at, length, midiToHz(chordRoot + n), 0.07f * fadeOut, false, 1400, 0.25, 0.6,
                            0.004);
            }
            if (sec.parts & Bass) {
                for (int e = 0; e < 2; ++e) {
                    size_t start = at + static_cast<size_t>(e * beat * 0.5 * kMusicRate);
                    // Two eighths a beat, two octaves under the chord root; the second eighth of
                    // beat four jumps an octave up.
                    int note = chordRoot - 24 + (e == 1 && inBar == 3 ? 12 : 0);
                    addNote(bass, start, static_cast<size_t>(beat * 0.4 * kMusicRate), midiToHz(note), 0.32f, false,
                            500, 0.004, 0.05);
                }
            }
            if (sec.parts & Lead) {
                for (int e = 0; e < 2; ++e) {
                    // A repeating two-bar phrase, varied every 8 bars.
                    int step = (bar % 2) * 8 + inBar * 2 + e;
                    // step runs 0 to 15 over two bars; bar / 8 and the section index in the hash
                    // change the phrase every eight bars and in each section.
                    uint32_t h = static_cast<uint32_t>(step * 2654435761u) ^ static_cast<uint32_t>((bar / 8) * 40503u) ^
                                 static_cast<uint32_t>(s * 97u);
                    h ^= h >> 13;
                    h *= 0x5bd1e995u;
                    h ^= h >> 15;
                    bool sparse = s == 0;
                    // Low bits pick rests, 2 of 8 values normally and 4 of 8 in the intro; the
                    // degree below takes higher bits.
                    if ((h % 8) < (sparse ? 4u : 2u)) continue;  // rests
                    int degree = static_cast<int>((h >> 4) % 7);
                    size_t start = at + static_cast<size_t>(e * beat * 0.5 * kMusicRate);
                    addNote(lead, start, static_cast<size_t>(beat * 0.45 * kMusicRate),
                            midiToHz(sec.root + 12 + kScale[degree]), 0.10f, true, 2600, 0.005, 0.12, 0.003);
                }
            }
        }
    }
    // Lead echo: three-eighths of a beat later, quieter.
    const size_t delay = static_cast<size_t>(beat * 0.75 * kMusicRate);
    // 0.75 beat is 15876 samples. Going from the end down, lead[i - delay] is still dry when read,
    // so each note echoes once instead of feeding back.
    for (size_t i = total; i-- > delay;) lead[i] += lead[i - delay] * 0.35f;
    std::vector<float>& out = mix.out;
    for (size_t i = 0; i < total; ++i) out[i] += pad[i] + lead[i] + bass[i];
    // Fade in over the opening and out at the very end; soft clip.
    for (size_t i = 0; i < total; ++i) {
        double t = static_cast<double>(i) / kMusicRate;
        // Gain rises over the first 2 s (0.5 at t = 1 s) and falls to 0 over the last 3 s.
        double g = std::fmin(1.0, t / 2.0) * std::fmin(1.0, (kMusicLength - t) / 3.0);
        out[i] = static_cast<float>(std::tanh(out[i] * 0.9 * g));
    }
    return out;
}

std::string encodeMp3(const std::vector<float>& samples, std::string& error) {
    lame_global_flags* gf = lame_init();
    if (!gf) {
        error = "cannot start the MP3 encoder";
        return {};
    }
    lame_set_num_channels(gf, 1);
    lame_set_in_samplerate(gf, kMusicRate);
    lame_set_out_samplerate(gf, kMusicRate);
    lame_set_mode(gf, MONO);
    lame_set_brate(gf, 128);
    lame_set_quality(gf, 7);
    lame_set_write_id3tag_automatic(gf, 0);
    lame_set_bWriteVbrTag(gf, 1);
    if (lame_init_params(gf) < 0) {
        lame_close(gf);
        error = "cannot set up the MP3 encoder";
        return {};
    }
    std::string mp3;
    const int chunk = 1152 * 16;
    std::vector<short> pcm(chunk);
    std::vector<unsigned char> buffer(static_cast<size_t>(chunk * 5 / 4 + 7200));
    for (size_t at = 0; at < samples.size(); at += chunk) {
        int n = static_cast<int>(std::min<size_t>(chunk, samples.size() - at));
        // Samples in [-1, 1] map into ±32000, within the range of short; the same buffer goes in
        // as both channels below.
        for (int i = 0; i < n; ++i) pcm[i] = static_cast<short>(std::lround(samples[at + i] * 32000.0f));
        int got = lame_encode_buffer(gf, pcm.data(), pcm.data(), n, buffer.data(), static_cast<int>(buffer.size()));
        if (got < 0) {
            lame_close(gf);
            error = "MP3 encoding failed";
            return {};
        }
        mp3.append(reinterpret_cast<const char*>(buffer.data()), static_cast<size_t>(got));
    }
    int got = lame_encode_flush(gf, buffer.data(), static_cast<int>(buffer.size()));
    if (got > 0) mp3.append(reinterpret_cast<const char*>(buffer.data()), static_cast<size_t>(got));
    // The first frame is a placeholder for the length tag (gapless playback info).
    size_t tagSize = lame_get_lametag_frame(gf, buffer.data(), buffer.size());
    // The reserved first frame is overwritten only when the tag fits both the encoded stream and
    // the buffer.
    if (tagSize > 0 && tagSize <= mp3.size() && tagSize <= buffer.size())
        mp3.replace(0, tagSize, reinterpret_cast<const char*>(buffer.data()), tagSize);
    lame_close(gf);
    return mp3;
}
