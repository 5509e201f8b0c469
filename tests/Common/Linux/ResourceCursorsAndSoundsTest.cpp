// Cursors and sounds made from the resources of the application image, as
// compiled code asks for them by id: a 'CURS' resource becomes a GDK
// cursor with its image, mask and hot spot; a 'WAVE' resource is written
// to a temporary file, deleted at exit, that the Sound plays. Resources cut
// short or missing give nil. The resource table only grows, so every case
// runs in a child process of its own.
#include "Common/Linux/ResourceManagerElf.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <unistd.h>

#include <string>

#include "Common/Linux/SoundImpUnix.h"
#include "Common/files/FileClasses.h"
#include "Common/files/ResourceManager.h"
#include "Common/files/SoundImp.h"
#include "Common/files/TempFileShutDownTask.h"
#include "Common/framework/MouseCursor.h"
#include "Common/kernel/ShutdownTask.h"
#include "Universal/FolderItemImp/FolderItemImp.h"
#include "support/GtkChecks.h"
#include "support/HeldObject.h"
#include "support/ProgramRun.h"

namespace {

const uint32_t kCursor = 0x43555253, kWave = 0x57415645;

void CursorsFromResources()
{
    static unsigned char cursor[68] = {};
    cursor[0] = 0x80;   // the top-left pixel of the image
    cursor[32] = 0xC0;  // and of the mask, with its right neighbour
    cursor[65] = 2;     // hot spot: vertical 2
    cursor[67] = 5;     // horizontal 5
    gResourceManager.Add(kCursor, 128, cursor, sizeof cursor, 0);
    gResourceManager.Add(kCursor, 129, cursor, 67, 0);

    HeldObject made(RuntimeGetCursorFromResourceManager(128));
    ASSERT_NE(made.object, nullptr);
    MouseCursor* record = CursorOfObject(made);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->mResourceId, 128);
    ASSERT_NE(record->mGdkCursor, nullptr);
    EXPECT_EQ(gdk_cursor_get_cursor_type(record->mGdkCursor), GDK_CURSOR_IS_PIXMAP);
    EXPECT_EQ(RuntimeGetCursorFromResourceManager(129), nullptr) << "cut short";
    EXPECT_EQ(RuntimeGetCursorFromResourceManager(130), nullptr) << "missing";
}

void SoundsFromResources()
{
    static const char wave[] = "RIFF, as far as this test goes";
    gResourceManager.Add(kWave, 7, wave, sizeof wave, 4000);
    const long registeredBefore = (long)TempFileShutDownTask::Shared()->items.count;

    HeldObject first(RuntimeGetSoundFromResourceManager(7));
    HeldObject second(RuntimeGetSoundFromResourceManager(7 + 0x10000));  // the id is 16 bits
    ASSERT_NE(first.object, nullptr);
    ASSERT_NE(second.object, nullptr);
    std::string paths[2];
    int i = 0;
    for (RuntimeObject* sound : {first.object, second.object}) {
        ASSERT_STREQ(string(sound->objectClass->name).CString(), "Sound");
        SoundImp* imp = reinterpret_cast<SoundObject*>(sound)->mImp;
        ASSERT_NE(imp, nullptr);
        EXPECT_FALSE(imp->IsPlaying());
        // The platform sound's file is the temporary copy.
        FolderItemImp* file = static_cast<SoundImpUnix*>(imp)->mFile;
        ASSERT_NE(file, nullptr);
        paths[i] = file->GetAbsolutePath().CString();
        EXPECT_EQ(ReadTestFile(paths[i]), std::string(wave, sizeof wave));
        ++i;
    }
    EXPECT_NE(paths[0], paths[1]) << "two requests, two files";
    TempFileShutDownTask* task = TempFileShutDownTask::Shared();
    ASSERT_EQ((long)task->items.count, registeredBefore + 2);
    for (int k = 0; k < 2; ++k)
        EXPECT_EQ(std::string(task->items[registeredBefore + k]->GetAbsolutePath().CString()), paths[k]);
    EXPECT_EQ(RuntimeGetSoundFromResourceManager(8), nullptr) << "missing";
    // The files go with the shutdown run.
    runShutdownAll();
    for (const std::string& path : paths) EXPECT_EQ(access(path.c_str(), F_OK), -1) << path;
}

TEST(ResourceCursorsAndSoundsTest, CursorBytesBecomeGDKBitmaps)
{
    unsigned char cursor[68] = {};
    cursor[0] = 0x80;   // the top-left pixel of the image
    cursor[1] = 0x01;   // the 16th pixel of the top row
    cursor[33] = 0x03;  // the mask's last two pixels of the top row
    cursor[63] = 0xA0;
    cursor[64] = 0xFF;  // hot spot: vertical -2
    cursor[65] = 0xFE;
    cursor[66] = 1;     // horizontal 261
    cursor[67] = 5;
    const CursorBits bits = ReadCursorResource(cursor);
    EXPECT_EQ(bits.image[0], 0x01) << "the leftmost pixel in the lowest bit";
    EXPECT_EQ(bits.image[1], 0x80);
    EXPECT_EQ(bits.mask[1], 0xC0);
    EXPECT_EQ(bits.mask[31], 0x05);
    EXPECT_EQ(bits.hotX, 261);
    EXPECT_EQ(bits.hotY, -2);
}

TEST(ResourceCursorsAndSoundsDeathTest, CursorsAndSoundsFromTheImage)
{
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run -a -s \"-noreset\")";
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(RunGtkChecksInChild(CursorsFromResources), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(RunGtkChecksInChild(SoundsFromResources), ::testing::ExitedWithCode(0), "");
}

}  // namespace
