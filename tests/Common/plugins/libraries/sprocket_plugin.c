/* The plug-in loaded second: the superclass of the first one's Gadget. */
#include "loaded_from.h"

#include <stdio.h>

#include "plugin_api.h"

/* Declared ahead because the constructor reads it, while the full definition further down needs
   the constructor's address. */
static ZEFAclassDefinition sSprocket;

static void SprocketConstructor(ZEFAobject* instance) {
  (void)instance;
  printf("sprocket constructed, data at %d\n", sSprocket.dataOffset);
}

static void SprocketDestructor(ZEFAobject* instance) {
  (void)instance;
  printf("sprocket destroyed\n");
}

/* The fourth value is the size of the instance data, 12 bytes. The constructor and destructor only
   print and leave those bytes alone. */
static ZEFAclassDefinition sSprocket = {0, "Sprocket", "", 12, 0, SprocketConstructor, SprocketDestructor,
                                        0, 0, 0, 0, 0, 0, 0, 0, 0, {0, 0, 0, 0}};

/* Looks both services up by name, then gives the version before it registers the class. */
void ZEFAPluginMain(Resolver resolve) {
  void (*version)(int32_t) = resolve("RegisterPluginVersion");
  void (*registerClass)(ZEFAclassDefinition*) = resolve("PluginRegisterClass");
  ReportLoadedFrom("sprocket", (void*)ZEFAPluginMain);
  version(3);
  registerClass(&sSprocket);
}
