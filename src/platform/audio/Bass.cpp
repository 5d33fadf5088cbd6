// The output device, the channels and their positions.
//
// A channel's heard position is `anchor` plus the real time elapsed since
// `anchorTime`. On the sound device the callback hands `span` frames from the
// anchor to SDL each period, so the heard position never passes them; on the
// no-sound device nothing is handed out and time alone moves the position.
#include "platform/audio/Bass.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/audio/Mp3Source.h"
#include "platform/audio/Spectrum.h"

namespace {

using Clock = std::chrono::steady_clock;

// Each thread keeps its own code, so BASS_ErrorGetCode reports the last call made on the calling
// thread; the calls set it through succeed, failWith or directly.
thread_local int lastError = BASS_OK;

BOOL succeed() {
    lastError = BASS_OK;
    return 1;
}
template <typename T>
T failWith(int code, T result) {
    lastError = code;
    return result;
}

// One stream's playback state. anchor is a frame of the stream's own timeline, which keeps
// counting past the length while looping; span is the frames handed to the output since
// anchorTime; phase is the fraction the linear resampler carries between callbacks.
struct Channel {
    enum class State { Stopped, Playing, Paused };

    std::vector<unsigned char> owned;  // the bytes of a stream read from a file
    Mp3Source source;
    DWORD flags = 0;
    State state = State::Stopped;
    uint64_t anchor = 0;
    uint64_t span = 0;
    Clock::time_point anchorTime;
    double phase = 0.0;  // resampler phase between two source frames

    // Bytes per frame of 16-bit PCM, channels times two: stereo gives 4, so one second at 44100 Hz
    // is 176400 bytes.
    uint64_t blockAlign() const { return static_cast<uint64_t>(source.channels()) * 2; }
    bool looping() const { return (flags & BASS_SAMPLE_LOOP) != 0; }
};

// Holds the one device and every channel. lock guards all of it and is taken by both the SDL
// callback and the public calls; started is false while BASS_Pause holds the output.
class Output {
public:
    ~Output() {
        // Normally closed by the atexit shutdown already.
        if (device) SDL_CloseAudioDevice(device);
    }

    std::mutex lock;
    bool initialised = false;
    bool silent = false;
    bool started = false;
    bool shutdownRegistered = false;
    SDL_AudioDeviceID device = 0;
    DWORD freq = 44100;
    std::map<DWORD, std::unique_ptr<Channel>> channels;
    DWORD nextHandle = 0x10001;
    Spectrum spectrum;
    std::vector<float> fftInput;
    std::string deviceError;  // why the sound device last failed to open

    Channel* find(DWORD handle) {
        auto it = channels.find(handle);
        return it == channels.end() ? nullptr : it->second.get();
    }

    // While playing and started, the position moves by elapsed seconds times the stream's rate;
    // 0.5 s at 44100 Hz adds 22050 frames. On a sound device the move is capped at span, so the
    // estimate never passes what the callback has handed over. Otherwise the anchor is the
    // position.
    uint64_t heard(const Channel& c, Clock::time_point now) const {
        if (c.state != Channel::State::Playing || !started) return c.anchor;
        double elapsed = std::chrono::duration<double>(now - c.anchorTime).count();
        uint64_t advanced = elapsed > 0 ? static_cast<uint64_t>(elapsed * c.source.rate()) : 0;
        if (!silent) advanced = std::min(advanced, c.span);
        return c.anchor + advanced;
    }

    // A channel that is not looping stops once its end has been heard.
    void refresh(Channel& c, Clock::time_point now) {
        // Looping channels are never stopped here; filePosition wraps their position instead.
        if (c.state != Channel::State::Playing || c.looping()) return;
        if (heard(c, now) >= c.source.length()) {
            c.state = Channel::State::Stopped;
            // Setting the anchor to the length keeps the reported position at the end rather than
            // past it.
            c.anchor = c.source.length();
            c.span = 0;
        }
    }

