// Plug-in control classes: registration of their records, and under X the
// test plug-in libqzsketch.so (libraries/sketch_plugin.c, built apart like
// any plug-in) loaded through the resolver, its controls placed on a native
// window: drawing through the Graphics the redraw callback is given, the
// mouse taken by a press answered True, an event fired by the plug-in, a
// window closed from inside a callback, and a widget of the plug-in's own.
#include "Common/framework/SubPaneWatcher.h"
#include "Common/graphics/GraphicsClasses.h"
#include "Common/kernel/IntrinsicClasses.h"
#include "Common/kernel/KernelClasses.h"
#include "Common/kernel/RuntimeMain.h"
#include "Common/plugins/LoadedClass.h"
#include "Common/plugins/PluginControls.h"
#include "Common/plugins/PluginLoading.h"
#include "Common/plugins/RuntimeCustomControlPane.h"
#include "../controls/ControlFixtures.h"
#include "LoadingPlugin.h"
#include "support/AlertRecorder.h"
#include "support/GtkChecks.h"
#include "support/Screenshot.h"

#include <dlfcn.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace controltest;
using namespace panetest;

namespace {

// Gives nullptr both when the name is not in the map and when the map itself does not exist yet.
// The lookup takes a name whatever its case: below, "regdial" finds the control registered as
// "RegDial".
LoadedControl* Registered(const char* name)
{
    LoadedControl* loaded = nullptr;
    if (gLoadedControlMap) gLoadedControlMap->GetEntry(string(name), loaded);
    return loaded;
}

// Walks the definition's own property list and gives nullptr when no entry has the name, so check
// the result before using it.
InstanceVariable* Property(ObjectDefinition* definition, const char* name)
{
    for (InstanceVariable* p = definition->GetPropertyListHead(); p; p = p->Next()) {
        if (p->name == name) return p;
    }
    return nullptr;
}

// Both bodies stay empty: the callbacks only have to be callable, and the address of Redrawn is
// compared after registration.
void Constructed(RuntimeObject*) {}
void Redrawn(RuntimeObject*, RuntimeObject*) {}

TEST(PluginControlRegistration, VersionsDecideTheHandling)
{
    // The callbacks, properties and control records are static because the classes made from them
    // stay in gLoadedControlMap after the case has ended.
    static ZEFAcontrolCallbacks callbacks = {};
    callbacks.constructor = Constructed;
    callbacks.redraw = Redrawn;
    // The property has no getter or setter of its own and lies at byte 4 of the plug-in's data.
    // That data begins at instance byte 104, so the generic accessors must get 104 + 4 = 108.
    static ZEFAproperty current[] = {{nullptr, "Level", "Integer", 0, kZEFAnoImplementation, kZEFAnoImplementation,
                                      4, {0, 0, 0}}};
    // Asks for 8 bytes of data. The three values after the version-3 fields are poison: reading 99
    // event instances at address 1 would crash the test.
    static ZEFAcontrol v3 = {3, "RegDial", 8, kZEFAControlIsControl, {0, 0, 0, 0}, current, 1, nullptr, 0,
                             nullptr, 0, &callbacks, 0,
                             // beyond a version-3 record: never read
                             reinterpret_cast<ZEFAeventInstance*>(1), 99, "Nonsense"};
    static ZEFAcontrol v2 = {2, "RegOld", 0, 0, {0, 0, 0, 0}, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0,
                             nullptr, 0, nullptr};
    static ZEFApropertyV1 oldProperties[] = {{nullptr, "Speed", "Integer", 0, 4}};
    // A version-1 record has its own layout, with two reserved values instead of four and
    // properties without the longer tail, so registration has to convert it.
    static ZEFAcontrolV1 v1 = {1, "RegGauge", 12, 0, {7, 8}, oldProperties, 1, nullptr, 0, nullptr, 0, &callbacks,
                               0};
    {
        // The plug-in counts as loading only inside these braces. Its destructor clears
        // loadingPlugin before the checks, while the plug-in's record stays in gLoadedPlugins.
        Loading plugin(6);
        PluginRegisterControl(&v3);
        PluginRegisterControl(&v2);
        PluginRegisterControl(&v1);
    }
    EXPECT_EQ(Registered("RegOld"), nullptr) << "version 2 is ignored, whatever the plug-in's version";

    LoadedControl* dial = Registered("regdial");
    ASSERT_NE(dial, nullptr);
    EXPECT_EQ(dial->self, dial);
    // Registration writes into the plug-in's own record where its data starts in an instance. With
    // 8 bytes of data the object ends at 104 + 8 = 112, the size checked below.
    EXPECT_EQ(v3.dataOffset, 104);
    EXPECT_EQ(dial->definition.super, ControlClass()) << "flag 0x04";
    EXPECT_EQ(dial->definition.objectSize, 112);
    EXPECT_EQ(dial->callbacks.redraw, Redrawn) << "the table is copied";
    EXPECT_EQ(dial->definition.interfaces, nullptr);
    ASSERT_NE(dial->definition.hookInstances, nullptr);
    EXPECT_EQ(dial->definition.hookInstances->name, string("CreatePane"));
    EXPECT_EQ(dial->definition.hookInstances->next, nullptr) << "no event instances below version 4";
    EXPECT_EQ(Property(&dial->definition, "Level")->parameter, 108);

    LoadedControl* gauge = Registered("RegGauge");
    ASSERT_NE(gauge, nullptr);
    EXPECT_EQ(gauge->definition.super, RectControlClass());
    EXPECT_EQ(v1.dataOffset, 104) << "written back into the old record";
    // The class refers to a version-4 record made from the old one. The first reserved value, 7,
    // is carried over.
    EXPECT_EQ(gauge->record->version, 4);
    EXPECT_EQ(gauge->record->reserved[0], 7);
    EXPECT_EQ(gauge->record->reserved[2], 100);
    InstanceVariable* speed = Property(&gauge->definition, "Speed");
    ASSERT_NE(speed, nullptr);
    EXPECT_EQ(speed->parameter, 108) << "generic accessors at instance byte 108";

    // An instance gets the construct hook, its class record and the
    // plug-in's constructor; its subclass too.
    CompiledSubclass sub(&gauge->definition);
    RuntimeObject* o = sub.New();
    // The same object is read through two layouts. Although its class is a subclass, mControl must
    // still lead to the record of the plug-in's class, since that is how the callbacks are found
    // from an instance.
    EXPECT_EQ(reinterpret_cast<CustomObject*>(o)->mControl, gauge);
    EXPECT_EQ(reinterpret_cast<RuntimeControl*>(o)->mEnabled, 1);
    RuntimeUnlockObject(o);
}

// Sizes or counts that cannot be right: refused, with an alert naming the
// plug-in's library and the control; nothing registered.
TEST(PluginControlRegistration, RecordsThatDoNotFitAreRefused)
{
    // Each record below is wrong in a single respect, so a refusal points to one check. Here the
    // data size is below zero.
    static ZEFAcontrol negative = {4, "RegNegative", -8, 0, {0, 0, 0, 0}, nullptr, 0, nullptr, 0, nullptr, 0,
                                   nullptr, 0, nullptr, 0, nullptr};
    // 0x7FFFFFF0 is 2147483632. Adding the 104 bytes before the plug-in's data gives 2147483736,
    // more than a signed 32-bit size can hold, so the sum must not be trusted to stay positive.
    static ZEFAcontrol huge = {4, "RegHuge", 0x7FFFFFF0, 0, {0, 0, 0, 0}, nullptr, 0, nullptr, 0, nullptr, 0,
                               nullptr, 0, nullptr, 0, nullptr};
    // Three properties are announced but the array pointer is null.
    static ZEFAcontrol noArray = {4, "RegNoArray", 0, 0, {0, 0, 0, 0}, nullptr, 3, nullptr, 0, nullptr, 0,
                                  nullptr, 0, nullptr, 0, nullptr};
    static ZEFAmethodDefinition methods[1] = {{nullptr, nullptr, "M()"}};
    // The methods array is real here, which leaves the count of -1 as the only thing wrong.
    static ZEFAcontrol negativeCount = {4, "RegNegCount", 0, 0, {0, 0, 0, 0}, nullptr, 0, methods, -1, nullptr, 0,
                                        nullptr, 0, nullptr, 0, nullptr};
    // Two event instances without an array. The record must be version 4, because those fields are
    // not read in older records.
    static ZEFAcontrol handlers = {4, "RegHandlers", 0, 0, {0, 0, 0, 0}, nullptr, 0, nullptr, 0, nullptr, 0,
                                   nullptr, 0, nullptr, 2, nullptr};
    // The old layout must pass through the same size check as the current one.
    static ZEFAcontrolV1 oldNegative = {1, "RegOldNegative", -1, 0, {0, 0}, nullptr, 0, nullptr, 0, nullptr, 0,
                                        nullptr, 0};
    for (void* record : {(void*)&negative, (void*)&huge, (void*)&noArray, (void*)&negativeCount, (void*)&handlers,
                         (void*)&oldNegative}) {
        // This cast also serves the version-1 record: both layouts begin with the version and then
        // the name. No field further on may be read this way.
        const char* name = static_cast<ZEFAcontrol*>(record)->name;
        // A fresh recorder for each record makes the count below that record's own. It must exist
        // before the registration that raises the alert.
        AlertRecorder alerts;
        {
            Loading plugin(6);
            PluginRegisterControl(record);
        }
        EXPECT_EQ(Registered(name), nullptr) << name;
        ASSERT_EQ(alerts.count(), 1u) << name;
        const std::string message = alerts.alerts()[0].message;
        EXPECT_NE(message.find(name), std::string::npos) << message;
        // The registration runs in-process, so the library named is the test program itself.
        EXPECT_NE(message.find("plugins_tests"), std::string::npos) << "names the library: " << message;
    }
}

// ---------------------------------------------------------------------------
// Under X, with the test plug-in.

struct Sketch {
    // Each callback adds an entry ending in a semicolon, so comparing the whole text checks the
    // order of the callbacks as well as their arguments.
    const char* (*log)();
    void (*clearLog)();
    void (*closeWith)(void (*)(RuntimeObject*));
};

// The callback given to the plug-in receives just the control's object, so the window to close
// reaches it through this variable, set before the first event.
NativeWindow* sWindow;

void CloseWindow(RuntimeObject*)
{
    sWindow->Close();
}

// Never cleared, so it can be compared with a single entry only after the first press; later
// presses may add to it.
std::string TouchedLog;

void Touched(RuntimeObject*, int32_t x, int32_t y)
{
    TouchedLog += "Touched " + std::to_string(x) + "," + std::to_string(y) + ";";
}

// The library is never closed: its classes and callbacks are used until the process ends.
// RTLD_LOCAL keeps its symbols out of the global scope, which is why they are fetched through the
// handle. On failure the returned members are null, and the caller checks log before going on.
Sketch LoadSketch()
{
    void* library = dlopen(PLUGIN_LIBRARY_DIR "/libqzsketch.so", RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(library, nullptr) << dlerror();
    Sketch sketch = {};
    if (!library) return sketch;
    sketch.log = reinterpret_cast<const char* (*)()>(dlsym(library, "SketchLog"));
    sketch.clearLog = reinterpret_cast<void (*)()>(dlsym(library, "SketchClearLog"));
    sketch.closeWith = reinterpret_cast<void (*)(void (*)(RuntimeObject*))>(dlsym(library, "SketchCloseWith"));
    auto main = reinterpret_cast<PluginMainProc>(dlsym(library, "ZEFAPluginMain"));
    // Must be alive while the plug-in's main runs, since the registrations made there take the
    // current plug-in from loadingPlugin.
    Loading plugin(1);
    main(PluginNameResolver);
    return sketch;
}

// Finds an event by name; its eventIndex is then the slot where a subclass installs a handler.
ObjectHook* Hook(ObjectDefinition* definition, const char* name)
{
    for (ObjectHook* h = definition->hooks; h; h = h->Next()) {
        if (h->name == name) return h;
    }
    return nullptr;
}

// Gives the one colour the widget's area shows, or 0xFFFFFFFF when there are several or no pixels.
// That value cannot be mistaken for a 24-bit colour such as 0x3366CC. The set passed in receives
// what was found, for the failure message.
uint32_t Colour(GdkPixbuf* shown, GtkWidget* widget, std::set<uint32_t>* all = nullptr)
{
    const std::vector<uint32_t> pixels = PixelsOver(shown, widget);
    std::set<uint32_t> distinct(pixels.begin(), pixels.end());
    if (all) *all = distinct;
    return distinct.size() == 1 ? *distinct.begin() : 0xFFFFFFFF;
}

// Drags as the main loop reports them while the button is down, then the
// release at the same place.
void DragAndRelease(NativeWindow* w, int x, int y)
{
    CaptureMouseDrag(x, y);
    WarpTo(w, x, y);
    Feed(w, GDK_BUTTON_RELEASE, [](GdkEvent* e) {
        e->button.time = NextTime();
        e->button.button = 1;
    });
    Settle();
}

// The steps share one window, one control and the pointer's position, so their order matters: a
// later press happens where an earlier step left the pointer.
void SketchUnderX()
{
    GTKHelper::Init();
    addIntrinsicClass(GraphicsClass());
    Sketch sketch = LoadSketch();
    ASSERT_NE(sketch.log, nullptr);
    LoadedControl* loaded = Registered("Sketch");
    ASSERT_NE(loaded, nullptr);
    ObjectDefinition* definition = &loaded->definition;
    CompiledSubclass cls(definition);
    ObjectHook* touched = Hook(definition, "Touched");
    ASSERT_NE(touched, nullptr);
    cls.Handle(touched->eventIndex, (void*)Touched);

    auto* w = new NativeWindow("sketch", R(100, 100, 300, 200));
    sWindow = w;
    // Lives on the stack and is handed to the control, so it has to outlast it; the control is
    // released at the end of this function.
    WindowObject windowObject;
    RuntimeControl* control = NewControl(cls, w, &windowObject, "sketch", R(20, 30, 120, 90));
    RuntimeObject* object = &control->header;
    auto* pane = dynamic_cast<RuntimeCustomControlPane*>(control->mPane);
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(GTK_IS_DRAWING_AREA(pane->mWidget)) << "no widget of the plug-in's: a drawing area";
    w->Show();
    // Drawing comes from the main loop some time after Show, so the picture may be taken only once
    // the callback has been logged.
    EXPECT_TRUE(WaitFor([&] { return std::string(sketch.log()).find("redraw;") != std::string::npos; }));
    Settle();

    // The area shows the Colour the plug-in drew, and nothing beside it.
    EXPECT_TRUE(SaveWindowPNG(GTK_WIDGET(w->mGtkWindow), QZ_SCREENSHOT_DIR "/plugin_sketch.png"));
    GdkPixbuf* shown = WindowPicture(GTK_WIDGET(w->mGtkWindow));
    std::set<uint32_t> colours;
    EXPECT_EQ(Colour(shown, pane->mWidget, &colours), 0x3366CCu) << colours.size() << " colours";
    // The control spans x 20 to 120, so a square starting at x 140 lies wholly outside it and
    // would show drawing that was not clipped.
    const std::vector<uint32_t> beside = PixelsIn(shown, 140, 30, 40, 40);
    EXPECT_EQ(std::set<uint32_t>(beside.begin(), beside.end()).count(0x3366CC), 0u);
    g_object_unref(shown);

    // A property flagged to redraw: its generic setter stores and redraws.
    InstanceVariable* colour = Property(definition, "Colour");
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(colour->setter, (void*)intInvalidateSetter);
    sketch.clearLog();
    // Calls the setter as compiled code does, with the object, the property's parameter and the
    // value.
    reinterpret_cast<void (*)(RuntimeObject*, int32_t, int32_t)>(colour->setter)(object, colour->parameter, 0xCC2211);
    EXPECT_TRUE(WaitFor([&] { return std::string(sketch.log()).find("redraw;") != std::string::npos; }));
    Settle();
    shown = WindowPicture(GTK_WIDGET(w->mGtkWindow));
    EXPECT_EQ(Colour(shown, pane->mWidget), 0xCC2211u);
    g_object_unref(shown);

    // A press answered False: the event fired, the mouse not taken.
    sketch.clearLog();
    WarpTo(w, 40, 50);
    Press(w, NextTime());
    Settle();
    // The callback gets window coordinates: within the control, whose corner is at 20,30, the same
    // point would be 20,20.
    EXPECT_EQ(std::string(sketch.log()), "down 40,50;");
    EXPECT_EQ(TouchedLog, "Touched 40,50;") << "the plug-in fires its event through GetEventInstance";
    EXPECT_EQ(GetCaptureMouse(), nullptr);
    Feed(w, GDK_BUTTON_RELEASE, [](GdkEvent* e) {
        e->button.time = NextTime();
        e->button.button = 1;
    });

    // Answered True: drags and the release come to the pane.
    InstanceVariable* take = Property(definition, "TakeMouse");
    ASSERT_NE(take, nullptr);
    reinterpret_cast<void (*)(RuntimeObject*, int32_t, int32_t)>(take->setter)(object, take->parameter, 1);
    sketch.clearLog();
    // The pointer still rests at 40,50 from the step before.
    Press(w, NextTime());
    EXPECT_EQ(GetCaptureMouse(), pane);
    // 150,120 lies outside the control, which ends at 120,90, so these events can reach the pane
    // only because it holds the mouse.
    DragAndRelease(w, 150, 120);
    EXPECT_EQ(std::string(sketch.log()), "down 40,50;drag 150,120;up 150,120;");
    EXPECT_EQ(GetCaptureMouse(), nullptr);

    // Keys, command keys, state changes.
    sketch.clearLog();
    EXPECT_TRUE(pane->HandleKeyPress('a', 0, 0));
    EXPECT_TRUE(pane->HandleCmdKeyPress('b', 0, 1));
    pane->MovePane(pane->mBounds, 1);
    // 97 and 98 are the character codes of a and b. The command key adds 256 to the modifiers: 256
    // + 1 = 257. Moving the pane to the bounds it already has is still reported as a state change.
    EXPECT_EQ(std::string(sketch.log()), "key 97 0;key 98 257;state 8;");
    EXPECT_TRUE(pane->AcceptFocus()) << "flag 0x01";
    QZ::Rect update;
    EXPECT_TRUE(pane->UpdateBounds(&update));
    // The area to update reaches 4 pixels beyond the control: 20 - 4 = 16 on the left and 90 + 4 =
    // 94 at the bottom.
    EXPECT_EQ(update.left, 16);
    EXPECT_EQ(update.bottom, 94);

    // The release closes the window from inside the callback: the window
    // and the pane stay until the callback returns, then go.
    InstanceVariable* closeOnUp = Property(definition, "CloseOnUp");
    reinterpret_cast<void (*)(RuntimeObject*, int32_t, int32_t)>(closeOnUp->setter)(object, closeOnUp->parameter, 1);
    sketch.closeWith(CloseWindow);
    sketch.clearLog();
    // The pane is destroyed during the steps below, so neither pane nor w may be used after them.
    // The watcher can still be asked, and answers nullptr once the pane is gone.
    SubPaneWatcher watcher(pane);
    WarpTo(w, 40, 50);
    Press(w, NextTime());
    DragAndRelease(w, 45, 55);
    EXPECT_EQ(std::string(sketch.log()), "down 40,50;drag 45,55;up 45,55;closed;close;");
    EXPECT_EQ(watcher.GetPane(), nullptr) << "the pane went when the callback was done";
    EXPECT_EQ(gWindowList, nullptr);

    // The control goes: the plug-in's destructor, and no pane is touched.
    sketch.clearLog();
    // The control outlives its pane. No "destruct;" was logged when the window closed; it comes
    // with this release.
    ReleaseControl(control);
    EXPECT_EQ(std::string(sketch.log()), "destruct;");
}

// The plug-in hands over a widget and later drops its own reference: the
// pane's keeps it alive and in the window.
void KnobUnderX()
{
    // RTLD_NOLOAD gives a handle only if the library is already loaded, so SketchUnderX must have
    // run earlier in the same process.
    void (*letGo)() = reinterpret_cast<void (*)()>(
        dlsym(dlopen(PLUGIN_LIBRARY_DIR "/libqzsketch.so", RTLD_NOW | RTLD_NOLOAD), "KnobLetGo"));
    ASSERT_NE(letGo, nullptr);
    LoadedControl* loaded = Registered("Knob");
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->definition.super, ControlClass());
    CompiledSubclass cls(&loaded->definition);
    auto* w = new NativeWindow("knob", R(100, 100, 300, 200));
    WindowObject windowObject;
    RuntimeControl* control = NewControl(cls, w, &windowObject, "knob", R(10, 10, 90, 40));
    w->Show();
    GtkWidget* widget = control->mPane->mWidget;
    ASSERT_NE(widget, nullptr);
    ASSERT_TRUE(GTK_IS_LABEL(widget)) << G_OBJECT_TYPE_NAME(widget);
    // Others may hold references too, so the check below looks for a drop of exactly one instead
    // of a fixed number.
    const guint held = G_OBJECT(widget)->ref_count;
    letGo();
    Settle();
    EXPECT_EQ(G_OBJECT(widget)->ref_count, held - 1);
    ASSERT_TRUE(GTK_IS_LABEL(widget)) << "still alive: the pane holds its own reference";
    EXPECT_EQ(gtk_widget_get_parent(widget), w->mWidget);
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(widget)), "knob");
    EXPECT_FALSE(control->mPane->AcceptFocus()) << "no flag 0x01";
    // Here the control goes before its window, the reverse of the order in SketchUnderX.
    ReleaseControl(control);
    w->Close();
    Settle();
    EXPECT_EQ(gWindowList, nullptr);
}

TEST(PluginControlDeathTest, SketchAndKnobUnderX)
{
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    GTEST_FLAG_SET(death_test_style, "fast");
    // GTK is started in the child process and leaves the test program untouched. Both functions
    // share one child because the second needs the library and classes loaded by the first.
    EXPECT_EXIT(RunGtkChecksInChild([] {
                    SketchUnderX();
                    KnobUnderX();
                }),
                ::testing::ExitedWithCode(0), "");
}

}  // namespace
