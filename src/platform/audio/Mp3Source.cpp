/*
 * Decodes an MP3 held in memory with libmpg123 into a ring of stereo float frames. open installs
 * readBytes and seekBytes as the decoder's I/O over a Reader, limits output to signed 16-bit and
 * scans the stream for its exact frame count. The window from base to filled then moves forward
 * through reset, discardBefore and fill. decode seeks the decoder only when the frame it wants is
 * not the one the decoder would produce next.
 */
#include "platform/audio/Mp3Source.h"

#include <mpg123.h>
#include <sys/types.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

ssize_t readBytes(void* handle, void* out, size_t count) {
    auto* r = static_cast<Mp3Source::Reader*>(handle);
    // Copies at most what remains after position; a return of 0 tells mpg123 the end is reached.
    size_t n = std::min(count, r->size - r->position);
    std::memcpy(out, r->data + r->position, n);
    r->position += n;
    return static_cast<ssize_t>(n);
}

off_t seekBytes(void* handle, off_t offset, int whence) {
    auto* r = static_cast<Mp3Source::Reader*>(handle);
    off_t from = 0;
    if (whence == SEEK_CUR) from = static_cast<off_t>(r->position);
    else if (whence == SEEK_END) from = static_cast<off_t>(r->size);
    else if (whence != SEEK_SET) return -1;
    off_t to = from + offset;
    // An offset landing before the start or past the end fails with -1 and leaves position as it
    // was.
    if (to < 0 || static_cast<size_t>(to) > r->size) return -1;
    r->position = static_cast<size_t>(to);
    return to;
}

}  // namespace

Mp3Source::~Mp3Source() {
    if (handle) {
        mpg123_close(handle);
        mpg123_delete(handle);
    }
}

bool Mp3Source::open(const unsigned char* bytes, size_t size) {
    if (handle || !bytes || size == 0) return false;
    reader = Reader{bytes, size, 0};
    int error = MPG123_OK;
    handle = mpg123_new(nullptr, &error);
    if (!handle) return false;
    mpg123_param(handle, MPG123_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0.0);
    // Only signed 16-bit output, mono or stereo, at each rate the library lists, is enabled, so
    // getformat can report only that encoding.
    mpg123_format_none(handle);
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i)
        mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    if (mpg123_replace_reader_handle(handle, readBytes, seekBytes, nullptr) != MPG123_OK) return false;
    if (mpg123_open_handle(handle, &reader) != MPG123_OK) return false;
    int encoding = 0;
    if (mpg123_getformat(handle, &sampleRate, &channelCount, &encoding) != MPG123_OK) return false;
    if (sampleRate <= 0 || (channelCount != 1 && channelCount != 2) || encoding != MPG123_ENC_SIGNED_16)
        return false;
    // The scan reads the whole stream so mpg123_length gives the exact frame count; the seek then
    // returns to frame 0 for decoding.
    if (mpg123_scan(handle) != MPG123_OK) return false;
    off_t total = mpg123_length(handle);
    if (total <= 0) return false;
    frames = static_cast<uint64_t>(total);
    if (mpg123_seek(handle, 0, SEEK_SET) < 0) return false;
    decoderNext = 0;
    return true;
}

void Mp3Source::reset(uint64_t at) {
    // Empties the window and places it at at; the next fill decodes from there.
    base = filled = at;
}

void Mp3Source::discardBefore(uint64_t at) {
    // Frames before at leave the window, but base never passes what has been decoded.
    if (at > base) base = std::min(at, filled);
}

void Mp3Source::fill(uint64_t upTo) {
    // The window holds at most kCapacity frames from base, so a request beyond that is cut short.
    upTo = std::min(upTo, base + kCapacity);
    if (upTo > filled) decode(upTo - filled);
}

// Appends count frames to the window: decoded samples, the start again when
// looping, silence past the end otherwise.
void Mp3Source::decode(uint64_t count) {
    while (count > 0) {
        // Looping maps the timeline onto the file: filled 100500 of 100000 frames decodes frame
        // 500.
        uint64_t at = loop ? filled % frames : filled;
        float* out = &ring[(filled % kCapacity) * 2];
        // A run stops at the ring's wrap point and, when decoding, at the file's end, so each run
        // is one contiguous copy.
        uint64_t run = std::min(count, kCapacity - filled % kCapacity);
        if (at >= frames) {
            std::fill(out, out + run * 2, 0.0f);
        } else {
            run = std::min(run, frames - at);
            if (decoderNext != at) {
                off_t got = mpg123_seek(handle, static_cast<off_t>(at), SEEK_SET);
                // A failed seek sets decoderNext to frames, which cannot equal at here, so the run
                // stays silent.
                decoderNext = got < 0 ? frames : static_cast<uint64_t>(got);
            }
            size_t samples = static_cast<size_t>(run) * static_cast<size_t>(channelCount);
            scratch.assign(samples, 0);
            size_t done = 0;
            if (decoderNext == at) {
                size_t bytes = 0;
                int result = MPG123_OK;
                while (done < samples * sizeof(int16_t) && result == MPG123_OK) {
                    result = mpg123_read(handle, reinterpret_cast<unsigned char*>(scratch.data()) + done,
                                         samples * sizeof(int16_t) - done, &bytes);
                    done += bytes;
                    if (result == MPG123_NEW_FORMAT) result = MPG123_OK;
                }
            }
            // Whatever the decoder could not give stays silent.
            decoderNext = at + run;
            // After a short read, decoderNext is frames, so the decoder is seeked before its next
            // use.
            if (done < samples * sizeof(int16_t)) decoderNext = frames;
            for (uint64_t i = 0; i < run; ++i) {
                const int16_t* s = &scratch[static_cast<size_t>(i) * channelCount];
                out[i * 2] = s[0] / 32768.0f;
                // s[channelCount - 1] is the right sample for stereo and the same sample for mono,
                // so mono plays on both sides.
                out[i * 2 + 1] = s[channelCount - 1] / 32768.0f;
            }
        }
        filled += run;
        count -= run;
    }
}
