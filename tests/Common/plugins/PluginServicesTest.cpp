// The services a plug-in resolves by name, each called through the
// resolver as a plug-in calls it, with its effect checked: strings and
// objects and their references, classes, events and interfaces by name,
// facts about the application, controls, drawing and pictures.
#include "Common/database/DataBindClasses.h"
#include "Common/graphics/Drawable.h"
#include "Common/graphics/Graphics.h"
#include "Common/graphics/GraphicsClasses.h"
#include "Common/graphics/GraphicsObject.h"
#include "Common/graphics/PictureObject.h"
#include "Common/builtins/Variant.h"
#include "Common/kernel/BackgroundTask.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/IntrinsicClasses.h"
#include "Common/kernel/IntrinsicFunctions.h"
#include "Common/kernel/KernelClasses.h"
#include "Common/kernel/RuntimeMain.h"
#include "Common/kernel/StackChecker.h"
#include "Common/plugins/LoadedClass.h"
#include "Common/plugins/PluginClassBuilding.h"
#include "Common/plugins/PluginClassRegistration.h"
#include "Common/plugins/PluginControlServices.h"
#include "Common/plugins/PluginLoading.h"
#include "Common/plugins/PluginMethodLookup.h"
#include "Common/plugins/PluginPropertyServices.h"
#include "Common/plugins/PluginRecords.h"
#include "Common/plugins/PluginReflection.h"
#include "Common/plugins/PluginValueServices.h"
#include "../controls/ControlFixtures.h"
#include "Universal/TextEncodingConversion.h"
#include "LoadingPlugin.h"
#include "support/AlertRecorder.h"
#include "support/GtkChecks.h"

#include "support/FreshProcess.h"

#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

using namespace controltest;
using namespace panetest;

namespace {

// The service of that name as a plug-in gets it.
template <class Function>
Function* Service(const char* name)
{
    // A function returning a value cannot use ASSERT, so an unknown name is recorded as a failure
    // and null still goes back to the caller. The cast is unchecked; SERVICE supplies the matching
    // type.
    void* found = PluginNameResolver(name);
    EXPECT_NE(found, nullptr) << name;
    return reinterpret_cast<Function*>(found);
}

// The service typed as its own declaration, so a call here cannot drift from
// the signature the runtime defines.
#define SERVICE(name) Service<decltype(name)>(#name)

// Reads the count straight from the storage, so the argument must not be null and the test must
// still hold a reference of its own when it calls this.
int32_t References(const stringStorage* s)
{
    return s->refCount;
}

// Null stands for the empty string throughout, and each service is checked with it. For real
// strings the reference count is followed step by step, because a plug-in has to give back exactly
// the references it was handed.
TEST(PluginServices, StringsAndObjectsLiveByTheirReferences)
{
    auto build = SERVICE(ZEFABuildString);
    auto cString = SERVICE(StringGetCString);
    auto pString = SERVICE(StringGetPString);
    auto lockString = SERVICE(ZEFALockString);
    auto unlockString = SERVICE(ZEFAUnlockString);
    auto getEncoding = SERVICE(ZEFAGetStringEncoding);
    auto setEncoding = SERVICE(ZEFASetStringEncoding);
    auto convert = SERVICE(ZEFAConvertString);
    auto strip = SERVICE(ZEFAStripAmpersands);
    auto interpret = SERVICE(PluginInterpretConstantValue);

    ASSERT_NE(cString(nullptr), nullptr) << "the empty string is an empty text, never 0";
    EXPECT_STREQ(cString(nullptr), "");
    EXPECT_EQ(pString(nullptr)[0], 0);
    EXPECT_EQ(getEncoding(nullptr), 0x600);

    // The length is passed explicitly, since the text holds a NUL: the five bytes are a, NUL, b, &
    // and c.
    stringStorage* s = build("a\0b&c", 5);
    EXPECT_EQ(s->length, 5) << "NUL kept";
    EXPECT_EQ(getEncoding(s), 0xFFFF);
    // Compares six bytes, the five of the text and the closing NUL. A comparison of C strings
    // would stop at the NUL after the first letter.
    EXPECT_EQ(memcmp(cString(s), "a\0b&c", 6), 0);
    // In the Pascal form the first byte is the length.
    EXPECT_EQ(pString(s)[0], 5);
    lockString(s);
    EXPECT_EQ(References(s), 2);
    unlockString(s);
    EXPECT_EQ(References(s), 1);
    stringStorage* same = interpret(s);
    // With nothing to interpret, the same storage comes back with one more reference, so the
    // result has to be unlocked just as a new string would be.
    EXPECT_EQ(same, s);
    EXPECT_EQ(References(s), 2);
    unlockString(same);

    // Re-tagging is seen by every holder of the storage.
    stringStorage* shared = s;
    lockString(shared);
    // Changes only the tag on the storage and leaves the bytes as they are. Because it happens in
    // place, shared shows the new encoding as well.
    setEncoding(s, (int32_t)kEncodingISOLatin1);
    EXPECT_EQ(getEncoding(shared), (int32_t)kEncodingISOLatin1);
    unlockString(shared);

    stringStorage* latin = build("\xe9t\xe9", 3);
    setEncoding(latin, (int32_t)kEncodingISOLatin1);
    stringStorage* utf8 = convert(latin, (int32_t)kEncodingUTF8);
    // Unlike re-tagging, converting makes new bytes: each E9 becomes the pair C3 A9, so three
    // bytes grow to five.
    EXPECT_STREQ(cString(utf8), "\xc3\xa9t\xc3\xa9");
    EXPECT_EQ(getEncoding(utf8), (int32_t)kEncodingUTF8);
    unlockString(utf8);
    unlockString(latin);

    // The stripped copy replaces the string; the old reference goes back.
    stringStorage* held = s;
    // The additional reference keeps the old storage alive for the checks. Its count goes from 1
    // to 2 here, and strip takes back the one belonging to place, leaving 1.
    lockString(held);
    stringStorage* place = s;
    strip(&place);
    EXPECT_NE(place, s);
    EXPECT_EQ(memcmp(cString(place), "a\0bc", 5), 0);
    EXPECT_EQ(References(held), 1) << "the caller's reference was given back";
    unlockString(place);
    // Neither a missing place nor a place holding the empty string is an error, and the latter
    // stays null.
    strip(nullptr);
    stringStorage* none = nullptr;
    strip(&none);
    EXPECT_EQ(none, nullptr);
    unlockString(held);
}

TEST(PluginServices, FactsAboutTheRuntimeAndTheApplication)
{
    EXPECT_EQ(SERVICE(ZEFAGetQZVersion)(), 5.5);
    EXPECT_EQ(SERVICE(ZEFAinRuntime)(), 1);
    EXPECT_EQ(SERVICE(ZEFAInDebugMode)(), 0);
    // Yielding runs the background tasks that are due.
    struct Counter : BackgroundTask {
        Counter() : BackgroundTask(1) {}
        void PerformTask() override { ++runs; }
        int runs = 0;
    } counter;
    // The one yield must run the due task once, no more, so a loop inside the service that
    // repeated tasks would show up in the count.
    SERVICE(ZEFAYieldToQZ)();
    EXPECT_EQ(counter.runs, 1);
    auto getLimit = SERVICE(ZEFAGetStackLimit);
    auto setLimit = SERVICE(ZEFASetStackLimit);
    const uint32_t limit = getLimit();
    EXPECT_EQ(limit, (uint32_t)GetStackLimit());
    // The stack limit is shared by the whole process, so the original value is put back directly
    // after the check. Otherwise later code would run with a limit 4096 lower.
    setLimit(limit - 4096);
    EXPECT_EQ(getLimit(), limit - 4096);
    setLimit(limit);
    EXPECT_EQ(SERVICE(ZEFAGetFontEncoding)("Sans"), (int32_t)GetEncodingFromFont(string("Sans")));

    auto font = SERVICE(PluginDefaultControlFont)();
    auto caption = SERVICE(PluginDefaultControlCaption)();
    EXPECT_EQ(string(font), string("System"));
    EXPECT_EQ(string(caption), string("Untitled"));
    // Both defaults arrive with a reference for the caller, which is released once the text has
    // been compared.
    RuntimeUnlockString(font);
    RuntimeUnlockString(caption);
    EXPECT_EQ(SERVICE(PluginDefaultControlFontSize)(), 12);
    // Compares pointers: the service hands out the runtime's own argument array, so a plug-in must
    // not free it.
    EXPECT_EQ(SERVICE(ZEFAGetCommandLineForUnix)(), gArgv);
    RuntimeObject* folder = SERVICE(ZEFAGetProjectFolder)();
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->refCount, 1);
    RuntimeUnlockObject(folder);

