// The Picture class: pixel and vector pictures, their Graphics, mask,
// RGBSurface and resolutions, the picture packer and the export of a
// picture as a BMP file.
#include "Common/graphics/PictureObject.h"

#include <stdlib.h>
#include <string.h>

#include "Common/files/FolderItemObject.h"
#include "Common/framework/Pane.h"
#include "Common/graphics/Drawable.h"
#include "Common/graphics/Graphics.h"
#include "Common/graphics/GraphicsClasses.h"
#include "Common/graphics/GraphicsObject.h"
#include "Common/graphics/Object2D.h"
#include "Common/graphics/RGBSurface.h"
#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/ExceptionRaising.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/IntrinsicClasses.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/Pending.h"
#include "Common/kernel/RelocEntry.h"
#include "Universal/ByteStrings.h"
#include "Universal/FailedAssertion.h"
#include "Universal/FolderItemImp/FolderItemImp.h"

namespace {

// Passed to DisplayRuntimeError as the source name in the packer's two alerts.
const char kPictureFile[] = "../Common/Picture";

// An unchecked cast that relies on RuntimeObject being the first member of PictureObject. The
// caller must have a Picture in hand and test for null before using the result.
PictureObject* AsPicture(RuntimeObject* object)
{
    return reinterpret_cast<PictureObject*>(object);
}

// The picture's surface, or null (none, or a vector picture).
Drawable* SurfaceOf(RuntimeObject* picture)
{
    return picture ? AsPicture(picture)->drawable : nullptr;
}

// The class's destructor hook. Each field is cleared as soon as its reference is dropped, so
// nothing called later in the teardown finds a stale pointer. The Graphics is cut off from its
// pane before the surface loses its reference, because the getter has given out references to that
// Graphics that may still be held.
void DestroyPicture(RuntimeObject* object)
{
    PictureObject* p = AsPicture(object);
    // No drawing goes on on the surface that is going.
    Pane::AboutToYield();
    RuntimeUnlockObject(p->mask);
    p->mask = nullptr;
    if (p->graphics) {
        // The Graphics object may outlive the picture: it no longer draws.
        Graphics* g = reinterpret_cast<RuntimeGraphics*>(p->graphics)->mGraphics;
        if (g) g->DetachPane();
        RuntimeUnlockObject(p->graphics);
        p->graphics = nullptr;
    }
    if (p->drawable) p->drawable->removeReference();
    p->drawable = nullptr;
    RuntimeUnlockObject(p->objects);
    p->objects = nullptr;
}

// Sets a String property of an object by its name (without regard to
// case), through the setter its class registered; nothing when the class
// has no such property.
void SetStringProperty(RuntimeObject* object, ObjectDefinition* definition, const char* name, const string& value)
{
    // The search starts at the object's own class and climbs, so a subclass's property is found
    // before one of the same name further up.
    for (ObjectDefinition* d = definition; d; d = d->super) {
        for (InstanceVariable* p = d->GetPropertyListHead(); p; p = p->Next()) {
            // A read-only property of that name does not end the search; one with a setter may
            // still follow, here or in a superclass.
            if (!p->setter || ustrcmpi(p->name.CString(), name) != 0) continue;
            // The property's own parameter is passed along, since one setter function may serve
            // several properties and tell them apart by it.
            reinterpret_cast<void (*)(RuntimeObject*, int32_t, stringStorage*)>(p->setter)(
                object, p->parameter, value.GetStringStorage());
            return;
        }
    }
}

}  // namespace

