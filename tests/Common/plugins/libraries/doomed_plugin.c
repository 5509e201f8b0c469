/* A library that ends its process while the dynamic loader loads it, as a
 * plug-in that crashes in its initialiser would: nothing the runtime does
 * after dlopen runs. */
#include <signal.h>

__attribute__((constructor)) static void EndTheProcess(void) { raise(SIGKILL); }

void ZEFAPluginMain(void* resolve) { (void)resolve; }
