// The platform sound behind a Sound object: a file and the byte offset at
// which the sound data starts in it (a sound can play in place inside the
// executable), played, looped, stopped, with a volume and a pan.
#pragma once

#include <stdint.h>

#include "Common/kernel/RuntimeObject.h"

class FolderItemImp;

class SoundImp {
public:
    // The platform's implementation.
    static SoundImp* New();

    SoundImp() {}
    SoundImp(const SoundImp&) = delete;
    SoundImp& operator=(const SoundImp&) = delete;
    virtual ~SoundImp() {}
    // A separate sound over the same file and offset, not playing.
    virtual SoundImp* Clone() = 0;
    virtual void Play() = 0;
    virtual void PlayLooping() = 0;
    virtual bool IsPlaying() = 0;
    virtual void Stop() = 0;
    virtual void SetVolume(long) {}
    virtual void SetPan(long) {}
    virtual long GetVolume() { return 100; }
    virtual long GetPan() { return 0; }
    // The data file (taken over) and the offset of the sound data in it.
    virtual void SetFile(FolderItemImp* file, long offset) = 0;
};

// The Sound object's instance record.
struct SoundObject {
    RuntimeObject header;
    SoundImp* mImp;  // owned
};

// Gives the Sound object's platform sound its file (taken over) and
// offset; the file is deleted when there is no object or platform sound.
void SetSoundFile(RuntimeObject* sound, FolderItemImp* file, long offset);

extern "C" {
int32_t SoundPanGetter(RuntimeObject* object, int32_t parameter);
void SoundPanSetter(RuntimeObject* object, int32_t parameter, int32_t pan);
int32_t SoundVolumeGetter(RuntimeObject* object, int32_t parameter);
void SoundVolumeSetter(RuntimeObject* object, int32_t parameter, int32_t volume);
void soundPlay(RuntimeObject* object);
void soundStop(RuntimeObject* object);
void soundPlayLooping(RuntimeObject* object);
int32_t soundIsPlaying(RuntimeObject* object);
RuntimeObject* SoundClone(RuntimeObject* object);
}