    // Holds the channel at the position heard now; what was handed to the
    // output past it is played again from there.
    void settle(Channel& c, Clock::time_point now) {
        // refresh comes first, so a channel that has already ended stops at its length instead of
        // being held beyond it.
        refresh(c, now);
        c.anchor = heard(c, now);
        c.anchorTime = now;
        // Dropping span means the next callback resumes from the anchor, so the frames handed out
        // past it are played again.
        c.span = 0;
    }

    uint64_t filePosition(Channel& c, Clock::time_point now) {
        refresh(c, now);
        uint64_t h = heard(c, now);
        // Looping positions wrap into the file: frame 100500 of a 100000-frame stream reads 500.
        // Other positions are clamped to the length.
        return c.looping() ? h % c.source.length() : std::min(h, c.source.length());
    }

    void moveTo(Channel& c, uint64_t frame, Clock::time_point now) {
        settle(c, now);
        c.anchor = frame;
        c.phase = 0.0;
        // The window restarts at frame and the old phase is dropped, so the next fill decodes from
        // the new place.
        c.source.reset(frame);
    }

    // Runs on the SDL audio thread once per period. out holds interleaved stereo floats and is
    // cleared first, so a stopped or unstarted output yields silence.
    void mix(float* out, int frames) {
        std::fill(out, out + frames * 2, 0.0f);
        std::lock_guard<std::mutex> guard(lock);
        if (!started) return;
        Clock::time_point now = Clock::now();
        for (auto& entry : channels) {
            Channel& c = *entry.second;
            refresh(c, now);
            if (c.state != Channel::State::Playing) continue;
            // The frames handed out in the last period count as heard now: the anchor moves past
            // them and the clock restarts, so heard() counts only from this callback.
            uint64_t next = c.anchor + c.span;
            c.anchor = next;
            c.anchorTime = now;
            c.span = 0;
            // Frames already played leave the window; if the window does not then start at next,
            // it restarts there and decodes afresh.
            c.source.discardBefore(next);
            if (c.source.windowStart() != next) c.source.reset(next);
            // step is source frames per output frame; 48000 over 44100 is about 1.088. The fill
            // asks for the period's frames plus two spare, covering b at p + 1 and the rounding.
            double step = static_cast<double>(c.source.rate()) / freq;
            c.source.fill(next + static_cast<uint64_t>(std::ceil(frames * step + c.phase)) + 2);
            uint64_t p = next;
            double phase = c.phase;
            for (int i = 0; i < frames; ++i) {
                // A stream that is not looping stops adding at its length; the window-end test
                // stops early when the ring could not hold enough frames, leaving the rest of the
                // period silent.
                if (!c.looping() && p >= c.source.length()) break;
                if (p + 1 >= c.source.windowEnd()) break;
                const float* a = c.source.frame(p);
                const float* b = c.source.frame(p + 1);
                // Linear interpolation between frames p and p + 1 by the fractional phase; the
                // whole part of phase then advances p.
                float t = static_cast<float>(phase);
                out[i * 2] += a[0] + (b[0] - a[0]) * t;
                out[i * 2 + 1] += a[1] + (b[1] - a[1]) * t;
                phase += step;
                auto whole = static_cast<uint64_t>(phase);
                p += whole;
                phase -= static_cast<double>(whole);
            }
            // span is what this period used from next, so on a sound device heard() can advance at
            // most this far until the next callback.
            c.span = p - next;
            c.phase = phase;
        }
    }
};

// The function-local static is built on first use. shutdownAtExit is registered with atexit after
// that, so it runs before this object's destructor.
Output& output() {
    static Output instance;
    return instance;
}

void audioCallback(void*, Uint8* stream, int length) {
    // length is in bytes and a two-channel float frame is 8 bytes, so a 4096-byte buffer is 512
    // frames.
    output().mix(reinterpret_cast<float*>(stream), length / static_cast<int>(2 * sizeof(float)));
}

void shutdownAtExit() { BASS_Free(); }

// Has the variadic signature that ALSA's handler takes and ignores every argument.
void dropAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

// ALSA writes every failed probe of a missing sound card to standard error
// itself. Its library is the one SDL opens; its messages are dropped, and
// SDL's error text says what failed.
void quietAlsa() {
    // Only the first call does the work, and the library handle is never closed.
    static bool done = false;
    if (done) return;
    done = true;
    void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
    // Without ALSA or its setter nothing changes, and SDL runs as usual.
    if (!alsa) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    auto setHandler = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"));
    if (setHandler) setHandler(dropAlsaMessage);
}

}  // namespace

