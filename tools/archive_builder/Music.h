#pragma once
// The show's music: a synthesised track with drums, bass, chords and a lead.
#include <string>
#include <vector>

struct MusicSection {
    double start;   // seconds; the beat grid restarts here
    int root;       // MIDI note of the key
    unsigned parts;  // instruments playing (MusicPart bits)
};

enum MusicPart : unsigned {
    Kick = 1,
    Snare = 2,
    Hats = 4,
    Hats16 = 8,
    Bass = 16,
    Pad = 32,
    Lead = 64,
};

constexpr int kMusicRate = 44100;
constexpr double kMusicBpm = 125.0;
constexpr double kMusicLength = 222.0;  // seconds

const std::vector<MusicSection>& musicSections();
// Mono samples in [-1, 1] at kMusicRate for kMusicLength seconds.
std::vector<float> synthesiseMusic();
// MP3 (mono, 128 kbps) of the samples; empty with `error` filled on failure.
std::string encodeMp3(const std::vector<float>& samples, std::string& error);
