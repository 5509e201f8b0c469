/*
 * Play and PlayLooping go through Start, which replaces any earlier task with a new one. The
 * task's constructor opens the file, has the library open its descriptor and takes a share of the
 * output device. PerformTask then moves one block per call until the data ends or the device
 * refuses it, and Close gives everything back. The library's function table, the count of device
 * users and the block buffers are globals shared by all tasks and held without a lock.
 * HasSoundSupport must have returned true before the table is called through.
 */
#include "Common/Linux/SoundImpUnix.h"

#include <dlfcn.h>
#include <stdlib.h>

#include "Common/Linux/AudioSink.h"
#include "Universal/FolderItemImp/FolderItemImp.h"

namespace {

// libsndfile's interface as far as it is used here (sf_count_t is 64 bits).
typedef int64_t sf_count_t;
// The library fills this struct through a pointer, so field order and widths must match its own
// declaration.
struct SF_INFO {
    sf_count_t frames;
    int samplerate;
    int channels;
    int format;
    int sections;
    int seekable;
};
const int kSFMRead = 0x10;
const int kSFCCalcSignalMax = 0x1040;
const int kSFFormatFloat = 6, kSFFormatDouble = 7;

// Signatures must agree with the library's: the cast in Resolve checks nothing.
struct SndfileAPI {
    void* (*openFd)(int fd, int mode, SF_INFO* info, int closeDescriptor);
    int (*close)(void* file);
    int (*command)(void* file, int command, void* data, int size);
    sf_count_t (*seek)(void* file, sf_count_t frames, int whence);
    sf_count_t (*readFloat)(void* file, float* items, sf_count_t count);
    sf_count_t (*readShort)(void* file, short* items, sf_count_t count);
};

SndfileAPI sSndfile;
bool sSndfileTried;
bool sSndfileAvailable;

// The shared device: one open for every playing sound.
int sDeviceUsers;

// Blocks are read into buffers every task shares.
const int kBlockItems = 4096;
// Sharing works because PerformTask fills and hands on a block within one call. Items are single
// samples, not frames: 4096 items are 2048 stereo frames.
float sFloatBlock[kBlockItems];
int16_t sShortBlock[kBlockItems];

// Only the first user's channels and rate reach OpenDevice; later users join the device as it
// stands. A failed open leaves the count at 0, so the next sound tries again.
bool AcquireDevice(int channels, int rate)
{
    if (sDeviceUsers > 0) {
        ++sDeviceUsers;
        return true;
    }
    if (!GetAudioSink()->OpenDevice(channels, rate)) return false;
    sDeviceUsers = 1;
    return true;
}

void ReleaseDevice()
{
    if (sDeviceUsers <= 0) return;
    if (--sDeviceUsers == 0) GetAudioSink()->CloseDevice();
}

template <typename T>
bool Resolve(void* library, const char* name, T* function)
{
    *function = reinterpret_cast<T>(dlsym(library, name));
    return *function != nullptr;
}

}  // namespace

bool HasSoundSupport()
{
    if (sSndfileTried) return sSndfileAvailable;
    // Set before the search, so a failed one is remembered too and not repeated for each sound.
    sSndfileTried = true;
    static const char* const kNames[] = {"libsndfile.so", "/usr/local/lib/libsndfile.so", "/usr/lib/libsndfile.so",
                                         "libsndfile.so.1"};
    void* library = nullptr;
    // The first name that loads ends the search, even if an entry point then proves absent.
    for (const char* name : kNames)
        if ((library = dlopen(name, RTLD_LAZY))) break;
    // The library stays loaded for the life of the process.
    sSndfileAvailable = library && Resolve(library, "sf_open_fd", &sSndfile.openFd) &&
                        Resolve(library, "sf_close", &sSndfile.close) &&
                        Resolve(library, "sf_command", &sSndfile.command) &&
                        Resolve(library, "sf_seek", &sSndfile.seek) &&
                        Resolve(library, "sf_read_float", &sSndfile.readFloat) &&
                        Resolve(library, "sf_read_short", &sSndfile.readShort);
    return sSndfileAvailable;
}

// ---------------------------------------------------------------------------
// The playing task

SoundBackgroundTask::SoundBackgroundTask(FolderItemImp* file, long offset, bool loop)
    : BackgroundTask(1),
      mHoldsDevice(false),
      mDeleteWhenFinished(false),
      mFile(nullptr),
      mPlaying(false),
      mLoop(loop),
      mSoundFile(nullptr),
      mFormat(0)
{
    // Each early return leaves mPlaying false; Close later frees whatever had been opened.
    if (!file || !HasSoundSupport()) return;
    mFile = fopen(file->GetAbsolutePath().CString(), "rb");
    if (!mFile) return;
    if (offset < 0 || fseek(mFile, offset, SEEK_SET) != 0) return;
    // The library expects a zero format when opening for reading. The last argument, 0, leaves the
    // descriptor to mFile.
    SF_INFO info = {};
    // libsndfile takes the data from the descriptor's position on.
    mSoundFile = sSndfile.openFd(fileno(mFile), kSFMRead, &info, 0);
    if (!mSoundFile || info.channels < 1 || info.samplerate < 1) return;
    // The low bits give the sample encoding, the higher ones the container: 0x10006 becomes 6,
    // float.
    mFormat = info.format & 0xFFFF;
    mHoldsDevice = AcquireDevice(info.channels, info.samplerate);
    mPlaying = mHoldsDevice;
}

