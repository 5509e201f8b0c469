// Sounds played into a recording audio sink: the samples written equal the
// file's decoded samples (float files scaled to their peak), a sound inside
// a larger file plays from its offset and loops there, two sounds share one
// open device, a released sound plays to its end, and volume and pan reach
// the mixer's master volume. libsndfile must be installed.
#include "Common/Linux/SoundImpUnix.h"

#include <gtest/gtest.h>
#include <glib.h>
#include <string.h>

#include <string>
#include <vector>

#include "Common/Linux/AudioSink.h"
#include "Common/Linux/FolderItemImpUnix.h"
#include "Common/files/FileClasses.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "support/HeldObject.h"
#include "support/ProgramRun.h"

namespace {

// Plays no audio: it keeps what the player sends, so a test can compare samples, device settings
// and mixer levels exactly. Opening and writing succeed at once, so playback never waits on
// hardware.
class RecordingSink : public AudioSink {
public:
    bool OpenDevice(int channels, int rate) override
    {
        opens.push_back({channels, rate});
        deviceOpen = true;
        return true;
    }
    bool WriteSamples(const int16_t* samples, size_t count) override
    {
        // Samples sent to a closed device fail the test here but are still recorded below, so the
        // later comparison shows them too.
        EXPECT_TRUE(deviceOpen);
        written.insert(written.end(), samples, samples + count);
        return true;
    }
    void CloseDevice() override
    {
        deviceOpen = false;
        ++closes;
    }
    bool OpenMixer() override { return mixerOpen = true; }
    void CloseMixer() override { mixerOpen = false; }
    // The two sides differ so that a test can tell which one the volume is taken from. Both are
    // filled in even while the mixer is closed; the result then tells the caller not to use them.
    bool ReadMasterVolume(int* left, int* right) override
    {
        *left = 70;
        *right = 60;
        return mixerOpen;
    }
    bool WriteMasterVolume(int left, int right) override
    {
        // A write to a closed mixer is logged as well, and only the result reports the failure.
        mixerLog.push_back({left, right});
        return mixerOpen;
    }

