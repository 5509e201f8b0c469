// The Clipboard class on the X clipboard: text (converted to UTF-8), data
// of a four-character kind, and pictures, within one process and with a
// second process that reads what the first offered and then offers its
// own (the user's keys wait while an answer is awaited, also in a read
// begun inside another). Whether the clipboard offers text, as the edit
// fields ask, follows every offer without waiting for it. Picture blocks
// from other programs are outside input: the header reader refuses every
// block whose sizes do not agree.
#include "Common/Linux/GTKClipboard.h"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string.h>

#include <string>
#include <vector>

#include "Common/Linux/ClipboardPictureBlock.h"
#include "Common/controls/EditControl.h"
#include "Common/graphics/PictureObject.h"
#include "Common/graphics/RGBSurface.h"
#include "SurfacePixels.h"
#include "support/GtkChecks.h"
#include "support/EntryStrings.h"
#include "support/HeldObject.h"

namespace {

using S = ArgText;

// A picture `width` wide whose pixel (x, y) is `seed` + x * 0x10 + y * 0x1000.
RuntimeObject* Patterned(int width, int height, uint32_t seed)
{
    RuntimeObject* picture = newPicture(width, height, 32);
    HeldObject surface(pictureRGBSurfaceGetter(picture, 0));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) rgbSurfaceSetPixel(surface, x, y, (int32_t)(seed + x * 0x10 + y * 0x1000));
    return picture;
}

void ExpectPatterned(RuntimeObject* picture, int width, int height, uint32_t seed)
{
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(pictureWidthGetter(picture, 0), width);
    EXPECT_EQ(pictureHeightGetter(picture, 0), height);
    Pixels p(dynamic_cast<DrawablePane*>(reinterpret_cast<PictureObject*>(picture)->drawable));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) EXPECT_EQ(p.At(x, y), seed + x * 0x10 + y * 0x1000) << x << "," << y;
}

void Pump()
{
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

// Asks for the clipboard's picture until one arrives.
RuntimeObject* WaitForPicture()
{
    const gint64 deadline = g_get_monotonic_time() + 30 * G_USEC_PER_SEC;
    while (g_get_monotonic_time() < deadline) {
        if (clipboardPictureAvailable(nullptr)) return clipboardPictureGetter(nullptr, 0);
        g_usleep(2000);
        Pump();
    }
    return nullptr;
}

// Whether the clipboard offers text, as the edit fields ask, once it says
// `offered` (the answer follows another program's offer a few events
// later); the last answer.
bool TextOnClipboardBecomes(bool offered)
{
    const gint64 deadline = g_get_monotonic_time() + 30 * G_USEC_PER_SEC;
    while (IsTextOnClipboard() != offered && g_get_monotonic_time() < deadline) {
        g_usleep(2000);
        Pump();
    }
    return IsTextOnClipboard();
}

// Waits for a byte from `fd` while answering the clipboard's requests.
char ReceiveWhilePumping(int fd)
{
    const gint64 deadline = g_get_monotonic_time() + 120 * G_USEC_PER_SEC;
    while (g_get_monotonic_time() < deadline) {
        struct pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, 2) == 1) {
            char byte = 0;
            return read(fd, &byte, 1) == 1 ? byte : 0;
        }
        Pump();
    }
    return 0;
}

