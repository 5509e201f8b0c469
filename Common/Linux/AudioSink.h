// Where sounds go: the audio device ("/dev/dsp", 16-bit signed
// little-endian samples) and its mixer ("/dev/mixer", the master volume).
// The product uses the OSS devices; tests install a sink that records what
// is played and set.
#pragma once

#include <stddef.h>
#include <stdint.h>

class AudioSink {
public:
    virtual ~AudioSink() {}
    // Opens and configures the device for 16-bit samples of the channel
    // count and rate; false (and nothing left open) when any step fails.
    virtual bool OpenDevice(int channels, int rate) = 0;
    // Writes the samples (may block until the device takes them); false
    // when the device refused them.
    virtual bool WriteSamples(const int16_t* samples, size_t count) = 0;
    virtual void CloseDevice() = 0;
    // The mixer stays open once opened, until a write closes it again.
    virtual bool OpenMixer() = 0;
    virtual void CloseMixer() = 0;
    // The master volume's levels (0..100 each); false when unreadable.
    virtual bool ReadMasterVolume(int* left, int* right) = 0;
    virtual bool WriteMasterVolume(int left, int right) = 0;
};

// The sink sounds use: the OSS devices unless a test installed another.
AudioSink* GetAudioSink();
// Installs `sink` (not owned; null: the OSS devices again) and returns the
// one before. Only for tests, while no sound plays.
AudioSink* SetAudioSink(AudioSink* sink);