// Trims one axis of a scaled copy to the picture and shrinks the destination in proportion; call
// it once for each axis. With place 10, size 100, source -20, sourceSize 50 and a picture of 20,
// the left cut moves place to 50 and leaves size 60, source 0, sourceSize 30. The right cut then
// leaves size 40 and sourceSize 20. On false the values may already be partly changed and must not
// be drawn with.
bool ClipPictureSource(int64_t* place, int64_t* size, int64_t* source, int64_t* sourceSize, int pictureSize)
{
    if (*size < 1 || *sourceSize < 1) return false;
    if (*source < 0) {
        // Computed before sourceSize shrinks, because the scale is the original size over the
        // original sourceSize. The division drops fractions of a destination pixel.
        const int64_t k = (-*source * *size) / *sourceSize;
        *place += k;
        *size -= k;
        *sourceSize += *source;
        *source = 0;
    }
    // The left cut can bring sourceSize to zero or below when the source lies wholly before the
    // picture; the test keeps that zero out of the division.
    if (*sourceSize >= 1 && *source + *sourceSize > pictureSize) {
        *size = *size * (pictureSize - *source) / *sourceSize;
        *sourceSize = pictureSize - *source;
    }
    // A source that starts beyond the picture's end arrives here with a negative sourceSize:
    // source 30 in a picture of 20 gives -10, so there is nothing to draw.
    return *size >= 1 && *sourceSize >= 1;
}

// Takes over the caller's reference to the surface, whether or not a picture comes of it. A caller
// that wants to go on using the surface must add a reference first, as pictureMaskGetter does.
RuntimeObject* NewPictureWithSurface(Drawable* surface)
{
    if (!surface) return nullptr;
    RuntimeObject* object = CreateInstance(PictureClass());
    if (!object) {
        // The reference was handed over at the call, so it has to be dropped here or the surface
        // would leak.
        surface->removeReference();
        return nullptr;
    }
    PictureObject* p = AsPicture(object);
    p->drawable = surface;
    int width = 0, height = 0;
    surface->getSize(width, height);
    p->width = width;
    p->height = height;
    return object;
}