    auto markSockets = SERVICE(PluginMarkSocketUsage);
    markSockets();  // outside a load: nothing
    LoadedPlugin* plugin = nullptr;
    {
        Loading loading(4);
        plugin = &loading.plugin;
        markSockets();
    }
    EXPECT_EQ(plugin->usesSockets, 1);
}

// Covers lookups that start from a name. A name that is unknown gives null instead of an alert or
// an exception, and objects that are created belong to the caller with a count of 1.
TEST(PluginServices, ClassesEventsAndInterfacesByName)
{
    // The class has to be in the intrinsic table before any lookup by name can find it.
    addIntrinsicClass(PictureClass());
    auto objectType = SERVICE(pluginObjectType);
    auto newInstance = SERVICE(PluginNewInstance);
    auto newOfSameClass = SERVICE(PluginNewOfSameClass);
    EXPECT_EQ(objectType("Picture"), PictureClass());
    EXPECT_EQ(newInstance("NoSuchClassAnywhere"), nullptr);
    RuntimeObject* picture = newInstance("picture");
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->refCount, 1);
    RuntimeObject* another = newOfSameClass(picture);
    ASSERT_NE(another, nullptr);
    EXPECT_EQ(another->objectClass, picture->objectClass);
    EXPECT_EQ(newOfSameClass(nullptr), nullptr);
    auto lockObject = SERVICE(ZEFALockObject);
    auto unlockObject = SERVICE(ZEFAUnlockObject);
    lockObject(another);
    EXPECT_EQ(another->refCount, 2);
    unlockObject(another);
    // The first unlock undoes the explicit lock, the second gives back the reference from
    // creation.
    unlockObject(another);
    unlockObject(picture);

    // Interfaces: the function with which the class implements the method.
    addIntrinsicClass(ActionNotificationReceiverClass());
    ReceiverClass receivers(ActionNotificationReceiverClass(), "PerformAction",
                            [](RuntimeObject*) {});
    RuntimeObject* receiver = receivers.New("r");
    auto routine = SERVICE(GetInterfaceRoutine);
    // Both the interface name and the method name are written in a different case here, and the
    // routine must be found all the same.
    EXPECT_NE(routine(receiver, "actionNotificationReceiver", "performaction"), nullptr);
    EXPECT_EQ(routine(receiver, "NoSuchInterfaceAnywhere", "PerformAction"), nullptr);
    RuntimeUnlockObject(receiver);
}

