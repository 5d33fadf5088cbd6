// The music from memory: a stream made from the bytes, its length, a seek
// and the spectrum where it lands, as the music clock uses them.
#include "FuzzSupport.h"
#include "platform/audio/Bass.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::initialise();
    BASS_Init(0, 44100, 0, nullptr, nullptr);  // the no-sound device
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Bytes in(data, size);
    const uint32_t seek = in.u32();
    const bool loop = in.byte() & 1;
    HSTREAM stream = BASS_StreamCreateFile(1, in.rest(), 0, in.restSize(), 0);
    if (!stream) return 0;
    QWORD length = BASS_ChannelGetLength(stream, BASS_POS_BYTE);
    BASS_ChannelBytes2Seconds(stream, length);
    if (loop) BASS_ChannelFlags(stream, BASS_SAMPLE_LOOP, BASS_SAMPLE_LOOP);
    BASS_ChannelSetPosition(stream, length ? seek % (length + 1) : seek, BASS_POS_BYTE);
    BASS_ChannelGetPosition(stream, BASS_POS_BYTE);
    static float spectrum[8192];  // an 8192-point transform fills all of it
    BASS_ChannelGetData(stream, spectrum, BASS_DATA_FFT8192);
    BASS_ChannelPlay(stream, 0);
    BASS_ChannelGetData(stream, spectrum, BASS_DATA_FFT256);
    BASS_StreamFree(stream);
    return 0;
}