SoundBackgroundTask::~SoundBackgroundTask()
{
    Close();
}

// Runs again from the destructor after a sound has ended, hence each resource is cleared once
// released. The library's handle goes before mFile, whose descriptor it uses.
void SoundBackgroundTask::Close()
{
    mPlaying = false;
    if (mHoldsDevice) ReleaseDevice();
    mHoldsDevice = false;
    if (mSoundFile) sSndfile.close(mSoundFile);
    mSoundFile = nullptr;
    if (mFile) fclose(mFile);
    mFile = nullptr;
}

void SoundBackgroundTask::PerformTask()
{
    if (!mPlaying) return;
    sf_count_t items;
    if (mFormat == kSFFormatFloat || mFormat == kSFFormatDouble) {
        // Floating-point samples are scaled so that the file's peak comes
        // close to full scale.
        double peak = 0.0;
        sSndfile.command(mSoundFile, kSFCCalcSignalMax, &peak, (int)sizeof peak);
        // With a peak of 0.5 the scale is 65400, so a sample of -0.25 becomes -16350. Near silence
        // keeps scale 1 instead of dividing by almost nothing.
        const double scale = peak >= 1e-10 ? 32700.0 / peak : 1.0;
        items = sSndfile.readFloat(mSoundFile, sFloatBlock, kBlockItems);
        for (sf_count_t i = 0; i < items; ++i) sShortBlock[i] = (int16_t)(sFloatBlock[i] * scale);
    } else {
        items = sSndfile.readShort(mSoundFile, sShortBlock, kBlockItems);
    }
    if (items > 0) {
        // A device that refuses the samples ends the sound.
        if (GetAudioSink()->WriteSamples(sShortBlock, (size_t)items)) return;
    } else if (mLoop && items == 0) {
        // This call writes nothing; the next one reads from the first frame.
        sSndfile.seek(mSoundFile, 0, SEEK_SET);
        return;
    }
    Close();
    // No member may be touched after this.
    if (mDeleteWhenFinished) delete this;
}

// ---------------------------------------------------------------------------
// The sound

SoundImp* SoundImp::New()
{
    return new SoundImpUnix();
}

SoundImpUnix::SoundImpUnix() : mFile(nullptr), mOffset(0), mPan(0), mVolume(100), mTask(nullptr)
{
    AudioSink* sink = GetAudioSink();
    int left = 0, right = 0;
    if (sink->OpenMixer() && sink->ReadMasterVolume(&left, &right)) mVolume = left > right ? left : right;
}

SoundImpUnix::~SoundImpUnix()
{
    // A finished task returns at the top of PerformTask and would never reach its own delete, so
    // it is deleted here.
    if (mTask && mTask->IsPlaying())
        mTask->mDeleteWhenFinished = true;
    else
        delete mTask;
    mTask = nullptr;
    // A task still playing does not need the item: it used it only in its constructor.
    delete mFile;
}

SoundImp* SoundImpUnix::Clone()
{
    SoundImpUnix* clone = new SoundImpUnix();
    // Each sound deletes its own item, so the clone needs a separate one. The task is not carried
    // over: the clone starts silent.
    clone->mFile = mFile ? mFile->Clone() : nullptr;
    clone->mOffset = mOffset;
    clone->mPan = mPan;
    clone->mVolume = mVolume;
    return clone;
}

void SoundImpUnix::Start(bool loop)
{
    if (!HasSoundSupport() || !mFile) return;
    // Deleted first so that its share of the device is returned; if it was the only user, the
    // device reopens with the new file's channels and rate.
    delete mTask;
    mTask = new SoundBackgroundTask(mFile, mOffset, loop);
}

void SoundImpUnix::Play()
{
    Start(false);
}

void SoundImpUnix::PlayLooping()
{
    Start(true);
}

bool SoundImpUnix::IsPlaying()
{
    return mTask && mTask->IsPlaying();
}

void SoundImpUnix::Stop()
{
    delete mTask;
    mTask = nullptr;
}

void SoundImpUnix::SetVolume(long volume)
{
    mVolume = (int32_t)(volume > 100 ? 100 : volume);
    AudioSink* sink = GetAudioSink();
    if (!sink->OpenMixer()) return;
    sink->WriteMasterVolume(mVolume, mVolume);
    sink->CloseMixer();
}

void SoundImpUnix::SetPan(long pan)
{
    mPan = (int32_t)(pan < -100 ? -100 : pan > 100 ? 100 : pan);
    AudioSink* sink = GetAudioSink();
    if (!sink->OpenMixer()) return;
    const int away = mPan < 0 ? -mPan : mPan;
    // Volume 80 and pan 50 give 40 on the left and 80 on the right; pan -100 silences the right.
    const int lowered = mVolume * (100 - away) / 100;
    if (mPan >= 0)
        sink->WriteMasterVolume(lowered, mVolume);
    else
        sink->WriteMasterVolume(mVolume, lowered);
    sink->CloseMixer();
}

void SoundImpUnix::SetFile(FolderItemImp* file, long offset)
{
    // A running task plays on from the stream it opened; the new item counts from the next Start.
    delete mFile;
    mFile = file;
    mOffset = (int32_t)offset;
}
