/* The smallest application there is: a console application that registers
 * its application object (a subclass of ConsoleApplication, as compiled code
 * makes it), prints a line and ends. Print writes nothing in the windowed
 * runtime, so the line also goes out through the C library, where the
 * benchmark reads it.
 *
 * Built with EVERY_CLASS, it also binds a member of the class registered
 * last (DataControl's encoding setter, never called): an application whose
 * imports reach all the framework's classes, so every class is built and
 * every entry name bound before it runs, as start-up did for every
 * application before it learned to wait. */
#include "qzimage.h"
#include "qzobjects.h"

int printf(const char*, ...);
void RuntimeInit(void);
void* RuntimeExit(void);
void RuntimeRegisterConsoleAppObject(RuntimeObject*, int);
void RuntimeConsolePrint(void*);
#ifdef EVERY_CLASS
void DataControlEncodingSetter(void);
void* volatile gUnused;
#endif

QZ_STRING(kConsoleApplication, "ConsoleApplication");
QZ_STRING(kStarted, "started");

void ImageMain(void) {
  RuntimeObject* app;
  RuntimeInit();
  app = RuntimeNewObject(Subclass(RuntimeLookupClass(QZ_STR(kConsoleApplication)), 0));
  RuntimeRegisterConsoleAppObject(app, 0);
  RuntimeConsolePrint(QZ_STR(kStarted));
#ifdef EVERY_CLASS
  gUnused = (void*)DataControlEncodingSetter;
#endif
  printf("started\n");
  RuntimeUnlockObject(app);
  RuntimeExit();
}
