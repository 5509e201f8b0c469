/* A plug-in with two control classes, built apart from the runtime as
 * plug-ins are. Sketch fills its area with its Colour through the Graphics
 * its redraw callback is given, logs its mouse callbacks, fires its Touched
 * event from a press and, when told to, closes its own window from the
 * release. Knob shows a widget of the plug-in's own, whose reference the
 * plug-in drops while the control is still shown. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

#include "plugin_api.h"

/* Both tables below fill this positionally, so a field added, removed or moved here shifts every
   later callback in them. A 0 entry marks a callback the control does not supply. */
typedef struct {
  void (*constructor)(ZEFAobject*);
  void (*destructor)(ZEFAobject*);
  void (*redraw)(ZEFAobject*, ZEFAobject*);
  int32_t (*mouseDown)(ZEFAobject*, int32_t, int32_t, int32_t);
  void (*mouseDrag)(ZEFAobject*, int32_t, int32_t);
  void (*mouseUp)(ZEFAobject*, int32_t, int32_t);
  void (*gainedFocus)(ZEFAobject*);
  void (*lostFocus)(ZEFAobject*);
  int32_t (*keyDown)(ZEFAobject*, int32_t, int32_t, int32_t);
  void (*open)(ZEFAobject*);
  void (*close)(ZEFAobject*);
  void (*idle)(ZEFAobject*);
  void (*drawOffscreen)(ZEFAobject*, ZEFAobject*);
  void (*specialBackground)(ZEFAobject*);
  void* unused[2];
  void (*mouseEnter)(ZEFAobject*);
  void (*mouseExit)(ZEFAobject*);
  void (*mouseMove)(ZEFAobject*, int32_t, int32_t);
  void (*stateChanged)(ZEFAobject*, int32_t);
  void (*action)(ZEFAobject*, int32_t);
  void* (*controlHandle)(ZEFAobject*);
  int32_t (*mouseWheel)(ZEFAobject*, int32_t, int32_t, int32_t);
} ZEFAcontrolCallbacks;

/* The initialisers leave dataOffset at 0, yet PLUGIN_DATA adds it to the instance address, so it
   relies on the runtime writing the real offset into the record. */
typedef struct {
  int32_t version;
  const char* name;
  int32_t dataSize;
  int32_t flags;
  int32_t reserved[4];
  ZEFAproperty* properties;
  int32_t propertyCount;
  ZEFAmethodDefinition* methods;
  int32_t methodCount;
  ZEFAevent* events;
  int32_t eventCount;
  ZEFAcontrolCallbacks* callbacks;
  int32_t dataOffset;
  ZEFAeventInstance* eventInstances;
  int32_t eventInstanceCount;
  const char* interfaces;
} ZEFAcontrol;

typedef struct {
  int16_t top, left, bottom, right;
} Rect;

/* The property table names these fields by byte offset: colour is at 0, takeMouse at 4 and
   closeOnUp at 8. Reordering or resizing them means changing those offsets too. */
typedef struct {
  int32_t colour;
  int32_t takeMouse;
  int32_t closeOnUp;
  int32_t downs;
} SketchData;

/* One log for all instances, which grows until SketchClearLog empties it. */
static char sLog[4096];
static void (*sCloser)(ZEFAobject*);

/* ZEFAPluginMain fills these before it registers the controls, since the callbacks call most of
   them without a null check. */
static void (*sForeColorSetter)(ZEFAobject*, int32_t, int32_t);
static void (*sFillRect)(ZEFAobject*, int32_t, int32_t, int32_t, int32_t);
static void (*sGetControlBounds)(ZEFAobject*, Rect*);
static void* (*sGetEventInstance)(ZEFAobject*, void*);
static void (*sInvalidate)(ZEFAobject*);

/* Tentative definitions, which C allows, let the functions above the full initialisers refer to
   these records. */
static ZEFAcontrol sSketch;
static ZEFAcontrol sKnob;

/* Appends at the terminating null. Text that does not fit is cut: with 4095 characters used, the
   size passed is 1 and only the terminator is written. Formats with fewer than two conversions
   ignore the spare arguments. */
