// The Clipboard class's members on the X clipboard: text on the CLIPBOARD
// selection as UTF-8, data of a four-character kind as text on a selection
// of its own ("_" + kind), pictures as a block of this runtime's own under
// the PIXMAP target (atom 20) of the CLIPBOARD selection.
#include <stdlib.h>
#include <string.h>

#include "Common/Linux/ClipboardPictureBlock.h"
#include "Common/Linux/ClipboardWait.h"
#include "Common/Linux/GTKClipboard.h"
#include "Common/Linux/GTKHelper.h"
#include "Common/graphics/Drawable.h"
#include "Common/graphics/PictureObject.h"
#include "Common/kernel/RelocEntry.h"

namespace {

// The picture this process offered last, or the last one received.
uint8_t* sBlock;
// Zero whenever sBlock is null; the two must change together.
size_t sBlockSize;

GdkAtom PixmapTarget()
{
    return GDK_SELECTION_TYPE_PIXMAP;  // atom 20
}

void FreeBlock()
{
    // Resetting pointer and size makes a second call harmless and lets clipboardPictureAvailable
    // report that nothing is held.
    free(sBlock);
    sBlock = nullptr;
    sBlockSize = 0;
}

void AnswerPictureRequest(GtkClipboard*, GtkSelectionData* selection, guint, gpointer)
{
    // Format 8 passes the block as plain bytes, so X does not swap any of its fields. Without a
    // block the request stays unanswered, and the asking program gets no data.
    if (sBlock) gtk_selection_data_set(selection, PixmapTarget(), 8, sBlock, (gint)sBlockSize);
}

// Someone else took the clipboard.
void ClearPicture(GtkClipboard*, gpointer)
{
    FreeBlock();
}

void PictureArrived(GtkClipboard*, GtkSelectionData* selection, gpointer)
{
    const gint length = selection ? gtk_selection_data_get_length(selection) : -1;
    // An empty or refused answer leaves the present block alone, whereas an answer with an unsound
    // header discards it below.
    if (length <= 0) return;
    const guchar* data = gtk_selection_data_get_data(selection);
    ClipboardPictureHeader header;
    // Freeing first is possible even when this process answered its own request, because GTK
    // copied the bytes into the selection data.
    FreeBlock();
    // Another program's block is outside input: only a sound one is kept.
    if (!ReadClipboardPictureHeader(data, (size_t)length, &header)) return;
    sBlock = static_cast<uint8_t*>(malloc(header.totalSize));
    if (!sBlock) return;
    memcpy(sBlock, data, header.totalSize);
    sBlockSize = header.totalSize;
}

string TextOf(gchar* text)
{
    string result;
    if (text) {
        // The buffer belongs to this function, which must release it with g_free since GLib's
        // allocator made it. A null text gives an empty string, still marked as UTF-8.
        result.ConstructFromBuffer(text, (long)strlen(text));
        g_free(text);
    }
    result.SetEncoding(kEncodingUTF8);
    return result;
}

// The clipboard's text, or nil; empty when its owner did not answer in
// time (ClipboardWait.h).
stringStorage* WaitForText(GtkClipboard* clipboard)
{
    if (!clipboard) return nullptr;
    return TextOf(WaitForClipboardText(clipboard)).ExtractStringStorage();
}

void SetText(GtkClipboard* clipboard, stringStorage* text)
{
    if (!clipboard) return;
    const string utf8 = string(text).GetUTF8String();
    // GTK wants the length in bytes, not characters, and keeps a copy, so the local string may go.
    gtk_clipboard_set_text(clipboard, utf8.CString(), (gint)utf8.Length());
}

}  // namespace

bool SetClipboardPictureBlock(int width, int height, int stride, const uint8_t* rows)
{
    // Three bytes a pixel are the least a row can take; a longer stride means padding, which is
    // stored along with the pixels.
    if (width < 1 || height < 1 || stride < width * 3) return false;
    // The sum is made in 64 bits so that large sizes cannot wrap before the check. The 16 is the
    // header of four 32-bit fields: stride 300 and height 200 give 60016. The upper limit keeps
    // the size within the gint that AnswerPictureRequest passes on.
    const uint64_t total = (uint64_t)stride * (uint64_t)height + 16;
    if (total > 0x7FFFFFFF) return false;
    uint8_t* block = static_cast<uint8_t*>(malloc((size_t)total));
    if (!block) return false;
    const ClipboardPictureHeader header = {(uint32_t)total, (uint32_t)stride, (uint32_t)height, (uint32_t)width};
    memcpy(block, &header, sizeof header);
    memcpy(block + sizeof header, rows, (size_t)total - sizeof header);
    // The old block goes only once the new one is complete, so a refused size or failed allocation
    // leaves it in place.
    FreeBlock();
    sBlock = block;
    sBlockSize = (size_t)total;
    return true;
}

