/* The plug-in loaded second: the superclass of the first one's Gadget. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>

#include "plugin_api.h"

static ZEFAclassDefinition sSprocket;

static void SprocketConstructor(ZEFAobject* instance) {
  (void)instance;
  printf("sprocket constructed, data at %d\n", sSprocket.dataOffset);
}

static void SprocketDestructor(ZEFAobject* instance) {
  (void)instance;
  printf("sprocket destroyed\n");
}

static ZEFAclassDefinition sSprocket = {0, "Sprocket", "", 12, 0, SprocketConstructor, SprocketDestructor,
                                        0, 0, 0, 0, 0, 0, 0, 0, 0, {0, 0, 0, 0}};

void ZEFAPluginMain(Resolver resolve) {
  Dl_info info;
  void (*version)(int32_t) = resolve("RegisterPluginVersion");
  void (*registerClass)(ZEFAclassDefinition*) = resolve("PluginRegisterClass");
  if (dladdr((void*)ZEFAPluginMain, &info)) printf("sprocket plug-in loaded from %s\n", info.dli_fname);
  version(3);
  registerClass(&sSprocket);
}