void WithinOneProcess()
{
    // Latin-1 bytes go to the clipboard as UTF-8 and come back as UTF-8.
    clipboardSetText(nullptr, S("Gr\xfc\xdf" "e", kEncodingISOLatin1));
    EXPECT_EQ(clipboardTextAvailable(nullptr), 1);
    EXPECT_TRUE(IsTextOnClipboard()) << "the edit fields ask the same";
    EXPECT_EQ(TakeText(clipboardTextGetter(nullptr, 0)), "Gr\xc3\xbc\xc3\x9f" "e");
    // Close changes nothing; every object sees the one clipboard.
    clipboardClose(nullptr);
    clipboardTextSetter(nullptr, 0, S("second"));
    EXPECT_EQ(TakeText(clipboardTextGetter(nullptr, 0)), "second");

    EXPECT_EQ(clipboardMacDataAvailable(nullptr, S("QzNeverMade")), 0);
    EXPECT_EQ(TakeText(clipboardMacData(nullptr, S("QzNeverMade"))), "");
    clipboardAddMacData(nullptr, S("typed data"), S("abcd"));
    EXPECT_EQ(clipboardMacDataAvailable(nullptr, S("abcd")), 1);
    EXPECT_EQ(TakeText(clipboardMacData(nullptr, S("abcd"))), "typed data");
    EXPECT_EQ(TakeText(clipboardTextGetter(nullptr, 0)), "second") << "typed data has a selection of its own";

    HeldObject picture(Patterned(5, 3, 0x102030));
    clipboardPictureSetter(nullptr, 0, picture);
    EXPECT_FALSE(IsTextOnClipboard()) << "a picture alone is no text";
    EXPECT_EQ(clipboardTextAvailable(nullptr), 0);
    EXPECT_EQ(clipboardPictureAvailable(nullptr), 1);
    HeldObject back(clipboardPictureGetter(nullptr, 0));
    ExpectPatterned(back, 5, 3, 0x102030);
    // Text taken by this process's own text clears the offered picture
    // once the clear callback has run.
    clipboardSetText(nullptr, S("text again"));
    EXPECT_TRUE(IsTextOnClipboard());
    Pump();
    EXPECT_TRUE(IsTextOnClipboard());
    EXPECT_EQ(clipboardPictureGetter(nullptr, 0), nullptr);
    clipboardPictureSetter(nullptr, 0, nullptr);
}

gboolean RecordKey(GtkWidget*, GdkEventKey* event, gpointer keys)
{
    static_cast<std::string*>(keys)->push_back((char)event->keyval);
    return TRUE;
}

// A key press for the window at the end of GDK's queue, as if typed.
void PutKeyPress(GtkWidget* window, guint keyValue)
{
    GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
    event->key.window = GDK_WINDOW(g_object_ref(window->window));
    event->key.keyval = keyValue;
    event->key.time = GDK_CURRENT_TIME;
    gdk_event_put(event);
    gdk_event_free(event);
}

// A text far larger than one answer of the X server carries: it goes in
// pieces, which together take longer than a read waits for silence.
std::string LargeText()
{
    std::string text;
    for (int line = 0; text.size() < 4 * 1024 * 1024; ++line) text += "line " + std::to_string(line) + " of many\n";
    return text;
}

// The second process: reads what the first offered, then offers its own,
// answering the first's requests while it waits for the next step.
void Peer(int fromFirst, int toFirst)
{
    RunChecksInChild([&] {
        char step = 0;
        ASSERT_EQ(read(fromFirst, &step, 1), 1);
        EXPECT_EQ(TakeText(clipboardTextGetter(nullptr, 0)), "from the first \xe2\x82\xac");
        EXPECT_EQ(clipboardMacDataAvailable(nullptr, S("wxyz")), 1);
        EXPECT_EQ(TakeText(clipboardMacData(nullptr, S("wxyz"))), "typed by the first");
        ASSERT_EQ(write(toFirst, "t", 1), 1);
        ASSERT_EQ(read(fromFirst, &step, 1), 1);
        {
            HeldObject picture(WaitForPicture());
            ExpectPatterned(picture, 7, 4, 0x405060);
        }
        clipboardSetText(nullptr, S("from the second"));
        ASSERT_EQ(write(toFirst, "r", 1), 1);
        EXPECT_EQ(ReceiveWhilePumping(fromFirst), 'n');
        HeldObject mine(Patterned(2, 6, 0x0A0B0C));
        clipboardPictureSetter(nullptr, 0, mine);
        ASSERT_EQ(write(toFirst, "s", 1), 1);
        EXPECT_EQ(ReceiveWhilePumping(fromFirst), 'l');
        clipboardSetText(nullptr, S(LargeText().c_str()));
        ASSERT_EQ(write(toFirst, "L", 1), 1);
        EXPECT_EQ(ReceiveWhilePumping(fromFirst), 'q');
    });
}

