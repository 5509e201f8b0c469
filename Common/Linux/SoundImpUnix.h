// Sounds on this platform: sound files decoded by libsndfile (loaded at run
// time; without it nothing plays and nothing is reported) and streamed to
// the audio sink by a background task, one block per tick, so that playing
// never blocks the caller for the length of the sound. Volume and pan set
// the mixer's master volume.
#pragma once

#include <stdint.h>
#include <stdio.h>

#include "Common/files/SoundImp.h"
#include "Common/kernel/BackgroundTask.h"

// Loads libsndfile on first use; true when it and all its entry points
// used here were found.
bool HasSoundSupport();

// Plays a file from a byte offset on (libsndfile takes the data from
// there, so a sound inside a larger file plays in place).
class SoundBackgroundTask : public BackgroundTask {
public:
    SoundBackgroundTask(FolderItemImp* file, long offset, bool loop);
    // Stops: the device is released and the file closed.
    ~SoundBackgroundTask() override;

    void PerformTask() override;
    bool IsPlaying() const { return mPlaying; }
    void Close();

    bool mHoldsDevice;         // one of the users of the shared device
    bool mDeleteWhenFinished;  // the owning sound is gone
    FILE* mFile;
    bool mPlaying;
    bool mLoop;
    void* mSoundFile;  // libsndfile's handle
    int32_t mFormat;   // the low 16 bits of the file's format code
};

class SoundImpUnix : public SoundImp {
public:
    // The volume starts as the mixer's master volume (the louder side), or
    // 100 when the mixer cannot be read.
    SoundImpUnix();
    // A task still playing finishes the sound and then deletes itself.
    ~SoundImpUnix() override;

    SoundImp* Clone() override;
    void Play() override;
    void PlayLooping() override;
    bool IsPlaying() override;
    void Stop() override;
    // Above 100 stores 100; both sides of the master volume take it.
    void SetVolume(long volume) override;
    // Kept within -100..100; the side away from the pan is lowered in
    // proportion on the master volume.
    void SetPan(long pan) override;
    long GetVolume() override { return mVolume; }
    long GetPan() override { return mPan; }
    void SetFile(FolderItemImp* file, long offset) override;

    FolderItemImp* mFile;  // owned
    int32_t mOffset;
    int32_t mPan;
    int32_t mVolume;
    SoundBackgroundTask* mTask;

private:
    void Start(bool loop);
};
