// The services through which a plug-in inspects and changes a control (its
// own or any other it is given), draws through a language Graphics object,
// and builds or reads pictures. Each does nothing, or gives 0, for none.
#include "Common/plugins/PluginControlServices.h"
#include <stdlib.h>
#include <string.h>

#include "Common/framework/RuntimeView.h"
#include "Common/framework/SubPane.h"
#include "Common/graphics/Drawable.h"
#include "Common/graphics/Graphics.h"
#include "Common/graphics/GraphicsObject.h"
#include "Common/graphics/PictureObject.h"
#include "Common/kernel/RectControl.h"
#include "Common/kernel/RelocEntry.h"
#include "Common/kernel/RuntimeControl.h"
#include "Common/kernel/RuntimeMain.h"
#include "Common/plugins/PluginRecords.h"
#include "Universal/StringEntryPoints.h"

extern "C" {
// These accessors and the window handle getter below take a second int32_t argument; the calls in
// this code give 0 for it.
int32_t graphicsForeColorGetter(RuntimeObject* object, int32_t);
void graphicsForeColorSetter(RuntimeObject* object, int32_t, int32_t colour);
int32_t WindowHandleGetter(RuntimeObject* object, int32_t);
}

namespace {

RuntimeControl* AsControl(RuntimeObject* object)
{
    return reinterpret_cast<RuntimeControl*>(object);
}

// The live pane of a control, or null both for a null object and for a control that has no pane.
// The services that only make sense on a live pane need no null check of their own because of
// this.
SubPane* PaneOf(RuntimeObject* object)
{
    return object ? AsControl(object)->mPane : nullptr;
}

// Only null is caught here: the object's memory is read as a RuntimeGraphics whatever its class,
// so a caller must pass a real Graphics object.
Graphics* ContextOf(RuntimeObject* object)
{
    return object ? reinterpret_cast<RuntimeGraphics*>(object)->mGraphics : nullptr;
}

Drawable* DrawableOf(RuntimeObject* picture)
{
    return picture ? reinterpret_cast<PictureObject*>(picture)->drawable : nullptr;
}

// What ZEFAGetControlParent and MatchParent share during one walk over a window's controls: the
// pane looked for goes in, the control owning it comes out, and `found` stays null when no control
// matches.
struct ParentSearch {
    SubPane* parentPane;
    RuntimeObject* found;
};

// Called for each entry of the window's control map. Returning true asks for the next entry,
// returning false ends the walk at the first control whose pane is the one wanted; entries that
// are null or not controls are passed over before their pane is read.
bool MatchParent(string, RuntimeObject* candidate, long data)
{
    ParentSearch* search = reinterpret_cast<ParentSearch*>(data);
    if (!candidate || !IsControl(candidate) || AsControl(candidate)->mPane != search->parentPane) return true;
    search->found = candidate;
    return false;
}

// Joins three sources into the plug-in's record: kind, handle and size come from the locked
// description, the depth from the drawable itself, and the transparency from the picture object.
// Both lock services use it, so they report the same fields.
void FillDescription(Drawable* drawable, RuntimeObject* picture, ZEFApictureDescription* out,
                     const drawableDescription& described)
{
    out->kind = (int32_t)described.kind;
    out->handle = described.handle;
    out->width = described.width;
    out->height = described.height;
    out->depth = (int32_t)drawable->GetPictureDepth();
    out->transparent = (uint8_t)reinterpret_cast<PictureObject*>(picture)->transparent;
}

}  // namespace