// Events: the handler the application attached, by the hook the runtime
// wrote into the plug-in's event record. A class registered stays for the
// rest of its process, so the test registers it in a process of its own.
TEST(PluginServicesDeathTest, EventHandlersByTheHookOfTheirEvent)
{
    // The order inside matters: register the class, build it so that the hooks are written into
    // the event records, and only then derive a compiled subclass and attach a handler by the
    // index in the hook.
    RunInFreshProcess([] {
        // Static and writable, because building stores a hook in each record and the registered
        // class goes on referring to them.
        static ZEFAevent events[] = {{"Rang(times As Integer)", nullptr}, {"Quiet()", nullptr}};
        static ZEFAclassDefinition bell = {0, "SvcBell", nullptr, 0, 0, nullptr, nullptr, nullptr, 0, nullptr, 0,
                                           events, 2, nullptr, 0, nullptr, {0, 0, 0, 0}};
        {
            Loading loading(4);
            SERVICE(PluginRegisterClass)(&bell);
        }
        BuildPluginClass(LoadedClassOfDefinition(FindLoadedClassDefinition(string("SvcBell"))));
        ASSERT_NE(events[0].hook, nullptr);
        CompiledSubclass cls(FindLoadedClassDefinition(string("SvcBell")));
        static int rang = 0;
        // A lambda without captures converts to a plain function pointer, which is the form a
        // handler slot takes. That is why the counter it changes has to be static.
        void (*handler)(RuntimeObject*, int32_t) = [](RuntimeObject*, int32_t times) { rang += times; };
        cls.Handle(static_cast<ObjectHook*>(events[0].hook)->eventIndex, (void*)handler);
        RuntimeObject* o = cls.New();
        auto eventInstance = SERVICE(GetEventInstance);
        auto eventInstancePPC = SERVICE(GetEventInstancePPC);
        void* found = eventInstance(o, events[0].hook);
        EXPECT_EQ(found, (void*)handler);
        EXPECT_EQ(eventInstancePPC(o, events[0].hook), found);
        // The service returns an untyped pointer. The caller must cast it to the signature of the
        // event's declaration, here the object followed by one Integer.
        reinterpret_cast<void (*)(RuntimeObject*, int32_t)>(found)(o, 3);
        EXPECT_EQ(rang, 3);
        EXPECT_EQ(eventInstance(o, events[1].hook), nullptr) << "not handled";
        EXPECT_EQ(eventInstance(nullptr, events[0].hook), nullptr);
        EXPECT_EQ(eventInstance(o, nullptr), nullptr);
        RuntimeUnlockObject(o);
    });
}

// Pixels of a picture, 0xRRGGBB, row by row.
std::vector<uint32_t> Pixels(RuntimeObject* picture)
{
    // The packed form starts with width and height as 32-bit values, followed by four bytes per
    // pixel. A 2 by 2 picture thus has 8 bytes of header and 16 of pixels. The top byte of each
    // pixel is masked away, so comparisons depend on the colour alone.
    stringStorage* packed = PicturePacker(picture);
    std::vector<uint32_t> pixels;
    // An empty result makes the caller's comparison fail with a readable message, where
    // dereferencing null would end the process.
    if (!packed) return pixels;
    const char* bytes = stringStorage::CString(packed);
    uint32_t size[2];
    memcpy(size, bytes, 8);
    for (uint32_t i = 0; i < size[0] * size[1]; ++i) {
        uint32_t pixel;
        memcpy(&pixel, bytes + 8 + 4 * i, 4);
        pixels.push_back(pixel & 0xFFFFFF);
    }
    RuntimeUnlockString(packed);
    return pixels;
}