// The checks run before any device opens, and the state is set under the lock only after SDL
// succeeds, so a failure leaves the output uninitialised. flags, window and guid are ignored.
BOOL BASS_Init(int device, DWORD freq, DWORD, HWND, const void*) {
    Output& o = output();
    {
        std::lock_guard<std::mutex> guard(o.lock);
        if (o.initialised) return failWith(BASS_ERROR_ALREADY, 0);
    }
    // Only -1, 0 and 1 pass; 0 opens nothing and marks the output silent.
    if (device < -1 || device > 1) return failWith(BASS_ERROR_DEVICE, 0);
    if (freq == 0 || freq > 384000) return failWith(BASS_ERROR_FREQ, 0);

    SDL_AudioDeviceID id = 0;
    if (device != 0) {
        quietAlsa();
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            o.deviceError = SDL_GetError();
            return failWith(BASS_ERROR_DRIVER, 0);
        }
        SDL_AudioSpec want{};
        want.freq = static_cast<int>(freq);
        want.format = AUDIO_F32SYS;
        want.channels = 2;
        // The period is about 20 ms, freq / 50 frames, held between 64 and 8192; at 44100 Hz that
        // is 882 frames.
        want.samples = static_cast<Uint16>(std::max<DWORD>(64, std::min<DWORD>(8192, freq / 50)));
        want.callback = audioCallback;
        SDL_AudioSpec have{};
        // With no allowed changes, SDL converts to want's format, so mix can take the buffer as
        // stereo floats at freq.
        id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (id == 0) {
            o.deviceError = SDL_GetError();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return failWith(BASS_ERROR_DRIVER, 0);
        }
    }
    o.deviceError.clear();
    {
        std::lock_guard<std::mutex> guard(o.lock);
        o.initialised = true;
        o.silent = device == 0;
        o.started = true;
        o.device = id;
        o.freq = freq;
        // atexit is registered once only, even across repeated Free and Init.
        if (!o.shutdownRegistered) {
            o.shutdownRegistered = true;
            std::atexit(shutdownAtExit);
        }
    }
    // SDL opens devices paused; unpausing after the lock is released lets the callback, which
    // takes the lock, start at once.
    if (id) SDL_PauseAudioDevice(id, 0);
    return succeed();
}