static void Log(const char* format, int a, int b) {
  size_t used = strlen(sLog);
  snprintf(sLog + used, sizeof sLog - used, format, a, b);
}

static SketchData* Data(ZEFAobject* instance) {
  return (SketchData*)PLUGIN_DATA(instance, sSketch);
}

/* Sets only the colour; the flags and the press count are left as the instance arrives, so they
   count on zeroed data. */
static void SketchConstructor(ZEFAobject* instance) {
  Data(instance)->colour = 0x3366CC;
  Log("construct;", 0, 0);
}

static void SketchDestructor(ZEFAobject* instance) {
  (void)instance;
  Log("destruct;", 0, 0);
}

/* The whole area in the Colour, in the control's own coordinates. */
static void SketchRedraw(ZEFAobject* instance, ZEFAobject* g) {
  Rect r;
  sGetControlBounds(instance, &r);
  /* The setter takes the property parameter, here 0, before the value. The colour has to be set
     before the fill that uses it. */
  sForeColorSetter(g, 0, Data(instance)->colour);
  sFillRect(g, 0, 0, r.right - r.left, r.bottom - r.top);
  Log("redraw;", 0, 0);
}

/* The answer is 1 or 0 in the low byte under a nonzero 0x77 byte, so a caller testing the whole
   integer would take both answers as true. */
static int32_t SketchMouseDown(ZEFAobject* instance, int32_t x, int32_t y, int32_t modifiers) {
  /* The hook in the event record is the key to this instance's handler; a null result means there
     is nothing to fire. */
  void (*touched)(ZEFAobject*, int32_t, int32_t) = sGetEventInstance(instance, sSketch.events[0].hook);
  (void)modifiers;
  Log("down %d,%d;", x, y);
  /* Counted before the event fires, so a handler that reads Downs already sees this press. */
  ++Data(instance)->downs;
  if (touched) touched(instance, x, y);
  /* Only the low byte is the answer. */
  return Data(instance)->takeMouse ? 0x7701 : 0x7700;
}

static void SketchMouseDrag(ZEFAobject* instance, int32_t x, int32_t y) {
  (void)instance;
  Log("drag %d,%d;", x, y);
}

static void SketchMouseUp(ZEFAobject* instance, int32_t x, int32_t y) {
  Log("up %d,%d;", x, y);
  /* The instance is not touched after sCloser returns, because closing its window may end it. Only
     the static log is used from there on. */
  if (Data(instance)->closeOnUp && sCloser) {
    sCloser(instance);
    Log("closed;", 0, 0);
  }
}

static void SketchClose(ZEFAobject* instance) {
  (void)instance;
  Log("close;", 0, 0);
}

static void SketchStateChanged(ZEFAobject* instance, int32_t change) {
  (void)instance;
  Log("state %d;", change, 0);
}

static int32_t SketchKeyDown(ZEFAobject* instance, int32_t key, int32_t code, int32_t modifiers) {
  (void)instance;
  (void)code;
  Log("key %d %d;", key, modifiers);
  return 1;
}

/* Adding the parameter shows whether it reaches the getter: after 2 presses, parameter 5 gives 7,
   while the property's own 0 gives 2. */
static int32_t DownsGetter(ZEFAobject* instance, int32_t parameter) {
  return Data(instance)->downs + parameter;
}

/* Writing the field directly draws nothing, so the control has to be invalidated to show the
   white. */
static void Clear(ZEFAobject* instance) {
  Data(instance)->colour = 0xFFFFFF;
  sInvalidate(instance);
}

/* The 16-bit edges are promoted to int before the arithmetic, so 300 by 200 gives 60000 although
   that exceeds an int16_t. */
static int32_t Area(ZEFAobject* instance) {
  Rect r;
  sGetControlBounds(instance, &r);
  return (r.right - r.left) * (r.bottom - r.top);
}

static ZEFAcontrolCallbacks sSketchCallbacks = {
    SketchConstructor, SketchDestructor, SketchRedraw, SketchMouseDown, SketchMouseDrag, SketchMouseUp, 0, 0,
    SketchKeyDown,     0,                SketchClose,  0,               0,               0,             {0, 0},
    0,                 0,                0,            SketchStateChanged, 0,           0,             0};