// Runs only in the child process with a display. It goes from building pictures, through
// descriptions and masks, to drawing, and uses the first 2 by 2 picture all the way, so that
// picture is released last.
void PicturesUnderX()
{
    GTKHelper::Init();
    InitPictureClass();
    auto build = SERVICE(ZEFABuildPictureFromBuffer);
    // Type 1, rows padded to 8 bytes: the padding is skipped.
    const uint8_t rgb[] = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0xEE, 0xEE,
                           0x70, 0x80, 0x90, 0xA0, 0xB0, 0xC0, 0xEE, 0xEE};
    RuntimeObject* picture = build(2, 2, 1, rgb, 8);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->refCount, 1);
    // Each row has two pixels of three bytes, then two bytes of padding. Had the padding been read
    // as pixels, EE bytes would appear in the second row.
    EXPECT_EQ(Pixels(picture), (std::vector<uint32_t>{0x102030, 0x405060, 0x708090, 0xA0B0C0}));
    EXPECT_EQ(PictureDepthGetter(picture, 0), 24);
    // The other layouts, also stepping by the row bytes.
    const uint8_t bgr[] = {0x30, 0x20, 0x10, 0x99, 0x60, 0x50, 0x40, 0x99};
    // The final row ends without padding, 8 plus 4 bytes in all. A builder that read full rows of
    // 8 would run past the end of the array.
    const uint8_t xrgb[] = {0, 0x10, 0x20, 0x30, 0xEE, 0xEE, 0xEE, 0xEE, 0, 0x40, 0x50, 0x60};
    const uint8_t bgrx[] = {0x30, 0x20, 0x10, 0, 0xEE, 0xEE, 0xEE, 0xEE, 0x60, 0x50, 0x40, 0};
    const struct {
        int32_t type;
        const uint8_t* bytes;
        int32_t rowBytes;
    } layouts[] = {{2, bgr, 4}, {3, xrgb, 8}, {4, bgrx, 8}};
    for (const auto& layout : layouts) {
        RuntimeObject* p = build(1, 2, layout.type, layout.bytes, layout.rowBytes);
        ASSERT_NE(p, nullptr) << layout.type;
        EXPECT_EQ(Pixels(p), (std::vector<uint32_t>{0x102030, 0x405060})) << layout.type;
        RuntimeUnlockObject(p);
    }
    // Two pixels of three bytes need 6 bytes in a row, so 5 is refused before any pixel is read.
    EXPECT_EQ(build(2, 2, 1, rgb, 5), nullptr) << "rows shorter than the pixels";
    EXPECT_EQ(build(0, 2, 1, rgb, 8), nullptr);
    // The row length is correct for this width, 40000 times 3, so only the limit on the width can
    // cause the refusal. It has to come before reading, because the buffer holds just 16 bytes.
    EXPECT_EQ(build(40000, 1, 1, rgb, 120000), nullptr) << "wider than a picture can be";
    EXPECT_EQ(build(2, 2, 5, rgb, 8), nullptr);
    EXPECT_EQ(build(2, 2, 1, nullptr, 8), nullptr);
    EXPECT_EQ(SERVICE(ZEFABuildPictureFromPictureDescription)((void*)rgb, 0), nullptr);
    EXPECT_EQ(SERVICE(ZEFABuildPictureFromGWorld)((void*)rgb, 0), nullptr);

    // Descriptions: the pixmap and its size, depth and Transparent.
    pictureTransparentSetter(picture, 0, 1);
    ZEFApictureDescription description = {};
    // Filling a description also locks the picture, so each successful call is paired with an
    // unlock.
    SERVICE(lockPictureDescription)(picture, &description);
    EXPECT_EQ(description.kind, 6);
    EXPECT_NE(description.handle, nullptr);
    EXPECT_EQ(description.width, 2);
    EXPECT_EQ(description.height, 2);
    EXPECT_EQ(description.depth, 24);
    EXPECT_EQ(description.transparent, 1);
    auto unlock = SERVICE(unlockPictureDescription);
    unlock(picture);
    auto lockFlagged = SERVICE(ZEFALockPictureDescription);
    ZEFApictureDescription flagged = {};
    // This variant reports success in its result. For a null picture it returns 0, and no unlock
    // follows.
    EXPECT_EQ(lockFlagged(picture, &flagged, 6), 1);
    EXPECT_EQ(flagged.handle, description.handle);
    unlock(picture);
    EXPECT_EQ(lockFlagged(nullptr, &flagged, 6), 0);
    SERVICE(ZEFAPictureClearCache)(picture);

    // Masks: the current one only when asked not to make one.
    auto mask = SERVICE(ZEFAGetPictureMask);
    // The second argument decides whether a missing mask is created. Once made, the mask belongs
    // to the picture, so asking again gives the same object, each time with a reference the caller
    // must release.
    EXPECT_EQ(mask(picture, 0), nullptr);
    RuntimeObject* made = mask(picture, 1);
    ASSERT_NE(made, nullptr);
    RuntimeObject* current = mask(picture, 0);
    EXPECT_EQ(current, made);
    RuntimeUnlockObject(current);
    RuntimeUnlockObject(made);

    // Drawing a picture and styles through a Graphics object.
    auto* surface = new DrawablePane(QZ::Rect{0, 0, 4, 4}, 32, 0);
    RuntimeObject* g = NewGraphicsObject(surface->getGraphics());
    ASSERT_NE(g, nullptr);
    // The target is 2 by 2, the same size as the picture, so nothing is scaled and the surface's
    // pixel (1, 1) is the picture's first, 0x102030.
    QZ::Rect where = {1, 1, 3, 3};
    SERVICE(ZEFADrawPicturePrimitive)(
        g, picture, &where, 0);
    QZ::RGBColor c;
    reinterpret_cast<RuntimeGraphics*>(g)->mGraphics->getPixel(1, 1, c);
    // Channels are 16 bits wide, and the shift leaves the upper 8. Red and blue are both checked,
    // so a swap of the two would be noticed.
    EXPECT_EQ(c.red >> 8, 0x10);
    EXPECT_EQ(c.blue >> 8, 0x30);
    EXPECT_EQ(SERVICE(ZEFAGraphicsDC)(g), (void*)surface->GetGC());
    EXPECT_EQ(SERVICE(ZEFAGraphicsGdkDrawable)(g), (void*)surface->GetGdkDrawable());

    ZEFAfontStyle style = {};
    style.font = string("Serif").ExtractStringStorage();
    style.size = 17;
    style.colour = 0x112233;
    style.bold = 1;
    style.underline = 1;
    SERVICE(ZEFASetGraphicsStyle)(g, &style);
    // The Graphics object keeps the font name for itself, so the record's reference can be given
    // back right after the call.
    RuntimeUnlockString(style.font);
    // A record holding a string the plug-in still needs: that string loses
    // the record's reference.
    stringStorage* other = string("Other").ExtractStringStorage();
    // A second reference stands for the plug-in's own. Reading the style replaces the font in the
    // record and releases what was there, so the count falls from 2 to 1 and the string survives.
    RuntimeLockString(other);
    ZEFAfontStyle read = {};
    read.font = other;
    // A value other than 0, so the check below proves that the service writes this field too.
    read.unused = 9;
    SERVICE(ZEFAGetGraphicsFontStyle)(g, &read);
    EXPECT_EQ(References(other), 1);
    RuntimeUnlockString(other);
    EXPECT_EQ(string(read.font), string("Serif"));
    EXPECT_EQ(read.size, 17);
    EXPECT_EQ(read.colour, 0x112233);
    EXPECT_EQ(read.bold, 1);
    EXPECT_EQ(read.italic, 0);
    EXPECT_EQ(read.underline, 1);
    EXPECT_EQ(read.unused, 0);
    RuntimeUnlockString(read.font);
    // A zeroed record has no earlier font to release, and the service must cope with that.
    ZEFAfontStyle empty = {};
    SERVICE(ZEFAGetGraphicsFontStyle)(g, &empty);
    EXPECT_EQ(string(empty.font), string("Serif")) << "a record without a name works";
    RuntimeUnlockString(empty.font);
    RuntimeUnlockObject(g);
    // The surface is reference counted and not deleted directly; the Graphics object drawing on it
    // is released first.
    surface->removeReference();
    RuntimeUnlockObject(picture);
}

