// The OSS audio devices as the sounds' sink.
#include <errno.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/soundcard.h>
#include <unistd.h>

#include "Common/Linux/AudioSink.h"

namespace {

class OSSAudioSink : public AudioSink {
public:
    // Any step that fails closes the device again and leaves mDevice at -1, so a later CloseDevice
    // does nothing.
    bool OpenDevice(int channels, int rate) override
    {
        mDevice = open("/dev/dsp", O_WRONLY);
        if (mDevice < 0) return false;
        int stereo = 0;
        int format = AFMT_S16_LE;
        // The sample format goes before the channels and the rate, the order OSS expects; the
        // driver may write the values it chose back into the variables.
        if (ioctl(mDevice, SNDCTL_DSP_STEREO, &stereo) < 0 || ioctl(mDevice, SNDCTL_DSP_RESET, nullptr) < 0 ||
            ioctl(mDevice, SNDCTL_DSP_SETFMT, &format) < 0 || ioctl(mDevice, SNDCTL_DSP_CHANNELS, &channels) < 0 ||
            ioctl(mDevice, SNDCTL_DSP_SPEED, &rate) < 0 || ioctl(mDevice, SNDCTL_DSP_SYNC, nullptr) < 0) {
            close(mDevice);
            mDevice = -1;
            return false;
        }
        return true;
    }

    bool WriteSamples(const int16_t* samples, size_t count) override
    {
        const char* bytes = reinterpret_cast<const char*>(samples);
        // The count is of 16-bit samples, not bytes: 512 samples make 1024 bytes.
        size_t left = count * 2;
        while (left > 0) {
            const ssize_t written = write(mDevice, bytes, left);
            // A signal that came before anything was written is no failure: the same bytes are
            // tried again.
            if (written < 0 && errno == EINTR) continue;
            // Zero counts as failure too, or the loop could spin without progress.
            if (written <= 0) return false;
            bytes += written;
            left -= (size_t)written;
        }
        return true;
    }

    void CloseDevice() override
    {
        if (mDevice >= 0) close(mDevice);
        mDevice = -1;
    }

    bool OpenMixer() override
    {
        // A mixer already open keeps its descriptor, so repeated calls leak none.
        if (mMixer < 0) mMixer = open("/dev/mixer", O_RDWR);
        return mMixer >= 0;
    }

    void CloseMixer() override
    {
        if (mMixer >= 0) close(mMixer);
        mMixer = -1;
    }

    bool ReadMasterVolume(int* left, int* right) override
    {
        // Both levels come in one number, left in the low byte: 0x4B32 gives left 50 and right 75.
        int levels = 0;
        if (mMixer < 0 || ioctl(mMixer, SOUND_MIXER_READ_VOLUME, &levels) < 0) return false;
        *left = levels & 0xFF;
        *right = (levels >> 8) & 0xFF;
        return true;
    }

    bool WriteMasterVolume(int left, int right) override
    {
        int levels = (left & 0xFF) | (right & 0xFF) << 8;
        return mMixer >= 0 && ioctl(mMixer, SOUND_MIXER_WRITE_VOLUME, &levels) >= 0;
    }

private:
    int mDevice = -1;
    int mMixer = -1;
};

OSSAudioSink sOSS;
// Null stands for sOSS.
AudioSink* sSink;

}  // namespace

AudioSink* GetAudioSink()
{
    return sSink ? sSink : &sOSS;
}

// Never returns null; giving the result back later restores the earlier sink. The sink is not
// owned here, so it must outlive its use.
AudioSink* SetAudioSink(AudioSink* sink)
{
    AudioSink* before = sSink ? sSink : &sOSS;
    sSink = sink;
    return before;
}