BOOL BASS_Free() {
    Output& o = output();
    SDL_AudioDeviceID id = 0;
    {
        std::lock_guard<std::mutex> guard(o.lock);
        if (!o.initialised) return failWith(BASS_ERROR_INIT, 0);
        // Taking the id and clearing started under the lock makes any callback still running
        // produce silence.
        id = o.device;
        o.device = 0;
        o.started = false;
    }
    // The callback takes the lock: close the device without holding it.
    if (id) {
        SDL_CloseAudioDevice(id);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    std::lock_guard<std::mutex> guard(o.lock);
    // Channels are destroyed only after the device is closed, so no callback can be mixing them.
    o.channels.clear();
    o.initialised = false;
    return succeed();
}

BOOL BASS_Start() {
    Output& o = output();
    SDL_AudioDeviceID id = 0;
    {
        std::lock_guard<std::mutex> guard(o.lock);
        if (!o.initialised) return failWith(BASS_ERROR_INIT, 0);
        // Restarting every channel's clock keeps the paused interval out of heard(); span is
        // dropped because BASS_Pause already settled the anchors.
        if (!o.started) {
            Clock::time_point now = Clock::now();
            for (auto& entry : o.channels) {
                entry.second->anchorTime = now;
                entry.second->span = 0;
            }
            o.started = true;
        }
        id = o.device;
    }
    if (id) SDL_PauseAudioDevice(id, 0);
    return succeed();
}

BOOL BASS_Pause() {
    Output& o = output();
    SDL_AudioDeviceID id = 0;
    {
        std::lock_guard<std::mutex> guard(o.lock);
        if (!o.initialised) return failWith(BASS_ERROR_INIT, 0);
        if (!o.started) return failWith(BASS_ERROR_ALREADY, 0);
        Clock::time_point now = Clock::now();
        // Each channel is settled at its heard position before started is cleared, so heard()
        // keeps returning that anchor while paused.
        for (auto& entry : o.channels) o.settle(*entry.second, now);
        o.started = false;
        id = o.device;
    }
    if (id) SDL_PauseAudioDevice(id, 1);
    return succeed();
}

HSTREAM BASS_StreamCreateFile(BOOL mem, const void* file, QWORD offset, QWORD length, DWORD flags) {
    Output& o = output();
    {
        std::lock_guard<std::mutex> guard(o.lock);
        if (!o.initialised) return failWith<HSTREAM>(BASS_ERROR_INIT, 0);
    }
    // The file is read and decoded outside the lock; initialisation is checked again before the
    // channel goes in, in case BASS_Free ran meanwhile.
    if (!file) return failWith<HSTREAM>(BASS_ERROR_FILEOPEN, 0);
    auto channel = std::make_unique<Channel>();
    const unsigned char* bytes = static_cast<const unsigned char*>(file);
    size_t size = static_cast<size_t>(length);
    if (mem) {
        // Memory streams use the caller's bytes as given, with length as their size; offset is not
        // applied to them.
        if (length == 0) return failWith<HSTREAM>(BASS_ERROR_FILEFORM, 0);
    } else {
        std::FILE* f = std::fopen(static_cast<const char*>(file), "rb");
        if (!f) return failWith<HSTREAM>(BASS_ERROR_FILEOPEN, 0);
        std::vector<unsigned char> all;
        unsigned char chunk[65536];
        size_t got;
        while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) all.insert(all.end(), chunk, chunk + got);
        std::fclose(f);
        // An offset past the end fails. A length of 0 or beyond the file takes the rest: a
        // 1000-byte file at offset 200 keeps bytes 200 to 999.
        if (offset > all.size()) return failWith<HSTREAM>(BASS_ERROR_FILEFORM, 0);
        QWORD rest = all.size() - offset;
        if (length == 0 || length > rest) length = rest;
        channel->owned.assign(all.begin() + static_cast<std::ptrdiff_t>(offset),
                              all.begin() + static_cast<std::ptrdiff_t>(offset + length));
        bytes = channel->owned.data();
        size = channel->owned.size();
    }
    if (!channel->source.open(bytes, size)) return failWith<HSTREAM>(BASS_ERROR_FILEFORM, 0);
    // Only the loop bit of flags is kept, and it is copied to the source so decode wraps to the
    // start.
    channel->flags = flags & BASS_SAMPLE_LOOP;
    channel->source.loop = channel->looping();

    std::lock_guard<std::mutex> guard(o.lock);
    if (!o.initialised) return failWith<HSTREAM>(BASS_ERROR_INIT, 0);
    HSTREAM handle = o.nextHandle++;
    o.channels[handle] = std::move(channel);
    lastError = BASS_OK;
    return handle;
}

BOOL BASS_StreamFree(HSTREAM handle) {
    Output& o = output();
    // gone is declared before the guard, so the guard unwinds first and the Channel is destroyed
    // after the lock is released.
    std::unique_ptr<Channel> gone;
    std::lock_guard<std::mutex> guard(o.lock);
    auto it = o.channels.find(handle);
    if (it == o.channels.end()) return failWith(BASS_ERROR_HANDLE, 0);
    gone = std::move(it->second);
    o.channels.erase(it);
    return succeed();
}