extern "C" {

// Makes a pixel picture for a positive depth and a vector picture, with an empty group of shapes,
// for zero or less. The old surface and shapes are released first, so the language code may call
// it on a picture that already has them.
void PictureConstructor(RuntimeObject* picture, int32_t width, int32_t height, int32_t depth)
{
    QZ_ENTRY_FRAME();
    if (!picture) return;
    PictureObject* p = AsPicture(picture);
    if (p->drawable) p->drawable->removeReference();
    p->drawable = nullptr;
    RuntimeUnlockObject(p->objects);
    p->objects = nullptr;
    p->width = width;
    p->height = height;
    if (depth <= 0) {
        p->objects = CreateInstance(Group2DClass());
        return;
    }
    // A surface's bounds are 16-bit: a size beyond them has no pixels.
    const bool fits = width >= 0 && height >= 0 && width <= INT16_MAX && height <= INT16_MAX;
    // The rectangle is given as top, left, bottom, right, hence height before width. A width of
    // 40000 gives bounds of 0 by 0; the width field keeps 40000, but the getters ask the surface
    // instead.
    p->drawable = new DrawablePane(QZ::Rect{0, 0, (int16_t)(fits ? height : 0), (int16_t)(fits ? width : 0)},
                                   depth, 0);
}

// The caller owns the returned picture and unlocks it when done, as PicturePacker does with its
// temporary one.
RuntimeObject* newPicture(int32_t width, int32_t height, int32_t depth)
{
    QZ_ENTRY_FRAME();
    RuntimeObject* picture = CreateInstance(PictureClass());
    if (picture) PictureConstructor(picture, width, height, depth);
    return picture;
}

// The surface's own size wins over the stored field, which counts only for a vector picture. A
// picture with neither surface nor shapes answers 0.
int32_t pictureWidthGetter(RuntimeObject* picture, int32_t)
{
    QZ_ENTRY_FRAME();
    if (!picture) return 0;
    PictureObject* p = AsPicture(picture);
    if (p->drawable) {
        int width = 0, height = 0;
        p->drawable->getSize(width, height);
        return width;
    }
    return p->objects ? p->width : 0;
}

// Follows the same rule as the width, so the two describe the same source and PicturePacker can
// size its block from them.
int32_t pictureHeightGetter(RuntimeObject* picture, int32_t)
{
    QZ_ENTRY_FRAME();
    if (!picture) return 0;
    PictureObject* p = AsPicture(picture);
    if (p->drawable) {
        int width = 0, height = 0;
        p->drawable->getSize(width, height);
        return height;
    }
    return p->objects ? p->height : 0;
}

// The picture keeps one reference to the Graphics and the caller gets another, which it must
// unlock. Repeated calls return the same object, so drawing settings kept in it carry over between
// uses.
RuntimeObject* pictureGraphicsGetter(RuntimeObject* picture, int32_t)
{
    QZ_ENTRY_FRAME();
    if (!picture) return nullptr;
    PictureObject* p = AsPicture(picture);
    // A vector picture has no pixels to draw on; its content is changed through its group of
    // shapes.
    if (!p->drawable) return nullptr;
    if (!p->graphics) {
        Graphics* g = p->drawable->getGraphics();
        if (g) p->graphics = NewGraphicsObject(g);
    }
    RuntimeLockObject(p->graphics);
    return p->graphics;
}

RuntimeObject* pluginPictureGraphicsGetter(RuntimeObject* picture, int32_t parameter)
{
    QZ_ENTRY_FRAME();
    return pictureGraphicsGetter(picture, parameter);
}

// The caller gets a reference of its own. The result is null for a pixel picture that was never
// given a group.
RuntimeObject* pictureGroup2DGetter(RuntimeObject* picture, int32_t)
{
    QZ_ENTRY_FRAME();
    if (!picture) return nullptr;
    RuntimeLockObject(AsPicture(picture)->objects);
    return AsPicture(picture)->objects;
}

// The group is stored by field offset without looking at the surface, so a pixel picture can hold
// shapes as well. That is why PicturePacker tests for shapes separately from the surface.
void pictureGroup2DSetter(RuntimeObject* picture, int32_t, RuntimeObject* group)
{
    QZ_ENTRY_FRAME();
    if (picture) objSetter(picture, offsetof(PictureObject, objects), group);
}

int32_t pictureTransparentGetter(RuntimeObject* picture, int32_t)
{
    QZ_ENTRY_FRAME();
    return picture ? AsPicture(picture)->transparent : 0;
}

// The value is stored unchecked; the class's constants name 0 and 1.
void pictureTransparentSetter(RuntimeObject* picture, int32_t, int32_t value)
{
    QZ_ENTRY_FRAME();
    if (picture) AsPicture(picture)->transparent = value;
}

// Gives access to the pixels of a surface of 16 bits or more; a vector picture or a shallower
// surface gives null.
RuntimeObject* pictureRGBSurfaceGetter(RuntimeObject* picture, int32_t)
{
    QZ_ENTRY_FRAME();
    if (!picture) return nullptr;
    Drawable* d = AsPicture(picture)->drawable;
    if (!d) return nullptr;
    long depth = 32, rowBytes = 0;
    char* pixels = nullptr;
    // The depth goes in as 32 and is tested afterwards as the surface reported it, so the later
    // checks must use the variable and not the request.
    if (!d->GetPixelSurface(&depth, &pixels, &rowBytes)) return nullptr;
    if (depth < 16) {
        // The pixels were locked by the call above, and no RGBSurface is made on this path, so the
        // lock is given back here. On the path below the new object is made while the lock is
        // still held.
        d->UnlockPixelSurface();
        return nullptr;
    }
    int width = 0, height = 0;
    d->getSize(width, height);
    return NewRGBSurface(picture, width, height, (int32_t)depth);
}

int32_t pictureImageCountGetter(RuntimeObject* picture, int32_t)
{
    QZ_ENTRY_FRAME();
    Drawable* d = SurfaceOf(picture);
    return d ? d->getPageCount() : 0;
}

// The page's reference passes to the new picture, and a null page gives a null picture, so the
// index is left to the surface to judge.
RuntimeObject* pictureIndexedImage(RuntimeObject* picture, int32_t index)
{
    QZ_ENTRY_FRAME();
    Drawable* d = SurfaceOf(picture);
    return d ? NewPictureWithSurface(d->getIndexedPage(index)) : nullptr;
}

// Wraps the surface's own mask in a Picture, so drawing on the result changes how this picture is
// masked. The wrapper is kept, and later calls return the same one with a further reference for
// the caller.
RuntimeObject* pictureMaskGetter(RuntimeObject* picture, int32_t)
{
    QZ_ENTRY_FRAME();
    if (!picture) return nullptr;
    PictureObject* p = AsPicture(picture);
    if (!p->drawable) return nullptr;
    if (!p->mask) {
        // Remembers whether the mask is created here. Only then is it painted below; a mask the
        // surface already had must keep its pixels.
        const bool made = !p->drawable->GetMask();
        if (made) p->drawable->CreateMask(0);
        Drawable* mask = p->drawable->GetMask();
        if (mask) {
            // NewPictureWithSurface takes over one reference while the surface goes on holding its
            // own, so one is added for the wrapper.
            mask->addReference();
            p->mask = NewPictureWithSurface(mask);
            // A new mask leaves every pixel opaque.
            Graphics* g = made ? mask->getGraphics() : nullptr;
            if (g) {
                int width = 0, height = 0;
                mask->getSize(width, height);
                g->FillRect(QZ::Rect{0, 0, (int16_t)height, (int16_t)width});
                g->Release();
            }
        }
    }
    RuntimeLockObject(p->mask);
    return p->mask;
}

int32_t PictureDepthGetter(RuntimeObject* picture, int32_t)
{
    QZ_ENTRY_FRAME();
    Drawable* d = SurfaceOf(picture);
    return d ? (int32_t)d->GetPictureDepth() : 0;
}

// Without a surface there is no stored resolution, so 72 is answered; the setter likewise does
// nothing then.
int32_t PictureHResGetter(RuntimeObject* picture, int32_t)
{
    QZ_ENTRY_FRAME();
    Drawable* d = SurfaceOf(picture);
    return d ? (int32_t)d->GetHorizontalRes() : 72;
}

void PictureHResSetter(RuntimeObject* picture, int32_t, int32_t dpi)
{
    QZ_ENTRY_FRAME();
    Drawable* d = SurfaceOf(picture);
    if (d) d->SetHorizontalRes(dpi);
}

int32_t PictureVResGetter(RuntimeObject* picture, int32_t)
{
    QZ_ENTRY_FRAME();
    Drawable* d = SurfaceOf(picture);
    return d ? (int32_t)d->GetVerticalRes() : 72;
}

void PictureVResSetter(RuntimeObject* picture, int32_t, int32_t dpi)
{
    QZ_ENTRY_FRAME();
    Drawable* d = SurfaceOf(picture);
    if (d) d->SetVerticalRes(dpi);
}

// The handle is the picture itself with one more reference, which the caller has to unlock.
RuntimeObject* pictureGetPicHandle(RuntimeObject* picture)
{
    QZ_ENTRY_FRAME();
    RuntimeLockObject(picture);
    return picture;
}

// Packs a picture as width and height, 4 bytes each in the machine's byte order, followed by 4
// bytes a pixel. A picture of 2 by 3 takes 2 * 3 * 4 + 8 = 32 bytes. Null means no picture, an
// unusable size or no memory for the block; trouble reading the pixels gives zeroed pixels
// instead.
stringStorage* PicturePacker(RuntimeObject* picture)
{
    QZ_ENTRY_FRAME();
    if (!picture) return nullptr;
    PictureObject* p = AsPicture(picture);
    const int32_t width = pictureWidthGetter(picture, 0), height = pictureHeightGetter(picture, 0);
    if (width < 0 || height < 0) return nullptr;
    // Worked out in 64 bits: even two sides of 2147483647 stay just under 2^64, so the limit below
    // sees the true size. A vector picture can carry such sides, as its size is not bound to a
    // surface.
    const uint64_t size = (uint64_t)width * (uint64_t)height * 4 + 8;
    if (size > 0x7FFFFF00) return nullptr;
    string block;
    block.AllocateBuffer((long)size);
    // A buffer that could not be allocated shows up as a wrong length, which must be caught before
    // writing into it.
    if (block.Length() != (long)size) return nullptr;
    unsigned char* bytes = block.MutableChar(0);
    memcpy(bytes, &width, 4);
    memcpy(bytes + 4, &height, 4);

    // Masks and shapes are flattened by drawing the picture into a plain
    // one first.
    RuntimeObject* surface = nullptr;
    RuntimeObject* temporary = nullptr;
    // The surface is asked as well, because p->mask is set only once the Mask property has been
    // read.
    const bool masked = p->mask || (p->drawable && p->drawable->GetMask());
    const bool shapes = p->objects && Group2DCount(p->objects, 0) > 0;
    if (!masked && !shapes) surface = pictureRGBSurfaceGetter(picture, 0);
    // Also reached when the direct way gave nothing, as for a vector picture without shapes or a
    // surface of less than 16 bits.
    if (!surface) {
        temporary = newPicture(width, height, 32);
        if (!temporary) DisplayRuntimeError(4, kPictureFile, 640, "tempPicture", nullptr);
        RuntimeObject* g = temporary ? pictureGraphicsGetter(temporary, 0) : nullptr;
        if (temporary && !g) DisplayRuntimeError(4, kPictureFile, 642, "tempG", nullptr);
        if (g) {
            // Source and destination rectangles are the same, so the picture is flattened without
            // scaling.
            RuntimeGraphicsDrawPicture(g, picture, 0, 0, width, height, 0, 0, width, height);
            RuntimeUnlockObject(g);
        }
        if (temporary) surface = pictureRGBSurfaceGetter(temporary, 0);
    }
    // The block's pixels follow the text record's length byte, so they are
    // not aligned for 32-bit stores: they are read apart and copied.
    uint32_t* pixels = static_cast<uint32_t*>(malloc((size_t)(size - 8) + 4));
    if (pixels && surface && ReadSurfacePixels(surface, pixels))
        memcpy(bytes + 8, pixels, (size_t)(size - 8));
    else
        memset(bytes + 8, 0, (size_t)(size - 8));
    free(pixels);
    // The surface object goes before the temporary picture it was made from.
    RuntimeUnlockObject(surface);
    RuntimeUnlockObject(temporary);
    return block.ExtractStringStorage();
}

// Asks the user for a file and saves the picture there. The answer is 1 only when the save
// succeeded; a null picture raises an exception, and an unavailable dialog or no chosen file gives
// 0.
int32_t exportPicture(RuntimeObject* picture)
{
    QZ_ENTRY_FRAME();
    if (!picture) {
        RaiseNilObjectException();
        return 0;
    }
    // The save dialog belongs to the file services; it is reached through
    // its class and its ShowModal entry, by name.
    ObjectDefinition* dialogClass = getIntrinsicClass(string("SaveAsDialog"));
    RuntimeObject* dialog = dialogClass ? CreateInstance(dialogClass) : nullptr;
    if (!dialog) return 0;
    SetStringProperty(dialog, dialogClass, "PromptText", string("Export Image As:"));
    SetStringProperty(dialog, dialogClass, "SuggestedFileName", string("Untitled Image.bmp"));
    const RelocEntry* showModal = resolveRelocEntry(string("FolderItemDialogShowModal"));
    RuntimeObject* chosen = nullptr;
    // The entry is looked up at run time and may not be registered; then it is reported and chosen
    // stays null, so nothing is saved.
    if (showModal)
        chosen = reinterpret_cast<RuntimeObject* (*)(RuntimeObject*)>(showModal->code)(dialog);
    else
        ReportPendingEntryPoint("FolderItemDialogShowModal");
    bool saved = false;
    if (FolderItemImp* item = FolderItemGetImp(chosen))
        saved = item->SaveAsPicture(AsPicture(picture), (ePictureFormat)0);
    RuntimeUnlockObject(chosen);
    RuntimeUnlockObject(dialog);
    return saved ? 1 : 0;
}

}  // extern "C"