// Builds a small window with two nested controls by hand and then asks each control service about
// them. Every control needs its record fields, its entry in the view and its pane to agree,
// because different services read different ones of these.
void ControlsUnderX()
{
    CompiledSubclass cls(RectControlClass());
    auto* w = new NativeWindow("services", R(100, 100, 300, 200));
    WindowObject windowObject;
    // Controls without panes of their own kind: panes of the pane tree,
    // one inside the other, as a group box holds its controls.
    auto newControl = [&](const char* name, QZ::Rect bounds) {
        RuntimeObject* o = cls.New();
        RuntimeControl* control = reinterpret_cast<RuntimeControl*>(o);
        control->mName = string(name).ExtractStringStorage();
        control->mBounds = bounds;
        control->mVisible = 1;
        control->mEnabled = 1;
        control->mWindowPane = w;
        control->m_view = windowObject.view;
        // The control is entered in the view's table as well, and the additional reference
        // accounts for that second holder.
        RuntimeLockObject(o);
        reinterpret_cast<RuntimeView*>(windowObject.view)->controls->AddEntry(string(name), o);
        control->mPane = new ContainerPane(w, 0, bounds);
        // Gives the pane a real widget, which the control handle is compared with later.
        Place(control->mPane, gtk_drawing_area_new());
        return control;
    };
    RuntimeControl* group = newControl("group", R(10, 10, 150, 90));
    RuntimeControl* inner = newControl("inner", R(20, 20, 60, 40));
    // Neither pane was told its parent. The inner bounds, 20 to 60 by 20 to 40, lie within the
    // group's 10 to 150 by 10 to 90, and the group was made first.
    EXPECT_EQ(inner->mPane->GetParent(), group->mPane);
    w->Show();

    RuntimeObject* innerObject = &inner->header;
    stringStorage* name = SERVICE(ZEFAGetControlName)(innerObject);
    EXPECT_EQ(string(name), string("inner"));
    RuntimeUnlockString(name);
    QZ::Rect bounds = {};
    SERVICE(GetControlBounds)(innerObject, &bounds);
    EXPECT_EQ(bounds.left, 20);
    EXPECT_EQ(bounds.bottom, 40);
    // A call without a place for the result must simply return.
    SERVICE(PluginGetControlBounds)(innerObject, nullptr);
    EXPECT_EQ(SERVICE(GetControlVisible)(innerObject), 1);
    SERVICE(SetControlVisible)(innerObject, 0);
    EXPECT_EQ(SERVICE(GetControlVisible)(innerObject), 0);
    // Made visible again, since the focus and drawing checks below use the same control.
    SERVICE(SetControlVisible)(innerObject, 1);
    EXPECT_EQ(SERVICE(GetTabPanelVisible)(innerObject), 1);
    EXPECT_EQ(SERVICE(GetTabPanelVisible)(nullptr), 0);
    // The expected value is taken from the pane's active state, not from the mEnabled field set on
    // the control above.
    EXPECT_EQ(SERVICE(ZEFAGetControlEnabled)(innerObject),
              inner->mPane->mActive ? 1 : 0);

    auto getParent = SERVICE(ZEFAGetControlParent);
    EXPECT_EQ(getParent(innerObject), &group->header);
    EXPECT_EQ(getParent(&group->header), nullptr) << "placed directly in the window";
    EXPECT_EQ(SERVICE(getControlWindow)(innerObject), windowObject.view);
    EXPECT_EQ(SERVICE(ZEFAGetControlHandle)(innerObject), (void*)inner->mPane->mWidget);
    EXPECT_EQ(SERVICE(ZEFAGetWindowHandle)(nullptr), nullptr);
    EXPECT_EQ(SERVICE(ZEFAIsHIViewWindow)(windowObject.view), 0);
    SERVICE(ZEFASetAccelerator)(innerObject, nullptr);

    // Focus: set, set again (nothing changes), taken away.
    auto getFocus = SERVICE(ZEFAGetControlFocus);
    auto setFocus = SERVICE(ZEFASetControlFocus);
    // Enabled by hand, so that a refusal of the focus cannot be put down to a disabled pane.
    inner->mPane->mEnabled = 1;
    setFocus(innerObject, 1);
    // A ContainerPane takes no focus: nothing happens.
    EXPECT_EQ(getFocus(innerObject), 0);
    // Sets the focus on the pane directly, past the refusal just seen, so that reading and
    // clearing it can still be tested.
    SetFocusPane(inner->mPane);
    EXPECT_EQ(getFocus(innerObject), 1);
    setFocus(innerObject, 1);
    EXPECT_EQ(GetFocusPane(), inner->mPane);
    setFocus(innerObject, 0);
    EXPECT_EQ(GetFocusPane(), nullptr);

    // The invalidation calls return nothing, so all that is checked is that they complete.
    SERVICE(ZEFAInvalidateControl)(innerObject);
    SERVICE(ZEFAInvalidateControlRect)(innerObject, 20,
                                                                                                    20, 30, 30);
    RuntimeObject* g = SERVICE(ZEFAGetControlGraphics)(innerObject);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->refCount, 1);
    // The Graphics object must draw on the control's own pane and not on the window's.
    EXPECT_EQ(reinterpret_cast<RuntimeGraphics*>(g)->mGraphics->mPane, static_cast<Pane*>(inner->mPane));
    RuntimeUnlockObject(g);
    EXPECT_EQ(SERVICE(ZEFAGetControlGraphics)(nullptr), nullptr);

    // The inner control goes before the group that contains it, and both go before the window is
    // closed.
    ReleaseControl(inner);
    ReleaseControl(group);
    w->Close();
    Settle();
}