    // Pairs are (channels, rate) in opens and (left, right) in mixerLog. None of these records
    // clears itself, so a test that plays several sounds must clear what it compares afresh.
    std::vector<std::pair<int, int>> opens, mixerLog;
    std::vector<int16_t> written;
    bool deviceOpen = false, mixerOpen = false;
    int closes = 0;
};

// Declare this first in a test: locals are destroyed in reverse order, so the previous sink comes
// back only after the later ones are gone. The destructor's body runs before the sink member is
// destroyed, so the installed pointer does not dangle.
struct SinkInstalled {
    RecordingSink sink;
    AudioSink* before;
    SinkInstalled() : before(SetAudioSink(&sink)) {}
    ~SinkInstalled() { SetAudioSink(before); }
};

// Low byte first, as WAVE files need whatever the host's byte order: 0x1234 becomes 34 12.
void Put16(std::string& out, uint16_t v)
{
    out += (char)(v & 0xFF);
    out += (char)(v >> 8);
}

// Low half first, so 0x12345678 becomes 78 56 34 12.
void Put32(std::string& out, uint32_t v)
{
    Put16(out, (uint16_t)(v & 0xFFFF));
    Put16(out, (uint16_t)(v >> 16));
}

// A WAVE file: format 1 (16-bit PCM) or 3 (32-bit float).
std::string Wave(int format, int channels, int rate, const std::string& data)
{
    const int bits = format == 1 ? 16 : 32;
    std::string out = "RIFF";
    // The RIFF size counts what follows this field: 4 bytes of type, 24 of format chunk and 8 of
    // data chunk header make 36, then the samples. Two 16-bit samples give 40.
    Put32(out, (uint32_t)(36 + data.size()));
    out += "WAVEfmt ";
    Put32(out, 16);
    Put16(out, (uint16_t)format);
    Put16(out, (uint16_t)channels);
    Put32(out, (uint32_t)rate);
    // Bytes per second, then bytes per frame: 16-bit stereo at 22050 gives 88200 and 4.
    Put32(out, (uint32_t)(rate * channels * bits / 8));
    Put16(out, (uint16_t)(channels * bits / 8));
    Put16(out, (uint16_t)bits);
    out += "data";
    Put32(out, (uint32_t)data.size());
    return out + data;
}

std::string PCM(const std::vector<int16_t>& samples)
{
    std::string out;
    // The cast keeps the bit pattern of negative samples, so -2 is stored as FE FF.
    for (int16_t s : samples) Put16(out, (uint16_t)s);
    return out;
}

std::string Floats(const std::vector<float>& samples)
{
    std::string out;
    for (float f : samples) {
        uint32_t bits;
        // Copies the float's bits instead of converting its value: 0.5f goes out as 0x3F000000,
        // not as 0.
        memcpy(&bits, &f, 4);
        Put32(out, bits);
    }
    return out;
}

// A ramp long enough for two blocks.
std::vector<int16_t> Ramp(int count)
{
    std::vector<int16_t> samples;
    // Neighbours differ by 7, so a lost or repeated block shows up. The value runs from -20000 and
    // wraps in the cast after i = 7538: the next would be 32773 and becomes -32763. The
    // 9000-sample ramp does this; the comparison still holds because the file is written from the
    // same vector.
    for (int i = 0; i < count; ++i) samples.push_back((int16_t)(i * 7 - 20000));
    return samples;
}

// The offset is the byte at which the sound's own header starts, 0 for a plain sound file. The
// caller deletes the sound.
SoundImpUnix* SoundOver(const std::string& path, long offset)
{
    SoundImpUnix* sound = new SoundImpUnix();
    sound->SetFile(new FolderItemImpUnix(string(path.c_str()), FolderItemImpUnix::kPathAsGiven), offset);
    return sound;
}

// Runs the sound's task until it stops; false when it still plays after
// `steps` blocks.
bool PlayOut(SoundImpUnix* sound, int steps = 100)
{
    // Steps the task by hand, without a main loop. IsPlaying is asked before each use of mTask,
    // and the step limit turns a sound that never ends into a failure instead of a hang.
    for (int i = 0; i < steps && sound->IsPlaying(); ++i) sound->mTask->PerformTask();
    return !sound->IsPlaying();
}

TEST(SoundImpUnixTest, WrittenSamplesAreTheDecodedOnes)
{
    ASSERT_TRUE(HasSoundSupport()) << "libsndfile is not installed";
    SinkInstalled installed;
    RecordingSink& sink = installed.sink;
    ScratchFolder folder;
    const std::vector<int16_t> ramp = Ramp(5000);
    ASSERT_TRUE(WriteTestFile(folder / "ramp.wav", Wave(1, 2, 22050, PCM(ramp))));

    SoundImpUnix* sound = SoundOver(folder / "ramp.wav", 0);
    EXPECT_EQ(sound->GetVolume(), 70) << "the louder side of the master volume";
    sound->Play();
    ASSERT_TRUE(sound->IsPlaying());
    // Play has opened the device already, before any step of the task. The check must be an ASSERT
    // because the next line indexes the vector.
    ASSERT_EQ(sink.opens.size(), 1u);
    EXPECT_EQ(sink.opens[0], std::make_pair(2, 22050));
    EXPECT_TRUE(PlayOut(sound));
    EXPECT_EQ(sink.written, ramp);
    EXPECT_EQ(sink.closes, 1);
    delete sound;

    // Float samples are scaled so that the peak (0.5) reaches 32700.
    sink.written.clear();
    ASSERT_TRUE(WriteTestFile(folder / "float.wav", Wave(3, 1, 8000, Floats({0.5f, -0.25f, 0.1f, 0.0f}))));
    sound = SoundOver(folder / "float.wav", 0);
    sound->Play();
    EXPECT_TRUE(PlayOut(sound));
    // The factor is 32700 / 0.5 = 65400, so -0.25 becomes -16350 and 0.1 becomes 6540.
    EXPECT_EQ(sink.written, (std::vector<int16_t>{32700, -16350, 6540, 0}));
    delete sound;
    // A silent float file is scaled by 1.
    sink.written.clear();
    ASSERT_TRUE(WriteTestFile(folder / "silent.wav", Wave(3, 1, 8000, Floats({0.0f, 0.0f}))));
    sound = SoundOver(folder / "silent.wav", 0);
    sound->Play();
    EXPECT_TRUE(PlayOut(sound));
    EXPECT_EQ(sink.written, (std::vector<int16_t>{0, 0}));
    delete sound;

    // Not a sound, no file, a missing file: silence, nothing raised.
    ASSERT_TRUE(WriteTestFile(folder / "junk.wav", "RIFF and then nothing a sound file holds"));
    for (const char* name : {"junk.wav", "missing.wav"}) {
        sound = SoundOver(folder / name, 0);
        sound->Play();
        EXPECT_FALSE(sound->IsPlaying()) << name;
        delete sound;
    }
    // This sound never gets a file at all.
    sound = new SoundImpUnix();
    sound->Play();
    EXPECT_FALSE(sound->IsPlaying());
    delete sound;
    // The three are the ramp, the float file and the silent one; opens is not cleared between them
    // as written is.
    EXPECT_EQ(sink.opens.size(), 3u) << "no device for a sound that cannot play";
    EXPECT_FALSE(sink.deviceOpen);
}

TEST(SoundImpUnixTest, EmbeddedSoundLoopsAtItsOwnStart)
{
    ASSERT_TRUE(HasSoundSupport());
    SinkInstalled installed;
    RecordingSink& sink = installed.sink;
    ScratchFolder folder;
    const std::vector<int16_t> samples = {1, 2, 3, 4, 5};
    const std::string prefix(1000, 'x');
    // Bytes on both sides of the sound catch a loop that returns to the start of the file instead
    // of byte 1000, or a read that runs on past the data chunk.
    ASSERT_TRUE(WriteTestFile(folder / "host", prefix + Wave(1, 1, 11025, PCM(samples)) + "trailing bytes"));

    SoundImpUnix* sound = SoundOver(folder / "host", (long)prefix.size());
    sound->PlayLooping();
    ASSERT_TRUE(sound->IsPlaying());
    // The number of steps is tied to the result below: six must yield exactly three passes of five
    // samples.
    for (int i = 0; i < 6; ++i) sound->mTask->PerformTask();
    EXPECT_TRUE(sound->IsPlaying()) << "a looping sound goes on";
    EXPECT_EQ(sink.written, (std::vector<int16_t>{1, 2, 3, 4, 5, 1, 2, 3, 4, 5, 1, 2, 3, 4, 5}));
    // A looping sound does not end by itself, so PlayOut would return false here; Stop is what
    // ends it and closes the device.
    sound->Stop();
    EXPECT_FALSE(sound->IsPlaying());
    EXPECT_FALSE(sink.deviceOpen);

    // A clone plays the same bytes on its own.
    sink.written.clear();
    // The original is deleted before the clone plays, so the clone must not lean on it. It is
    // started with Play, so the samples come once although the original looped.
    SoundImp* clone = sound->Clone();
    delete sound;
    clone->Play();
    EXPECT_TRUE(PlayOut(static_cast<SoundImpUnix*>(clone)));
    EXPECT_EQ(sink.written, samples);
    delete clone;
}

TEST(SoundImpUnixTest, TwoSoundsShareOneDevice)
{
    ASSERT_TRUE(HasSoundSupport());
    SinkInstalled installed;
    RecordingSink& sink = installed.sink;
    ScratchFolder folder;
    ASSERT_TRUE(WriteTestFile(folder / "a.wav", Wave(1, 1, 8000, PCM({10, 11}))));
    // Channels and rate differ from the first file's, so a second configuration of the device
    // could not go unnoticed.
    ASSERT_TRUE(WriteTestFile(folder / "b.wav", Wave(1, 2, 44100, PCM({20, 21, 22, 23}))));
    SoundImpUnix* a = SoundOver(folder / "a.wav", 0);
    SoundImpUnix* b = SoundOver(folder / "b.wav", 0);
    a->Play();
    b->Play();
    ASSERT_EQ(sink.opens.size(), 1u) << "configured for the first sound only";
    EXPECT_EQ(sink.opens[0], std::make_pair(1, 8000));
    // The first sound is played out before the second one's task is stepped, which fixes the order
    // of the samples checked below. The device closes with the last sound, not the first.
    EXPECT_TRUE(PlayOut(a));
    EXPECT_TRUE(sink.deviceOpen) << "the second sound still plays";
    EXPECT_TRUE(PlayOut(b));
    EXPECT_FALSE(sink.deviceOpen);
    EXPECT_EQ(sink.closes, 1);
    EXPECT_EQ(sink.written, (std::vector<int16_t>{10, 11, 20, 21, 22, 23}));
    delete a;
    delete b;
}

TEST(SoundImpUnixTest, ReleasedSoundPlaysToItsEnd)
{
    ASSERT_TRUE(HasSoundSupport());
    SinkInstalled installed;
    RecordingSink& sink = installed.sink;
    ScratchFolder folder;
    const std::vector<int16_t> ramp = Ramp(9000);
    ASSERT_TRUE(WriteTestFile(folder / "long.wav", Wave(1, 1, 8000, PCM(ramp))));
    // Through the Sound class, as compiled code plays a file.
    FolderItemImpUnix file(string((folder / "long.wav").c_str()), FolderItemImpUnix::kPathAsGiven);
    RuntimeObject* sound = file.OpenAsSound();
    ASSERT_NE(sound, nullptr);
    soundPlay(sound);
    EXPECT_EQ(soundIsPlaying(sound), 1);
    // Gives up the test's reference while the sound is still playing.
    RuntimeUnlockObject(sound);
    // The task goes on from the main loop's timeout and deletes itself.
    const gint64 deadline = g_get_monotonic_time() + 60 * G_USEC_PER_SEC;
    while (sink.closes == 0 && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, TRUE);
    // Zero closes here means the 60 second deadline passed before playback ended.
    EXPECT_EQ(sink.closes, 1);
    EXPECT_EQ(sink.written, ramp);

    ASSERT_TRUE(WriteTestFile(folder / "text.wav", "plain text, not a sound"));
    FolderItemImpUnix text(string((folder / "text.wav").c_str()), FolderItemImpUnix::kPathAsGiven);
    // Text is refused when the object is made, whereas a SoundImpUnix can be built over such a
    // file and merely stays silent.
    EXPECT_EQ(text.OpenAsSound(), nullptr);
}

// A Sound object is made only of a file that holds the header its player
// reads: a RIFF file of type WAVE or a FORM file of type AIFF or AIFC, with
// its whole format chunk, wherever among the chunks that comes.
TEST(SoundImpUnixTest, OpenAsSoundNeedsAWholeHeader)
{
    // The cases cut this by offset: the RIFF header is bytes 0 to 11, the format chunk's name 12
    // to 15, its size 16 to 19 and its body 20 to 35. Keeping 12 + 8 + 15 = 35 bytes thus loses
    // the last byte of the body.
    const std::string wave = Wave(1, 1, 8000, PCM({1, 2}));
    std::string list = "LIST";
    // The size leaves out the pad byte, so the format chunk that follows starts at 12 + 8 + 5 + 1
    // = 26; a reader that skips only 5 lands one byte early.
    Put32(list, 5);
    list += "names";
    list += '\0';  // the pad byte of an odd chunk
    std::string comm = "COMM";
    // The length is given because the bytes contain zeros, at the first of which a plain string
    // literal would end.
    comm += std::string("\0\0\0\x12\0\1\0\0\0\2\0\x10\x40\x0B\xFA\0\0\0\0\0\0\0", 22);
    const std::string aiff = "FORM" + std::string("\0\0\0\x1E", 4) + "AIFF" + comm;
    const struct {
        const char* what;
        std::string bytes;
        bool sound;
    } cases[] = {
        {"a whole WAVE file", wave, true},
        {"a chunk before the format", wave.substr(0, 12) + list + wave.substr(12), true},
        {"a whole AIFF header", aiff, true},
        {"an AIFF-C header", aiff.substr(0, 8) + "AIFC" + comm, true},
        {"RIFF alone", "RIFF", false},
        {"no chunk after the header", wave.substr(0, 12), false},
        {"the format chunk cut short", wave.substr(0, 12 + 8 + 15), false},
        {"a format chunk too small", wave.substr(0, 16) + std::string("\x0E\0\0\0", 4) + wave.substr(20), false},
        {"another type of RIFF file", "RIFF" + wave.substr(4, 4) + "AVI " + wave.substr(12), false},
        {"a chunk longer than the file", wave.substr(0, 12) + "LIST" + std::string("\xF0\xFF\xFF\x7F", 4) +
                                             wave.substr(12), false},
        {"FORM alone", "FORM", false},
        {"the COMM chunk cut short", aiff.substr(0, aiff.size() - 1), false},
    };
    ScratchFolder folder;
    for (const auto& c : cases) {
        // Each case overwrites the same file, so it must be opened before the next one is written.
        ASSERT_TRUE(WriteTestFile(folder / "sound", c.bytes)) << c.what;
        FolderItemImpUnix file(string((folder / "sound").c_str()), FolderItemImpUnix::kPathAsGiven);
        RuntimeObject* sound = file.OpenAsSound();
        // EXPECT lets the remaining cases run after a mismatch, and the case's text tells which
        // one failed.
        EXPECT_EQ(sound != nullptr, c.sound) << c.what;
        if (sound) RuntimeUnlockObject(sound);
    }
}

TEST(SoundImpUnixTest, VolumeAndPanSetTheMasterVolume)
{
    SinkInstalled installed;
    RecordingSink& sink = installed.sink;
    HeldObject sound(CreateInstance(SoundClass()));
    ASSERT_NE(sound.object, nullptr);
    EXPECT_EQ(SoundVolumeGetter(sound, 0), 70);
    SoundVolumeSetter(sound, 0, 80);
    SoundPanSetter(sound, 0, 50);
    SoundPanSetter(sound, 0, -250);
    SoundVolumeSetter(sound, 0, 400);
    SoundVolumeSetter(sound, 0, -3);
    // Pan 50 halves the left side, 80 to 40, and -250 is held at -100, which silences the right.
    // Setting the volume writes both sides alike even with that pan in force, and 400 and -3 are
    // held to 100 and 0.
    EXPECT_EQ(sink.mixerLog,
              (std::vector<std::pair<int, int>>{{80, 80}, {40, 80}, {80, 0}, {100, 100}, {0, 0}}));
    EXPECT_EQ(SoundPanGetter(sound, 0), -100);
    // The sink would still answer 70, so this 0 is the volume last set and not a fresh reading of
    // the mixer.
    EXPECT_EQ(SoundVolumeGetter(sound, 0), 0);
    EXPECT_FALSE(sink.mixerOpen) << "closed after each write";
    EXPECT_EQ(soundIsPlaying(sound), 0);
}

}  // namespace