// Fills two neighbouring fields of a table row, the function's address and its name as text.
#define QZ_ACCESSOR(function) (void*)function, #function

// Builds the class record on the first call and returns the same address from then on. The tables
// are static because the record goes on pointing into them.
ObjectDefinition* PictureClass()
{
    static ObjectDefinition definition;
    // The class name doubles as the mark that building has begun, so a nested call during the
    // building returns the address at once instead of starting over.
    if (!definition.className.IsEmpty()) return &definition;
    // Set before the tables, which name the class as its own Mask's type.
    definition.className = string("Picture");
    static ObjectInstanceTemplate properties[] = {
        {0, "Width", &integerType, QZ_ACCESSOR(pictureWidthGetter), nullptr, nullptr, 0, 0},
        {0, "Height", &integerType, QZ_ACCESSOR(pictureHeightGetter), nullptr, nullptr, 0, 0},
        {0, "Graphics", nullptr, QZ_ACCESSOR(pictureGraphicsGetter), nullptr, nullptr, 0, 0},
        {0, "Objects", nullptr, QZ_ACCESSOR(pictureGroup2DGetter), QZ_ACCESSOR(pictureGroup2DSetter), 0, 0},
        {0, "Transparent", &integerType, QZ_ACCESSOR(pictureTransparentGetter), QZ_ACCESSOR(pictureTransparentSetter),
         0, 0},
        {0, "RGBSurface", nullptr, QZ_ACCESSOR(pictureRGBSurfaceGetter), nullptr, nullptr, 0, 0},
        {0, "ImageCount", &integerType, QZ_ACCESSOR(pictureImageCountGetter), nullptr, nullptr, 0, 0},
        {0, "Mask", nullptr, QZ_ACCESSOR(pictureMaskGetter), nullptr, nullptr, 0, 0},
        {0, "Depth", &integerType, QZ_ACCESSOR(PictureDepthGetter), nullptr, nullptr, 0, 0},
        {0, "HorizontalResolution", &integerType, QZ_ACCESSOR(PictureHResGetter), QZ_ACCESSOR(PictureHResSetter), 0,
         0},
        {0, "VerticalResolution", &integerType, QZ_ACCESSOR(PictureVResGetter), QZ_ACCESSOR(PictureVResSetter), 0, 0},
    };
    // These types come from function calls or from the record itself, so they are filled in by
    // position: 2 Graphics, 3 Objects, 5 RGBSurface, 7 Mask. Moving a row in the table means
    // changing these numbers too.
    properties[2].type = GraphicsClass();
    properties[3].type = Group2DClass();
    properties[5].type = RGBSurfaceClass();
    properties[7].type = &definition;
    static ObjectParameterTemplate size[3] = {
        {"width", &integerType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
        {"height", &integerType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
        {"depth", &integerType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
    };
    static ObjectParameterTemplate page[1] = {{"v", &integerType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}}};
    static PropertyMethod methods[2];
    SetUpMethod(methods[0], "Constructor", size, 3, nullptr, QZ_ACCESSOR(PictureConstructor));
    SetUpMethod(methods[1], "IndexedImage", page, 1, &definition, QZ_ACCESSOR(pictureIndexedImage));
    static ObjectConstantTemplate constants[2] = {{0, "TransparentNone", 1, "0"}, {0, "TransparentWhite", 1, "1"}};
    FillConstants(&definition, constants, 2);
    definition.staticRecords = 1;
    definition.creatable = 1;
    definition.objectSize = sizeof(PictureObject);
    definition.destructor = DestroyPicture;
    // The count must match the number of rows above, as must the 2 for the methods below.
    definition.SetPropertyListHead(FillInstances(properties, 11));
    definition.methods = FillMethods(methods, 2);
    return &definition;
}

// The class is registered by the function that builds it, not by a finished record. The two other
// entries are registered under their names, so those strings must match what a lookup asks for.
void InitPictureClass()
{
    addIntrinsicClass("Picture", PictureClass);
    DeferRelocEntry("PicturePacker", (void*)PicturePacker);
    DeferRelocEntry("pictureGetPicHandle", (void*)pictureGetPicHandle);
}