TEST(PluginServicesDeathTest, ControlsDrawingAndPicturesUnderX)
{
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    // The fast style forks this process and runs the statement directly, without starting the test
    // program anew.
    GTEST_FLAG_SET(death_test_style, "fast");
    // GTK is used in the child alone, so none of its state reaches the other tests. A failed check
    // inside has to show in the exit code, which must be 0.
    EXPECT_EXIT(RunGtkChecksInChild([] {
                    PicturesUnderX();
                    ControlsUnderX();
                }),
                ::testing::ExitedWithCode(0), "");
}

}  // namespace

// ---------------------------------------------------------------------------
// Reflection, on a run-time class made as compiled code makes one.

struct Gadget {
    // The header comes first, so a RuntimeObject pointer and a Gadget pointer are the same address
    // and the casts below hold. The property table refers to the other fields by their offsets.
    RuntimeObject header;
    double ratio;
    int32_t level;
    stringStorage* label;
    uint8_t on;
};

int32_t Add(RuntimeObject*, int32_t a, int32_t b)
{
    return a + b;
}

void SetLevel(RuntimeObject* o, int32_t value)
{
    reinterpret_cast<Gadget*>(o)->level = value;
}

int32_t Speed(RuntimeObject*)
{
    return 88;
}

// Fills table entries for which only the signature is examined, never the effect.
void Noop(RuntimeObject*) {}

// Fills the class tables by hand with link strings, the form in which compiled code describes its
// members. The reflection services must turn these strings back into readable declarations.
class GadgetClass {
public:
    GadgetClass()
    {
        // Room for 5 methods, 1 shared method and 4 properties. The tables are sized by these
        // numbers, so adding an entry below means raising the matching count.
        cls = RuntimeNewClass(nullptr, 5, 0, 0, 1, 4);
        cls->instanceSize = sizeof(Gadget);
        // After the name comes the result type between percent signs, then the parameters: i is an
        // Integer and o<Gadget> the object itself. So this entry reads as a function of a Gadget
        // and two Integers that returns an Integer.
        Method(0, (void*)Add, "Gadget.Add%i%o<Gadget>ii");
        // The equals sign marks an assigning method, whose last parameter is declared with
        // Assigns. An empty result type makes it a Sub.
        Method(1, (void*)SetLevel, "Gadget.=Level%%o<Gadget>i");
        // A before a type means an array and & means ByRef, so Ai&s is an Integer array followed
        // by a String by reference.
        Method(2, (void*)Noop, "Gadget.Fill%%o<Gadget>Ai&s");
        Method(3, (void*)Speed, "Gadget.Speed%i%o<Gadget>");
        // Takes up an index without having a function: it is counted, but cannot be retrieved.
        Method(4, nullptr, "Gadget.Nothing%%o<Gadget>");
        cls->staticMethodTable[0] = {(void*)Noop, string("Gadget.Reset%%").ExtractStringStorage()};
        // The 1 is a marker, not an address: it asks for the generic accessor matching the type
        // letter, with the field's offset as parameter. Null means there is no accessor, as for
        // the setter of Level.
        Property(0, "Ratio%d", offsetof(Gadget, ratio), (void*)1, (void*)1);
        Property(1, "Level%i", offsetof(Gadget, level), (void*)1, nullptr);
        Property(2, "Label%s", offsetof(Gadget, label), (void*)1, (void*)1);
        Property(3, "On%b", offsetof(Gadget, on), (void*)1, (void*)1);
    }
    RuntimeObject* New() { return RuntimeNewObject(cls); }
    RuntimeClass* cls;

private:
    void Method(int i, void* function, const char* link)
    {
        cls->methodTable[i] = {function, string(link).ExtractStringStorage()};
    }
    void Property(int i, const char* link, int32_t parameter, void* getter, void* setter)
    {
        cls->propertyTable[i] = {string(link).ExtractStringStorage(), parameter, getter, setter};
    }
};