void WithASecondProcess()
{
    int down[2], up[2];
    ASSERT_EQ(pipe(down), 0);
    ASSERT_EQ(pipe(up), 0);
    // Each process opens a display connection of its own.
    fflush(nullptr);
    const pid_t peer = fork();
    ASSERT_GE(peer, 0);
    if (peer == 0) {
        close(down[1]);
        close(up[0]);
        if (!gtk_init_check(nullptr, nullptr)) _exit(3);
        Peer(down[0], up[1]);
    }
    close(down[0]);
    close(up[1]);
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    clipboardSetText(nullptr, S("from the first \xe2\x82\xac"));
    clipboardAddMacData(nullptr, S("typed by the first"), S("wxyz"));
    ASSERT_EQ(write(down[1], "g", 1), 1);
    EXPECT_EQ(ReceiveWhilePumping(up[0]), 't') << "the second process read the text";
    HeldObject picture(Patterned(7, 4, 0x405060));
    clipboardPictureSetter(nullptr, 0, picture);
    EXPECT_FALSE(IsTextOnClipboard()) << "this process offers a picture alone";
    ASSERT_EQ(write(down[1], "p", 1), 1);
    EXPECT_EQ(ReceiveWhilePumping(up[0]), 'r') << "the second process read the picture";
    EXPECT_TRUE(TextOnClipboardBecomes(true)) << "the second process offers text";
    // Keys that come while the answer is awaited are handled after it, in
    // the order they came: none runs inside the handler that asked.
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_widget_show_now(window);  // keys reach viewable windows only
    std::string keys;
    g_signal_connect(window, "key-press-event", G_CALLBACK(RecordKey), &keys);
    PutKeyPress(window, GDK_a);
    PutKeyPress(window, GDK_b);
    EXPECT_EQ(TakeText(clipboardTextGetter(nullptr, 0)), "from the second");
    EXPECT_EQ(keys, "") << "no key handled while the other process answered";
    Pump();
    EXPECT_EQ(keys, "ab");
    // A loop that runs inside the wait (a timer's Action showing a modal
    // window meanwhile) gets the keys typed to it: held too, it could never
    // end, nor the wait around it.
    keys.clear();
    struct Inner {
        GtkWidget* window;
        std::string* keys;
        bool got;
    } inner = {window, &keys, false};
    g_timeout_add(
        0,
        [](gpointer data) -> gboolean {
            Inner* in = static_cast<Inner*>(data);
            PutKeyPress(in->window, GDK_c);
            const gint64 deadline = g_get_monotonic_time() + 30 * G_USEC_PER_SEC;
            while (in->keys->empty() && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, FALSE);
            in->got = *in->keys == "c";
            return FALSE;
        },
        &inner);
    EXPECT_EQ(TakeText(clipboardTextGetter(nullptr, 0)), "from the second");
    EXPECT_TRUE(inner.got) << "the loop inside the wait got its key";
    Pump();
    EXPECT_EQ(keys, "c");
    // A read begun inside the wait (a timer's Action reading the clipboard
    // too) holds the keys of its own wait as well: none runs inside that
    // Action, and they come once the read around it is over.
    keys.clear();
    struct Nested {
        GtkWidget* window;
        std::string* keys;
        std::string read;
        std::string keysInside;
        bool ran;
    } nested = {window, &keys, "", "", false};
    g_timeout_add(
        0,
        [](gpointer data) -> gboolean {
            Nested* in = static_cast<Nested*>(data);
            PutKeyPress(in->window, GDK_d);
            in->read = TakeText(clipboardTextGetter(nullptr, 0));
            in->keysInside = *in->keys;
            in->ran = true;
            return FALSE;
        },
        &nested);
    EXPECT_EQ(TakeText(clipboardTextGetter(nullptr, 0)), "from the second");
    EXPECT_TRUE(nested.ran) << "the timer ran inside the read";
    EXPECT_EQ(nested.read, "from the second");
    EXPECT_EQ(nested.keysInside, "") << "no key handled inside the read begun inside the wait";
    EXPECT_EQ(keys, "") << "nor inside the read around it";
    Pump();
    EXPECT_EQ(keys, "d");
    gtk_widget_destroy(window);
    ASSERT_EQ(write(down[1], "n", 1), 1);
    EXPECT_EQ(ReceiveWhilePumping(up[0]), 's');
    EXPECT_FALSE(TextOnClipboardBecomes(false)) << "the second process offers a picture alone";
    {
        HeldObject theirs(WaitForPicture());
        ExpectPatterned(theirs, 2, 6, 0x0A0B0C);
    }
    ASSERT_EQ(write(down[1], "l", 1), 1);
    EXPECT_EQ(ReceiveWhilePumping(up[0]), 'L');
    const std::string large = TakeText(clipboardTextGetter(nullptr, 0));
    EXPECT_EQ(large.size(), LargeText().size());
    EXPECT_TRUE(large == LargeText()) << "the large text arrived whole";
    ASSERT_EQ(write(down[1], "q", 1), 1);
    int status = -1;
    ASSERT_EQ(waitpid(peer, &status, 0), peer);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the second process's checks: " << status;
    close(down[1]);
    close(up[0]);
}