extern "C" {

void clipboardSetText(RuntimeObject*, stringStorage* text)
{
    QZ_ENTRY_FRAME();
    SetText(GTKHelper::GetClipboard(), text);
}

void clipboardTextSetter(RuntimeObject* object, int32_t, stringStorage* text)
{
    clipboardSetText(object, text);
}

stringStorage* clipboardTextGetter(RuntimeObject*, int32_t)
{
    QZ_ENTRY_FRAME();
    return WaitForText(GTKHelper::GetClipboard());
}

int32_t clipboardTextAvailable(RuntimeObject*)
{
    QZ_ENTRY_FRAME();
    return WaitForClipboardTextOffer(GTKHelper::GetClipboard()) ? 1 : 0;
}

int32_t clipboardMacDataAvailable(RuntimeObject*, stringStorage* kind)
{
    QZ_ENTRY_FRAME();
    // The answer is whether the X server already knows the atom for this kind; no data is asked
    // for.
    return GTKHelper::GetClipboard(string(kind), false) ? 1 : 0;
}

stringStorage* clipboardMacData(RuntimeObject*, stringStorage* kind)
{
    QZ_ENTRY_FRAME();
    return WaitForText(GTKHelper::GetClipboard(string(kind), false));
}

void clipboardAddMacData(RuntimeObject*, stringStorage* data, stringStorage* kind)
{
    QZ_ENTRY_FRAME();
    // Here the atom is created when missing, which is what lets the two lookups above find this
    // kind afterwards.
    SetText(GTKHelper::GetClipboard(string(kind), true), data);
}

void clipboardPictureSetter(RuntimeObject*, int32_t, RuntimeObject* picture)
{
    QZ_ENTRY_FRAME();
    GtkClipboard* clipboard = GTKHelper::GetClipboard();
    DrawablePane* pane =
        picture ? dynamic_cast<DrawablePane*>(reinterpret_cast<PictureObject*>(picture)->drawable) : nullptr;
    // All of this is checked before the clipboard is claimed, so a picture without a pixmap leaves
    // its present contents alone.
    if (!clipboard || !pane || !pane->mPixmap) return;
    gchar* targetName = gdk_atom_name(PixmapTarget());
    GtkTargetEntry target = {targetName, 0, 0};
    // The claim must come before the block is stored: if this process already offers a picture,
    // GTK calls ClearPicture for the old offer, and that would free a block stored earlier.
    const gboolean claimed =
        gtk_clipboard_set_with_data(clipboard, &target, 1, AnswerPictureRequest, ClearPicture, nullptr);
    g_free(targetName);
    if (!claimed) return;
    int width = 0, height = 0;
    pane->getSize(width, height);
    // No alpha channel is asked for, which gives the three bytes a pixel that the block holds.
    GdkPixbuf* pixels = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
    if (!pixels) return;
    if (gdk_pixbuf_get_from_drawable(pixels, pane->mPixmap, nullptr, 0, 0, 0, 0, width, height))
        SetClipboardPictureBlock(width, height, gdk_pixbuf_get_rowstride(pixels), gdk_pixbuf_get_pixels(pixels));
    g_object_unref(pixels);
}

int32_t clipboardPictureAvailable(RuntimeObject*)
{
    QZ_ENTRY_FRAME();
    // The answer may arrive through PictureArrived after this call has returned. The result
    // therefore tells whether a block is held at this moment, and a later call can see one that
    // has come in since.
    if (GtkClipboard* clipboard = GTKHelper::GetClipboard())
        gtk_clipboard_request_contents(clipboard, PixmapTarget(), PictureArrived, nullptr);
    return sBlock ? 1 : 0;
}

RuntimeObject* clipboardPictureGetter(RuntimeObject*, int32_t)
{
    QZ_ENTRY_FRAME();
    if (GtkClipboard* clipboard = GTKHelper::GetClipboard())
        gtk_clipboard_request_contents(clipboard, PixmapTarget(), PictureArrived, nullptr);
    ClipboardPictureHeader header;
    if (!ReadClipboardPictureHeader(sBlock, sBlockSize, &header)) return nullptr;
    const QZ::Rect bounds = {0, 0, (int16_t)header.height, (int16_t)header.width};
    DrawablePane* pane = new DrawablePane(bounds, 24, 0);
    if (!pane->IsValid()) {
        pane->removeReference();
        return nullptr;
    }
    // The pixels start right after the header, and rows are stepped by the stored stride, because
    // width * 3 would slant a picture whose rows are padded.
    gdk_draw_rgb_image(pane->mPixmap, pane->GetGC(), 0, 0, (gint)header.width, (gint)header.height,
                       GDK_RGB_DITHER_MAX, sBlock + sizeof header, (gint)header.stride);
    return NewPictureWithSurface(pane);
}

void clipboardClose(RuntimeObject*)
{
    QZ_ENTRY_FRAME();
}

}  // extern "C"