TEST(PluginReflection, MethodsAndPropertiesAsDeclarations)
{
    GadgetClass gadget;
    auto count = SERVICE(ZEFACountClassMethods);
    auto method = SERVICE(ZEFAGetClassMethod);
    EXPECT_EQ(count(gadget.cls), 6) << "methods and shared methods";
    const char* const expected[] = {
        "Function Add(param0 As Gadget, param1 As Integer, param2 As Integer) As Integer",
        "Sub Level(param0 As Gadget, Assigns param1 As Integer)",
        "Sub Fill(param0 As Gadget, param1() As Integer, ByRef param2 As String)",
        "Function Speed(param0 As Gadget) As Integer",
        nullptr,
        "Sub Reset()",
    };
    // Indices 0 to 4 are the methods and 5 is the shared method. Since an entry without function
    // is still counted, a caller looping up to the count must check the result each time.
    for (int32_t i = 0; i < 6; ++i) {
        void* function = nullptr;
        stringStorage* declaration = nullptr;
        const int32_t found = method(gadget.cls, i, &function, &declaration);
        if (!expected[i]) {
            EXPECT_EQ(found, 0) << "an entry without function";
            continue;
        }
        ASSERT_EQ(found, 1) << i;
        EXPECT_STREQ(stringStorage::CString(declaration), expected[i]);
        RuntimeUnlockString(declaration);
    }
    // Valid indices run from 0 to 5, so 6 is the first one beyond the end.
    EXPECT_EQ(method(gadget.cls, 6, nullptr, nullptr), 0);
    EXPECT_EQ(method(gadget.cls, -1, nullptr, nullptr), 0);
    {
        AlertRecorder alerts;
        EXPECT_EQ(count(nullptr), 0);
        EXPECT_TRUE(alerts.firedOnce("../Common/plugin", 1648, "classDef"));
    }

    auto countProperties = SERVICE(ZEFACountClassProperties);
    auto property =
        SERVICE(ZEFAGetClassProperty);
    EXPECT_EQ(countProperties(gadget.cls), 4);
    EXPECT_EQ(countProperties(nullptr), 0);
    void* getter = nullptr;
    void* setter = nullptr;
    int32_t parameter = 0;
    stringStorage* declaration = nullptr;
    ASSERT_EQ(property(gadget.cls, 0, &getter, &setter, &parameter, &declaration), 1);
    // The marker 1 in the table is not passed on; the letter d selected the Double accessor in its
    // place.
    EXPECT_EQ(getter, (void*)doubleGetter);
    EXPECT_EQ(setter, (void*)doubleSetter);
    EXPECT_EQ(parameter, (int32_t)offsetof(Gadget, ratio));
    EXPECT_STREQ(stringStorage::CString(declaration), "Ratio As Double");
    RuntimeUnlockString(declaration);
    // Places for the parameter and the declaration may be left out when they are not wanted.
    ASSERT_EQ(property(gadget.cls, 1, &getter, &setter, nullptr, nullptr), 1);
    EXPECT_EQ(getter, (void*)intGetter);
    EXPECT_EQ(setter, nullptr);
    EXPECT_EQ(property(gadget.cls, 4, &getter, &setter, nullptr, nullptr), 0);
    EXPECT_EQ(property(nullptr, 0, &getter, &setter, nullptr, nullptr), 0);
}

TEST(PluginReflection, FunctionsByPrototype)
{
    // The intrinsic functions are shared by the whole process, so they are created only if no
    // earlier test has done so.
    if (CountIntrinsicFunctions() == 0) CreateIntrinsicFunctions();
    GadgetClass gadget;
    RuntimeObject* o = gadget.New();
    auto loadMethod = SERVICE(ZEFALoadObjectMethod);
    // The prototype leaves out the object itself: two Integers here match the link string that
    // lists a Gadget and two Integers. The name is compared without regard to case, and parameter
    // names play no part.
    EXPECT_EQ(loadMethod(o, "add(a As Integer, b As Integer) As Integer"), (void*)Add);
    EXPECT_EQ(loadMethod(o, "Add(a As Integer) As Integer"), nullptr) << "another parameter count";
    EXPECT_EQ(loadMethod(o, "Add(a As Integer, b As Integer) As String"), nullptr);
    EXPECT_EQ(loadMethod(o, "Fill(a() As Integer, ByRef s As String)"), (void*)Noop);
    EXPECT_EQ(loadMethod(o, "Fill(a() As Integer, s As String)"), nullptr) << "ByRef differs";
    EXPECT_EQ(loadMethod(o, "Add(a As"), nullptr) << "does not parse";
    EXPECT_EQ(loadMethod(nullptr, "Add(a As Integer, b As Integer) As Integer"), nullptr);

    auto loadGlobal = SERVICE(ZEFALoadGlobalMethod);
    void* abs = loadGlobal("Math", "ABS(x As Double) As Double");
    EXPECT_NE(abs, nullptr);
    // The result must be the very function registered for Abs, which also shows that the name is
    // found in another case.
    EXPECT_EQ(abs, GetIntrinsicFunction(string("Abs"))->implementations[0].function);
    // Three ways to miss: a wrong number of parameters, a wrong parameter type and an unknown
    // name. Each gives null, so a plug-in cannot get a function whose signature differs from the
    // one it will call.
    EXPECT_EQ(loadGlobal("", "Abs(x As Double, y As Double) As Double"), nullptr);
    EXPECT_EQ(loadGlobal("", "Abs(x As Integer) As Double"), nullptr);
    EXPECT_EQ(loadGlobal("", "NoSuchFunctionAnywhere() As Double"), nullptr);
    RuntimeUnlockObject(o);
}

