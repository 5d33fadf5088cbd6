#pragma once
// A small audio layer offering the BASS-style calls the engine makes: one
// output device (SDL2 audio, or a silent device that consumes at real-time
// pace), MP3 streams decoded from memory with libmpg123, and spectrum data
// computed with kissfft. Positions and lengths are in bytes of the stream's
// 16-bit PCM (channels x 2 bytes per sample frame).
#include <cstdint>

#include "platform/PlatformTypes.h"

using QWORD = uint64_t;
using HSTREAM = DWORD;

// Error codes (BASS_ErrorGetCode).
enum : int {
    BASS_OK = 0,
    BASS_ERROR_MEM = 1,
    BASS_ERROR_FILEOPEN = 2,
    BASS_ERROR_DRIVER = 3,
    BASS_ERROR_HANDLE = 5,
    BASS_ERROR_FORMAT = 6,
    BASS_ERROR_POSITION = 7,
    BASS_ERROR_INIT = 8,
    BASS_ERROR_START = 9,
    BASS_ERROR_ALREADY = 14,
    BASS_ERROR_ILLTYPE = 19,
    BASS_ERROR_ILLPARAM = 20,
    BASS_ERROR_DEVICE = 23,
    BASS_ERROR_NOPLAY = 24,
    BASS_ERROR_FREQ = 25,
    BASS_ERROR_NOTAVAIL = 37,
    BASS_ERROR_FILEFORM = 41,
    BASS_ERROR_UNKNOWN = -1
};

constexpr DWORD BASS_POS_BYTE = 0;
constexpr DWORD BASS_SAMPLE_LOOP = 4;

constexpr DWORD BASS_DATA_FFT256 = 0x80000000u;
constexpr DWORD BASS_DATA_FFT512 = 0x80000001u;
constexpr DWORD BASS_DATA_FFT1024 = 0x80000002u;
constexpr DWORD BASS_DATA_FFT2048 = 0x80000003u;
constexpr DWORD BASS_DATA_FFT4096 = 0x80000004u;
constexpr DWORD BASS_DATA_FFT8192 = 0x80000005u;

// BASS_ChannelIsActive results.
constexpr DWORD BASS_ACTIVE_STOPPED = 0;
constexpr DWORD BASS_ACTIVE_PLAYING = 1;
constexpr DWORD BASS_ACTIVE_PAUSED = 3;
constexpr DWORD BASS_ACTIVE_PAUSED_DEVICE = 4;

// Device -1 (or 1) is the default output; 0 is the no-sound device, which
// plays nothing but advances positions in real time. Output starts at once.
// The layer registers its own shutdown with atexit on the first success, so
// the output thread stops before the program's static objects are destroyed.
BOOL BASS_Init(int device, DWORD freq, DWORD flags, HWND win, const void* dsguid);
// Stops the output and frees every stream.
BOOL BASS_Free();
BOOL BASS_Start();
BOOL BASS_Pause();

// From memory (mem true: file points at the bytes, which must outlive the
// stream) or from a file path (mem false; length 0 reads to the end).
HSTREAM BASS_StreamCreateFile(BOOL mem, const void* file, QWORD offset, QWORD length, DWORD flags);
BOOL BASS_StreamFree(HSTREAM handle);

BOOL BASS_ChannelPlay(DWORD handle, BOOL restart);
BOOL BASS_ChannelPause(DWORD handle);
DWORD BASS_ChannelIsActive(DWORD handle);
// Sets the bits of mask to those of flags; returns the new flags, or -1.
DWORD BASS_ChannelFlags(DWORD handle, DWORD flags, DWORD mask);
QWORD BASS_ChannelGetLength(DWORD handle, DWORD mode);
QWORD BASS_ChannelGetPosition(DWORD handle, DWORD mode);
BOOL BASS_ChannelSetPosition(DWORD handle, QWORD pos, DWORD mode);
double BASS_ChannelBytes2Seconds(DWORD handle, QWORD pos);
QWORD BASS_ChannelSeconds2Bytes(DWORD handle, double pos);
// With a BASS_DATA_FFT flag: N/2 magnitudes of an N-point FFT (Hann window,
// mono mix) of the samples being heard, then zeros up to N floats.
// Returns the bytes of sample data used, or -1.
DWORD BASS_ChannelGetData(DWORD handle, void* buffer, DWORD length);

// The error code of this thread's last call (0 after a success).
int BASS_ErrorGetCode();
// Why the last BASS_Init of a sound device could not open it ("" after a success).
const char* audioDeviceError();