/* With kGeneric accessors the number after them is the field's byte offset in SketchData. Downs
   has its own getter and no setter, so there it is just the argument passed to DownsGetter. */
static ZEFAproperty sSketchProperties[] = {
    {0, "Colour", "Color", 1, kGeneric, kGeneric, 0, {0, 0, 0}},
    {0, "TakeMouse", "Boolean", 0, kGeneric, kGeneric, 4, {0, 0, 0}},
    {0, "CloseOnUp", "Boolean", 0, kGeneric, kGeneric, 8, {0, 0, 0}},
    {0, "Downs", "Integer", 0, (void*)DownsGetter, 0, 0, {0, 0, 0}},
};
static ZEFAmethodDefinition sSketchMethods[] = {
    {(void*)Clear, 0, "Clear()"},
    {(void*)Area, 0, "Area() As Integer"},
};
/* The hook starts at 0 and SketchMouseDown reads it from entry 0, so the array must stay writable
   and Touched must stay first. */
static ZEFAevent sSketchEvents[] = {{"Touched(x As Integer, y As Integer)", 0}};

/* The counts 4, 2 and 1 are written by hand and must follow the lengths of the three arrays. */
static ZEFAcontrol sSketch = {4, "Sketch", sizeof(SketchData), 0x01, {0, 0, 0, 0}, sSketchProperties, 4,
                              sSketchMethods, 2, sSketchEvents, 1, &sSketchCallbacks, 0, 0, 0, 0};

/* Knob: a label the plug-in makes and holds, until told to let go. */
static void* sKnobWidget;

/* The label is made on the first call and the same one returned afterwards, whichever instance
   asks. g_object_ref_sink turns its floating reference into one the plug-in owns, which KnobLetGo
   later drops. The GTK functions are looked up in the running process. */
static void* KnobHandle(ZEFAobject* instance) {
  void* (*labelNew)(const char*) = dlsym(RTLD_DEFAULT, "gtk_label_new");
  void* (*refSink)(void*) = dlsym(RTLD_DEFAULT, "g_object_ref_sink");
  (void)instance;
  if (!sKnobWidget) sKnobWidget = refSink(labelNew("knob"));
  return sKnobWidget;
}

/* The plug-in drops its own reference, as one does in its destructor. */
__attribute__((visibility("default"))) void KnobLetGo(void) {
  void (*unref)(void*) = dlsym(RTLD_DEFAULT, "g_object_unref");
  if (sKnobWidget) unref(sKnobWidget);
}

static ZEFAcontrolCallbacks sKnobCallbacks = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, {0, 0},
                                              0, 0, 0, 0, 0, KnobHandle, 0};
/* Address 1 with a count of 5 cannot be read, so a runtime that followed it despite version 3
   would crash. */
static ZEFAcontrol sKnob = {3, "Knob", 0, 0x04, {0, 0, 0, 0}, 0, 0, 0, 0, 0, 0, &sKnobCallbacks, 0,
                            /* not read below version 4 */ (ZEFAeventInstance*)1, 5, "NoSuchInterface"};

/* What the test reads and sets. */
__attribute__((visibility("default"))) const char* SketchLog(void) { return sLog; }
/* Ending the string at its first byte is enough, as Log finds its place with strlen. */
__attribute__((visibility("default"))) void SketchClearLog(void) { sLog[0] = 0; }
__attribute__((visibility("default"))) void SketchCloseWith(void (*closer)(ZEFAobject*)) { sCloser = closer; }

__attribute__((visibility("default"))) void ZEFAPluginMain(Resolver resolve) {
  void (*version)(int32_t) = resolve("RegisterPluginVersion");
  void (*registerControl)(void*) = resolve("PluginRegisterControl");
  sForeColorSetter = resolve("graphicsForeColorSetter");
  sFillRect = resolve("RuntimeGraphicsFillRect");
  sGetControlBounds = resolve("PluginGetControlBounds");
  sGetEventInstance = resolve("GetEventInstance");
  sInvalidate = resolve("ZEFAInvalidateControl");
  version(6);
  /* The record's own address is passed, and Data and SketchMouseDown later read the offset and the
     hook from that same record. */
  registerControl(&sSketch);
  registerControl(&sKnob);
}