TEST(PluginReflection, PropertiesByName)
{
    GadgetClass gadget;
    RuntimeObject* o = gadget.New();
    Gadget* g = reinterpret_cast<Gadget*>(o);
    auto getInt = SERVICE(ZEFAGetPropValueInt);
    auto getDouble = SERVICE(ZEFAGetPropValueDouble);
    auto getString = SERVICE(ZEFAGetPropValueString);
    auto getObject = SERVICE(ZEFAGetPropValueObject);
    auto getBool = SERVICE(ZEFAGetPropValueBool);
    auto setInt = SERVICE(ZEFASetPropValueInt);
    auto setDouble = SERVICE(ZEFASetPropValueDouble);
    auto setString = SERVICE(ZEFASetPropValueString);
    auto setObject = SERVICE(ZEFASetPropValueObject);
    auto setBool = SERVICE(ZEFASetPropValueBoolean);

    int32_t i = 0;
    double d = 0;
    g->ratio = 2.9;
    // The property is a Double, so the service converts while reading: 2.9 becomes 2, and -2.9
    // below becomes -2, where rounding down would give -3.
    EXPECT_EQ(getInt(o, "ratio", &i), 1);
    EXPECT_EQ(i, 2) << "cut toward zero";
    g->ratio = -2.9;
    EXPECT_EQ(getInt(o, "Ratio", &i), 1);
    EXPECT_EQ(i, -2);
    EXPECT_EQ(getDouble(o, "Ratio", &d), 1);
    EXPECT_EQ(d, -2.9);
    g->level = 7;
    EXPECT_EQ(getDouble(o, "Level", &d), 1);
    EXPECT_EQ(d, 7.0);

    EXPECT_EQ(setInt(o, "Level", 3), 0) << "read-only: no setter";
    // A failed set must leave the field alone, not merely report 0.
    EXPECT_EQ(g->level, 7);
    EXPECT_EQ(setInt(o, "Ratio", 4), 1);
    EXPECT_EQ(g->ratio, 4.0);
    EXPECT_EQ(setDouble(o, "Ratio", 1.25), 1);
    EXPECT_EQ(g->ratio, 1.25);
    EXPECT_EQ(setDouble(o, "Label", 1.25), 0) << "a String takes no number";

    string text("hello");
    EXPECT_EQ(setString(o, "Label", text.GetStringStorage()), 1);
    stringStorage* read = nullptr;
    EXPECT_EQ(getString(o, "LABEL", &read), 1);
    EXPECT_STREQ(stringStorage::CString(read), "hello");
    // The string read carries a reference of its own, apart from the one the property holds.
    RuntimeUnlockString(read);
    EXPECT_EQ(getString(o, "Level", &read), 0);

    bool b = false;
    // Both values are stored in turn, so a setter that ignored its argument would fail one of the
    // two checks.
    EXPECT_EQ(setBool(o, "On", false), 1);
    EXPECT_EQ(g->on, 0);
    EXPECT_EQ(setBool(o, "On", true), 1);
    EXPECT_EQ(getBool(o, "On", &b), 1);
    EXPECT_TRUE(b);

    // Without such a property: a getter method of that name, then the
    // object itself for "Value" and the type's own name.
    EXPECT_EQ(getInt(o, "Speed", &i), 1);
    EXPECT_EQ(i, 88);
    EXPECT_EQ(getInt(o, "NoSuchThing", &i), 0);
    RuntimeObject* itself = nullptr;
    EXPECT_EQ(getObject(o, "Value", &itself), 1);
    EXPECT_EQ(itself, o);
    // One reference from creation and one from the read just made.
    EXPECT_EQ(o->refCount, 2) << "with one more reference";
    RuntimeUnlockObject(itself);
    // The fallback to the object itself works for reading only, as an object cannot be replaced
    // through its own name.
    EXPECT_EQ(setObject(o, "Value", o), 0);

    // A Variant exercises the fallbacks on a class of the runtime's own. The one stored Integer,
    // 42, is read as an Integer, as a Double and as a String, and each service must deliver its
    // own type.
    RuntimeObject* v = intToVariant(42);
    EXPECT_EQ(getInt(v, "IntegerValue", &i), 1);
    EXPECT_EQ(i, 42);
    EXPECT_EQ(getInt(v, "Type", &i), 1);
    EXPECT_EQ(i, VarType(v));
    EXPECT_EQ(getDouble(v, "Value", &d), 1);
    EXPECT_EQ(d, 42.0);
    stringStorage* shown = nullptr;
    EXPECT_EQ(getString(v, "StringValue", &shown), 1);
    EXPECT_STREQ(stringStorage::CString(shown), "42");
    RuntimeUnlockString(shown);
    RuntimeUnlockObject(v);
    RuntimeUnlockObject(o);
}