extern "C" {

// ---------------------------------------------------------------------------
// Controls

stringStorage* ZEFAGetControlName(RuntimeObject* control)
{
    QZ_ENTRY_FRAME();
    if (!control) return nullptr;
    stringStorage* name = AsControl(control)->mName;
    // The name is returned with a lock added for the caller, who has to release it.
    RuntimeLockString(name);
    return name;
}

// While a pane exists its bounds are the current ones; without a pane the bounds stored in the
// control are given. A null control leaves `bounds` as the caller had it.
void GetControlBounds(RuntimeObject* control, QZ::Rect* bounds)
{
    QZ_ENTRY_FRAME();
    if (!control || !bounds) return;
    SubPane* pane = PaneOf(control);
    *bounds = pane ? pane->mBounds : AsControl(control)->mBounds;
}

void PluginGetControlBounds(RuntimeObject* control, QZ::Rect* bounds)
{
    QZ_ENTRY_FRAME();
    GetControlBounds(control, bounds);
}

int32_t GetControlVisible(RuntimeObject* control)
{
    QZ_ENTRY_FRAME();
    if (!control) return 0;
    // As with the bounds, the pane's state wins and the control's own field serves only while
    // there is no pane.
    SubPane* pane = PaneOf(control);
    return pane ? pane->mVisible : AsControl(control)->mVisible;
}

void SetControlVisible(RuntimeObject* control, int32_t visible)
{
    QZ_ENTRY_FRAME();
    // Goes through the language's property setter instead of writing the pane or the control
    // directly.
    if (control) ControlVisibleSetter(control, 0, visible);
}

// Unlike GetControlVisible this has no stored value to fall back on: a control without a pane
// counts as not visible.
int32_t GetTabPanelVisible(RuntimeObject* control)
{
    QZ_ENTRY_FRAME();
    SubPane* pane = PaneOf(control);
    return pane ? pane->mTabVisible : 0;
}

int32_t ZEFAGetControlEnabled(RuntimeObject* control)
{
    QZ_ENTRY_FRAME();
    if (!control) return 0;
    SubPane* pane = PaneOf(control);
    if (!pane) return AsControl(control)->mEnabled;
    // An inactive pane reports 0 even when its enabled flag is set; only an active one reports the
    // flag itself. Without a pane, the control's own flag was returned above.
    return pane->mActive ? pane->mEnabled : 0;
}

int32_t ZEFAGetControlFocus(RuntimeObject* control)
{
    QZ_ENTRY_FRAME();
    SubPane* pane = PaneOf(control);
    // The null test comes first, since a control without a pane must not match when no pane has
    // the focus.
    return pane && GetFocusPane() == pane ? 1 : 0;
}

void ZEFASetControlFocus(RuntimeObject* control, int32_t focus)
{
    QZ_ENTRY_FRAME();
    SubPane* pane = PaneOf(control);
    if (!pane) return;
    const bool hasFocus = GetFocusPane() == pane;
    // Acts only on a change, and only the low byte of `focus` counts: 1 sets the focus, while 256
    // has a zero low byte and clears it. Clearing is done only if this control's pane holds the
    // focus, so a control can't take it away from another.
    if ((uint8_t)focus && !hasFocus) pane->SetFocus();
    if (!(uint8_t)focus && hasFocus) InvalidateFocus();
}

void ZEFAInvalidateControl(RuntimeObject* control)
{
    QZ_ENTRY_FRAME();
    if (SubPane* pane = PaneOf(control)) pane->InvalidatePane(1);
}

void ZEFAInvalidateControlRect(RuntimeObject* control, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    QZ_ENTRY_FRAME();
    if (SubPane* pane = PaneOf(control)) pane->InvalidatePaneRect(left, top, right, bottom, 1);
}

RuntimeObject* ZEFAGetControlGraphics(RuntimeObject* control)
{
    QZ_ENTRY_FRAME();
    SubPane* pane = PaneOf(control);
    // Wraps the pane's graphics in a new language object on each call; without a pane there is
    // nothing to draw into and the result is null.
    return pane ? NewGraphicsObject(pane->getGraphics()) : nullptr;
}

void* ZEFAGetControlHandle(RuntimeObject* control)
{
    QZ_ENTRY_FRAME();
    SubPane* pane = PaneOf(control);
    return pane ? pane->getControlHandle() : nullptr;
}

// The control whose pane holds this one's pane; none when that is the
// window itself. No reference is added.
RuntimeObject* ZEFAGetControlParent(RuntimeObject* control)
{
    QZ_ENTRY_FRAME();
    SubPane* pane = PaneOf(control);
    StringMap<RuntimeObject*>* controls = control ? ControlWindowMap(AsControl(control)) : nullptr;
    if (!pane || !controls) return nullptr;
    SubPane* parent = pane->GetParent();
    // A pane that has no parent is the window's top one, and no control stands for it, so the
    // search is skipped.
    if (!parent || !parent->GetParent()) return nullptr;
    ParentSearch search = {parent, nullptr};
    // The address of `search` travels through the walk's long argument; it lives on this stack
    // frame, which is enough because the result is read right after the walk.
    controls->Iterate(MatchParent, reinterpret_cast<long>(&search));
    return search.found;
}

RuntimeObject* getControlWindow(RuntimeObject* control)
{
    QZ_ENTRY_FRAME();
    return control ? AsControl(control)->m_view : nullptr;
}

void* ZEFAGetWindowHandle(RuntimeObject* window)
{
    QZ_ENTRY_FRAME();
    return window ? (void*)(intptr_t)WindowHandleGetter(window, 0) : nullptr;
}

// No window here is of that kind.
int32_t ZEFAIsHIViewWindow(RuntimeObject*)
{
    QZ_ENTRY_FRAME();
    return 0;
}

// Keyboard accelerators of controls have no meaning on this platform.
void ZEFASetAccelerator(RuntimeObject*, stringStorage*)
{
    QZ_ENTRY_FRAME();
}

// ---------------------------------------------------------------------------
// Drawing

void ZEFAGetGraphicsFontStyle(RuntimeObject* graphics, ZEFAfontStyle* style)
{
    QZ_ENTRY_FRAME();
    Graphics* g = ContextOf(graphics);
    if (!g || !style) return;
    // Drops the string already in the caller's record before it is overwritten, so `font` must be
    // initialised before the first call. A record used for several calls then doesn't pile up font
    // names.
    RuntimeUnlockString(style->font);
    // The reference is taken out of the temporary string and now belongs to the record's owner.
    style->font = string(g->mTextFont).ExtractStringStorage();
    style->size = g->mTextSize;
    style->colour = graphicsForeColorGetter(graphics, 0);
    // The text face is a set of bits: 1 bold, 2 italic, 4 underline. A face of 5 therefore gives
    // bold and underline without italic.
    style->bold = (g->mTextFace & 1) != 0;
    style->italic = (g->mTextFace & 2) != 0;
    style->underline = (g->mTextFace & 4) != 0;
    style->unused = 0;
}

void ZEFASetGraphicsStyle(RuntimeObject* graphics, const ZEFAfontStyle* style)
{
    QZ_ENTRY_FRAME();
    Graphics* g = ContextOf(graphics);
    if (!g || !style) return;
    // A null font keeps the current one, but size, colour and face are set in any case, so a
    // caller who wants to change one of them should first fill the record with
    // ZEFAGetGraphicsFontStyle.
    if (style->font) g->TextFont(string(style->font));
    g->TextSize(style->size);
    graphicsForeColorSetter(graphics, 0, style->colour);
    g->TextFace((unsigned char)((style->bold ? 1 : 0) | (style->italic ? 2 : 0) | (style->underline ? 4 : 0)));
}

void* ZEFAGraphicsDC(RuntimeObject* graphics)
{
    QZ_ENTRY_FRAME();
    Graphics* g = ContextOf(graphics);
    return g ? (void*)g->GetGC() : nullptr;
}

void* ZEFAGraphicsGdkDrawable(RuntimeObject* graphics)
{
    QZ_ENTRY_FRAME();
    Graphics* g = ContextOf(graphics);
    return g ? (void*)g->GetGdkDrawable() : nullptr;
}

// ---------------------------------------------------------------------------
// Pictures

RuntimeObject* ZEFAGetPictureMask(RuntimeObject* picture, int32_t create)
{
    QZ_ENTRY_FRAME();
    if (!picture) return nullptr;
    // With a non-zero low byte in `create` the language's mask getter does the work. Otherwise the
    // field is read directly, which makes no mask: the result is null for a picture that has none
    // yet, and the lock for the caller is added here.
    if ((uint8_t)create) return pictureMaskGetter(picture, 0);
    RuntimeObject* mask = reinterpret_cast<PictureObject*>(picture)->mask;
    RuntimeLockObject(mask);
    return mask;
}

void ZEFAPictureClearCache(RuntimeObject* picture)
{
    QZ_ENTRY_FRAME();
    if (Drawable* drawable = DrawableOf(picture)) drawable->ClearCache();
}

// Neither a picture description nor a native picture of another platform
// can be turned into a picture here.
RuntimeObject* ZEFABuildPictureFromPictureDescription(void*, int32_t)
{
    QZ_ENTRY_FRAME();
    return nullptr;
}

RuntimeObject* ZEFABuildPictureFromGWorld(void*, int32_t)
{
    QZ_ENTRY_FRAME();
    return nullptr;
}

// Pixels in one of four layouts: 1 red-green-blue, 2 blue-green-red, 3 a
// byte then red-green-blue, 4 blue-green-red then a byte. Every layout
// steps from row to row by `rowBytes`, so padded rows come out right.
RuntimeObject* ZEFABuildPictureFromBuffer(int32_t width, int32_t height, int32_t pixelType, const uint8_t* bytes,
                                          int32_t rowBytes)
{
    QZ_ENTRY_FRAME();
    if (!bytes || width <= 0 || height <= 0 || pixelType < 1 || pixelType > 4) return nullptr;
    const int32_t bytesPerPixel = pixelType <= 2 ? 3 : 4;
    // The same limits a picture of that size meets in the language.
    if (width > 32767 || height > 32767 || rowBytes < (int64_t)width * bytesPerPixel) return nullptr;
    // Packed rows of three bytes per pixel without padding, whatever the source layout. The size
    // is computed in size_t, since the largest picture, 32767 by 32767, needs more bytes than an
    // int32_t can count.
    uint8_t* packed = static_cast<uint8_t*>(malloc((size_t)width * 3 * (size_t)height));
    if (!packed) return nullptr;
    for (int32_t y = 0; y < height; ++y) {
        // Source and target advance by different steps. For a width of 5 in layout 2 with
        // `rowBytes` 16, row 2 starts at byte 32 of the source but at byte 30 of the packed copy.
        const uint8_t* row = bytes + (size_t)y * (size_t)rowBytes;
        uint8_t* out = packed + (size_t)y * (size_t)width * 3;
        // Layout 1 already has the target's byte order, so the row is copied whole and only its
        // padding is left behind.
        if (pixelType == 1) {
            memcpy(out, row, (size_t)width * 3);
            continue;
        }
        for (int32_t x = 0; x < width; ++x, out += 3) {
            const uint8_t* p = row + (size_t)x * (size_t)bytesPerPixel;
            // Layouts 2 and 4 swap the outer bytes; they differ only in `bytesPerPixel`, which
            // steps over the fourth byte of layout 4. Layout 3 skips its first byte, so 9, 10, 20,
            // 30 becomes 10, 20, 30.
            switch (pixelType) {
            case 2: out[0] = p[2], out[1] = p[1], out[2] = p[0]; break;
            case 3: out[0] = p[1], out[1] = p[2], out[2] = p[3]; break;
            default: out[0] = p[2], out[1] = p[1], out[2] = p[0]; break;
            }
        }
    }
    // The rectangle is given as top, left, bottom, right, hence height before width. The casts to
    // int16_t lose nothing because both were limited to 32767 above.
    DrawablePane* surface = new DrawablePane(QZ::Rect{0, 0, (int16_t)height, (int16_t)width}, 24, 0);
    if (surface->IsValid() && surface->GetGC()) {
        gdk_draw_rgb_image(surface->GetGdkDrawable(), surface->GetGC(), 0, 0, width, height, GDK_RGB_DITHER_MAX,
                           packed, width * 3);
    }
    // The drawing call has finished with the pixels when it returns, so the copy can go before the
    // picture is made.
    free(packed);
    return NewPictureWithSurface(surface);
}

void lockPictureDescription(RuntimeObject* picture, ZEFApictureDescription* description)
{
    QZ_ENTRY_FRAME();
    Drawable* drawable = DrawableOf(picture);
    if (!drawable || !description) return;
    // Starts zeroed, so a field the drawable doesn't set reaches the plug-in as 0 instead of as
    // stack contents.
    drawableDescription described = {};
    drawable->lockDescription(&described);
    FillDescription(drawable, picture, description, described);
}

int32_t ZEFALockPictureDescription(RuntimeObject* picture, ZEFApictureDescription* description, int32_t flag)
{
    QZ_ENTRY_FRAME();
    Drawable* drawable = DrawableOf(picture);
    if (!drawable || !description) return 0;
    drawableDescription described = {};
    const bool accepted = drawable->lockDescription(&described, flag);
    // A refusal counts only if `flag` is non-zero; then 0 is returned and the plug-in's record
    // stays untouched. With `flag` 0 the record is filled and the result is 1, whatever the
    // drawable answered.
    if (!accepted && flag) return 0;
    FillDescription(drawable, picture, description, described);
    return 1;
}

void unlockPictureDescription(RuntimeObject* picture)
{
    QZ_ENTRY_FRAME();
    // The counterpart of both lock services; it needs only the picture, not the record they
    // filled.
    if (Drawable* drawable = DrawableOf(picture)) drawable->unlockDescription();
}

void ZEFADrawPicturePrimitive(RuntimeObject* graphics, RuntimeObject* picture, const QZ::Rect* bounds, int32_t flags)
{
    QZ_ENTRY_FRAME();
    Graphics* g = ContextOf(graphics);
    Drawable* drawable = DrawableOf(picture);
    if (!g || !drawable || !bounds) return;
    // Only the low byte of `flags` reaches the drawable.
    drawable->DrawPrimitive(g, bounds, (unsigned char)flags);
}

}  // extern "C"
