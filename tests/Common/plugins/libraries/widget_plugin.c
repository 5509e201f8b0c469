/* A plug-in with two classes: Widget, with generic and own accessors and a
 * method, and Gadget, whose superclass Sprocket comes from a plug-in loaded
 * after this one. It reports where it was loaded from. */
#include "loaded_from.h"

#include <stdio.h>

#include "plugin_api.h"

/* Instance data of a Widget. Its size goes into the class definition through sizeof, so a new
   field needs no second edit there. */
typedef struct {
  int32_t count;
  void* label;
} WidgetData;

/* Null until ZEFAPluginMain resolves them; the label accessors and the destructor call them
   unchecked. */
static void (*sLockString)(void*);
static void (*sUnlockString)(void*);
static ZEFAclassDefinition sWidget;
static ZEFAclassDefinition sGadget;

static void WidgetConstructor(ZEFAobject* instance) {
  /* The count is printed before it is set, which shows what the fresh instance data held. The
     label is not assigned here. */
  WidgetData* data = PLUGIN_DATA(instance, sWidget);
  printf("widget constructed, data at %d, count %d\n", sWidget.dataOffset, data->count);
  data->count = 7;
}

static void WidgetDestructor(ZEFAobject* instance) {
  WidgetData* data = PLUGIN_DATA(instance, sWidget);
  printf("widget destroyed, count %d\n", data->count);
  /* Gives back the lock LabelSetter took on the stored string. */
  sUnlockString(data->label);
}

static void* LabelGetter(ZEFAobject* instance, int32_t parameter) {
  WidgetData* data = PLUGIN_DATA(instance, sWidget);
  (void)parameter;
  /* The caller gets a lock of its own, so the string it receives outlives a later change of the
     label. */
  sLockString(data->label);
  return data->label;
}

static void LabelSetter(ZEFAobject* instance, int32_t parameter, void* value) {
  WidgetData* data = PLUGIN_DATA(instance, sWidget);
  printf("label set, parameter %d\n", parameter);
  /* The new string is locked before the old one is unlocked. If both are the same string, the
     other order could free it before it is stored again. */
  sLockString(value);
  sUnlockString(data->label);
  data->label = value;
}

static int32_t Twice(ZEFAobject* instance, int32_t x) {
  WidgetData* data = PLUGIN_DATA(instance, sWidget);
  /* With the constructor's count of 7 this is plain doubling, so Twice(5) gives 10. With a count
     of 9 it gives 12, which shows whether the right instance data was reached. */
  return 2 * x + data->count - 7;
}

static ZEFAproperty sWidgetProperties[] = {
    {0, "Count", "Integer", 0, kGeneric, kGeneric, 0, {0, 0, 0}},
    {0, "Label", "String", 0, (void*)LabelGetter, (void*)LabelSetter, 4, {0, 0, 0}},
};
static ZEFAmethodDefinition sWidgetMethods[] = {
    {(void*)Twice, kGeneric, "Twice(x As Integer) As Integer"},
};
static ZEFAevent sWidgetEvents[] = {{"Changed(value As Integer)", 0}};

/* The numbers 2, 1 and 1 after the three tables are their lengths, written by hand: change them
   together with the tables. */
static ZEFAclassDefinition sWidget = {
    0, "Widget", 0, sizeof(WidgetData), 0, WidgetConstructor, WidgetDestructor, sWidgetProperties, 2,
    sWidgetMethods, 1, sWidgetEvents, 1, 0, 0, 0, {0, 0, 0, 0}};

static void GadgetConstructor(ZEFAobject* instance) {
  (void)instance;
  printf("gadget constructed, data at %d\n", sGadget.dataOffset);
}

static void GadgetDestructor(ZEFAobject* instance) {
  (void)instance;
  printf("gadget destroyed\n");
}

/* The superclass is given by name only, so this file needs no symbol from the other plug-in. */
static ZEFAclassDefinition sGadget = {0, "Gadget", "Sprocket", 4, 0, GadgetConstructor, GadgetDestructor,
                                      0, 0, 0, 0, 0, 0, 0, 0, 0, {0, 0, 0, 0}};

void ZEFAPluginMain(Resolver resolve) {
  void (*version)(int32_t) = resolve("RegisterPluginVersion");
  void (*registerClass)(ZEFAclassDefinition*) = resolve("PluginRegisterClass");
  ReportLoadedFrom("widget", (void*)ZEFAPluginMain);
  /* Probes the resolver with a lower-case spelling and with an unknown name, and only prints the
     outcome. */
  printf("resolver: %s, %s\n", resolve("runtimelockstring") ? "found" : "missing",
         resolve("NoSuchService") ? "found" : "missing");
  /* Resolved before the classes are registered, so no Widget can exist while these pointers are
     still null. */
  sLockString = resolve("RuntimeLockString");
  sUnlockString = resolve("RuntimeUnlockString");
  version(4);
  registerClass(&sWidget);
  registerClass(&sGadget);
}