BOOL BASS_ChannelPlay(DWORD handle, BOOL restart) {
    Output& o = output();
    std::lock_guard<std::mutex> guard(o.lock);
    Channel* c = o.find(handle);
    if (!c) return failWith(BASS_ERROR_HANDLE, 0);
    // A channel cannot start while BASS_Pause holds the output.
    if (!o.started) return failWith(BASS_ERROR_START, 0);
    Clock::time_point now = Clock::now();
    o.refresh(*c, now);
    // restart rewinds to frame 0 even while playing; without it a playing channel is left as it
    // is, and a paused or stopped one resumes from its anchor.
    if (restart) o.moveTo(*c, 0, now);
    else if (c->state == Channel::State::Playing) return succeed();
    c->state = Channel::State::Playing;
    c->anchorTime = now;
    c->span = 0;
    return succeed();
}

BOOL BASS_ChannelPause(DWORD handle) {
    Output& o = output();
    std::lock_guard<std::mutex> guard(o.lock);
    Channel* c = o.find(handle);
    if (!c) return failWith(BASS_ERROR_HANDLE, 0);
    Clock::time_point now = Clock::now();
    o.refresh(*c, now);
    if (c->state == Channel::State::Paused) return failWith(BASS_ERROR_ALREADY, 0);
    if (c->state != Channel::State::Playing) return failWith(BASS_ERROR_NOPLAY, 0);
    o.settle(*c, now);
    c->state = Channel::State::Paused;
    return succeed();
}

DWORD BASS_ChannelIsActive(DWORD handle) {
    Output& o = output();
    std::lock_guard<std::mutex> guard(o.lock);
    Channel* c = o.find(handle);
    if (!c) return failWith<DWORD>(BASS_ERROR_HANDLE, BASS_ACTIVE_STOPPED);
    o.refresh(*c, Clock::now());
    lastError = BASS_OK;
    switch (c->state) {
        // A playing channel on a paused output reports PAUSED_DEVICE.
        case Channel::State::Playing: return o.started ? BASS_ACTIVE_PLAYING : BASS_ACTIVE_PAUSED_DEVICE;
        case Channel::State::Paused: return BASS_ACTIVE_PAUSED;
        default: return BASS_ACTIVE_STOPPED;
    }
}

DWORD BASS_ChannelFlags(DWORD handle, DWORD flags, DWORD mask) {
    Output& o = output();
    std::lock_guard<std::mutex> guard(o.lock);
    Channel* c = o.find(handle);
    if (!c) return failWith<DWORD>(BASS_ERROR_HANDLE, static_cast<DWORD>(-1));
    // Stored flags only ever hold the loop bit, so that bit is the only one that can change.
    DWORD wanted = (c->flags & ~mask) | (flags & mask & BASS_SAMPLE_LOOP);
    if (wanted != c->flags) {
        Clock::time_point now = Clock::now();
        // A change of looping reseats the channel at its place within the file: a looping channel
        // at timeline frame 250000 of 100000 frames moves to 50000.
        uint64_t at = o.filePosition(*c, now);
        c->flags = wanted;
        c->source.loop = c->looping();
        o.moveTo(*c, at, now);
    }
    lastError = BASS_OK;
    return c->flags;
}

QWORD BASS_ChannelGetLength(DWORD handle, DWORD mode) {
    Output& o = output();
    std::lock_guard<std::mutex> guard(o.lock);
    Channel* c = o.find(handle);
    if (!c) return failWith(BASS_ERROR_HANDLE, static_cast<QWORD>(-1));
    if (mode != BASS_POS_BYTE) return failWith(BASS_ERROR_NOTAVAIL, static_cast<QWORD>(-1));
    lastError = BASS_OK;
    return c->source.length() * c->blockAlign();
}

QWORD BASS_ChannelGetPosition(DWORD handle, DWORD mode) {
    Output& o = output();
    std::lock_guard<std::mutex> guard(o.lock);
    Channel* c = o.find(handle);
    if (!c) return failWith(BASS_ERROR_HANDLE, static_cast<QWORD>(-1));
    if (mode != BASS_POS_BYTE) return failWith(BASS_ERROR_NOTAVAIL, static_cast<QWORD>(-1));
    lastError = BASS_OK;
    return o.filePosition(*c, Clock::now()) * c->blockAlign();
}