TEST(GTKClipboardDeathTest, TextTypedDataAndPicturesRoundTrip)
{
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run -a -s \"-noreset\")";
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(RunGtkChecksInChild(WithinOneProcess), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(RunChecksInChild(WithASecondProcess), ::testing::ExitedWithCode(0), "");
}

std::string Block(uint32_t total, uint32_t stride, uint32_t height, uint32_t width, size_t pixelBytes)
{
    const ClipboardPictureHeader header = {total, stride, height, width};
    std::string block(reinterpret_cast<const char*>(&header), sizeof header);
    return block + std::string(pixelBytes, '\x7f');
}

TEST(ClipboardPictureBlockTest, OnlyWholeAndSoundBlocksAreRead)
{
    const struct {
        std::string block;
        bool sound;
    } cases[] = {
        {Block(16 + 12 * 2, 12, 2, 3, 24), true},
        {Block(16 + 9 * 1, 9, 1, 3, 9), true},
        {Block(16 + 12 * 2, 12, 2, 3, 23), false},       // cut short
        {Block(16 + 12 * 2 + 1, 12, 2, 3, 25), false},   // sizes disagree
        {Block(16 + 8 * 2, 8, 2, 3, 16), false},         // a row shorter than the width
        {Block(16, 0, 0, 0, 0), false},                  // empty
        {Block(16 + 3 * 40000, 3, 40000, 1, 120000), false},  // taller than a picture can be
        // The stride times the height wraps round in 32 bits.
        {Block(16 + 0, 0x80000000u, 2, 1, 0), false},
        {Block(16 + 12, 0x40000003u, 4, 1, 12), false},
        {std::string("\x10\0\0\0", 4), false},
        {std::string(), false},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        ClipboardPictureHeader header = {};
        const std::string& block = cases[i].block;
        EXPECT_EQ(ReadClipboardPictureHeader(reinterpret_cast<const uint8_t*>(block.data()), block.size(), &header),
                  cases[i].sound)
            << "case " << i;
    }
    EXPECT_FALSE(ReadClipboardPictureHeader(nullptr, 100, nullptr));
}

// Another program's picture is held to the budget of any picture made of
// outside input, which counts what reading it holds: GTK's block and the
// copy kept of it. A whole block of a picture within the sides that would
// take more is refused, one just within is read. The blocks are mapped
// without being written, so they take no memory.
TEST(ClipboardPictureBlockTest, PicturesStayWithinThePictureBudget)
{
    for (uint32_t height : {2042u, 2043u}) {
        const uint32_t width = 32767, stride = width * 3;
        const size_t total = 16 + (size_t)stride * height;
        void* mapped = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        ASSERT_NE(mapped, MAP_FAILED) << height;
        const ClipboardPictureHeader head = {(uint32_t)total, stride, height, width};
        memcpy(mapped, &head, sizeof head);
        ClipboardPictureHeader header = {};
        EXPECT_EQ(ReadClipboardPictureHeader(static_cast<const uint8_t*>(mapped), total, &header), height == 2042)
            << width << " x " << height;
        munmap(mapped, total);
    }
}

}  // namespace
