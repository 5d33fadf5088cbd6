#pragma once
// An MP3 decoded from memory with libmpg123, with a window of decoded sample
// frames ahead of the play position. Frames are counted on an unwrapped time
// line: a looping source continues past its length with its start again.
#include <cstddef>
#include <cstdint>
#include <vector>

struct mpg123_handle_struct;

class Mp3Source {
public:
    // Bytes must stay valid while the source lives.
    Mp3Source() = default;
    ~Mp3Source();
    Mp3Source(const Mp3Source&) = delete;
    Mp3Source& operator=(const Mp3Source&) = delete;

    // False when the bytes hold no decodable MPEG audio.
    bool open(const unsigned char* bytes, size_t size);

    long rate() const { return sampleRate; }
    int channels() const { return channelCount; }
    uint64_t length() const { return frames; }

    bool loop = false;

    // Forgets the window and starts it at the unwrapped frame `at`.
    void reset(uint64_t at);
    // Drops the frames before `at` (which must lie in the window).
    void discardBefore(uint64_t at);
    // Decodes until the window reaches `upTo` (at most capacity frames from its start).
    void fill(uint64_t upTo);
    uint64_t windowStart() const { return base; }
    uint64_t windowEnd() const { return filled; }
    // Stereo sample of a frame inside the window (mono is doubled); silence past the end.
    const float* frame(uint64_t at) const { return &ring[(at % kCapacity) * 2]; }

    static constexpr uint64_t kCapacity = 32768;

    // Where the reader stands in the bytes.
    struct Reader {
        const unsigned char* data = nullptr;
        size_t size = 0;
        size_t position = 0;
    };

private:
    void decode(uint64_t count);

    mpg123_handle_struct* handle = nullptr;
    Reader reader;
    long sampleRate = 0;
    int channelCount = 0;
    uint64_t frames = 0;
    uint64_t decoderNext = 0;
    uint64_t base = 0;
    uint64_t filled = 0;
    std::vector<float> ring = std::vector<float>(kCapacity * 2, 0.0f);
    std::vector<int16_t> scratch;
};