BOOL BASS_ChannelSetPosition(DWORD handle, QWORD pos, DWORD mode) {
    Output& o = output();
    std::lock_guard<std::mutex> guard(o.lock);
    Channel* c = o.find(handle);
    if (!c) return failWith(BASS_ERROR_HANDLE, 0);
    if (mode != BASS_POS_BYTE) return failWith(BASS_ERROR_NOTAVAIL, 0);
    // A byte position is rounded down to a whole frame; the length itself is allowed and places
    // the channel at the end.
    uint64_t frame = pos / c->blockAlign();
    if (frame > c->source.length()) return failWith(BASS_ERROR_POSITION, 0);
    o.moveTo(*c, frame, Clock::now());
    return succeed();
}

double BASS_ChannelBytes2Seconds(DWORD handle, QWORD pos) {
    Output& o = output();
    std::lock_guard<std::mutex> guard(o.lock);
    Channel* c = o.find(handle);
    if (!c) return failWith(BASS_ERROR_HANDLE, -1.0);
    lastError = BASS_OK;
    return static_cast<double>(pos) / (static_cast<double>(c->source.rate()) * c->blockAlign());
}

QWORD BASS_ChannelSeconds2Bytes(DWORD handle, double pos) {
    Output& o = output();
    std::lock_guard<std::mutex> guard(o.lock);
    Channel* c = o.find(handle);
    if (!c) return failWith(BASS_ERROR_HANDLE, static_cast<QWORD>(-1));
    double frames = std::floor(pos * c->source.rate());
    // Negative or unrepresentable times give no valid position.
    if (!(frames >= 0.0) || frames > 4.0e18 / c->blockAlign())
        return failWith(BASS_ERROR_ILLPARAM, static_cast<QWORD>(-1));
    lastError = BASS_OK;
    // 1.5 s of a 44100 Hz stereo stream gives 66150 frames, 264600 bytes.
    return static_cast<QWORD>(frames) * c->blockAlign();
}

DWORD BASS_ChannelGetData(DWORD handle, void* buffer, DWORD length) {
    Output& o = output();
    std::lock_guard<std::mutex> guard(o.lock);
    Channel* c = o.find(handle);
    if (!c) return failWith(BASS_ERROR_HANDLE, static_cast<DWORD>(-1));
    // Only FFT requests, with the top bit set, are served. The low bits choose size 256 << kind,
    // so BASS_DATA_FFT2048 gives kind 3 and 2048 points.
    if (!(length & 0x80000000u)) return failWith(BASS_ERROR_NOTAVAIL, static_cast<DWORD>(-1));
    DWORD kind = length & 0x7FFFFFFFu;
    if (kind > 5 || !buffer) return failWith(BASS_ERROR_ILLPARAM, static_cast<DWORD>(-1));
    const int size = 256 << kind;
    auto* out = static_cast<float*>(buffer);

    Clock::time_point now = Clock::now();
    o.refresh(*c, now);
    o.fftInput.assign(static_cast<size_t>(size), 0.0f);
    // A stopped channel gives the spectrum of silence.
    if (c->state != Channel::State::Stopped) {
        uint64_t at = o.heard(*c, now);
        Mp3Source& s = c->source;
        // The window resets only when the heard frame falls outside it. On the silent device no
        // callback drops played frames, so they are dropped here to let fill reach at + size
        // within the ring.
        if (at < s.windowStart() || at > s.windowEnd()) s.reset(at);
        if (o.silent) s.discardBefore(at);
        s.fill(at + static_cast<uint64_t>(size));
        // Frames the window could not reach stay zero; the mono mix averages left and right.
        for (int i = 0; i < size && at + i < s.windowEnd(); ++i) {
            const float* f = s.frame(at + static_cast<uint64_t>(i));
            o.fftInput[static_cast<size_t>(i)] = 0.5f * (f[0] + f[1]);
        }
    }
    o.spectrum.compute(size, o.fftInput.data(), out);
    lastError = BASS_OK;
    // The bytes of PCM the transform covered: 2048 stereo frames are 8192 bytes.
    return static_cast<DWORD>(static_cast<uint64_t>(size) * c->blockAlign());
}

int BASS_ErrorGetCode() { return lastError; }

const char* audioDeviceError() { return output().deviceError.c_str(); }
