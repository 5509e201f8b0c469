/* What test images that run as applications share: the object header and
 * class record as compiled code sees them, the runtime entry points they
 * call, and subclassing a framework class the way compiled code does. */
#ifndef RUNTIME_IMAGE_H
#define RUNTIME_IMAGE_H

#include "qzimage.h"

typedef struct RuntimeObject RuntimeObject;
typedef struct RuntimeClass RuntimeClass;
typedef struct {
  void* function;
  void* name;
} Entry;

struct RuntimeObject {
  Entry* methodTable;
  RuntimeClass* cls;
  Entry* eventTable;
  int refCount;
  RuntimeObject* newer;
  RuntimeObject* older;
};

struct RuntimeClass {
  RuntimeClass* superclass;
  void* name;
  RuntimeClass* previous;
  int instanceSize;
  int isAnInterface;
  void (*construct)(RuntimeObject*);
  void (*destroy)(RuntimeObject*);
  void (*finalize)(RuntimeObject*);
  int methodCount;
  Entry* methodTable;
  int eventCount;
  Entry* eventTable;
  int staticCount;
  Entry* staticTable;
  int propertyCount;
  void* propertyTable;
  int interfaceCount;
};

/* Runtime entry points. */
void RuntimeInit(void);
void* RuntimeExit(void);
void RuntimeRegisterAppObject(RuntimeObject*);
void RuntimeRun(void);
RuntimeClass* RuntimeLookupClass(void* name);
RuntimeClass* RuntimeNewClass(RuntimeClass*, int, int, int, int, int);
RuntimeObject* RuntimeNewObject(RuntimeClass*);
void RuntimeLockObject(RuntimeObject*);
void RuntimeUnlockObject(RuntimeObject*);
int ApplicationQuit(void* context, int raiseEnd);
void AppAutoCloseSetter(RuntimeObject*, int, int);
int AppAutoCloseGetter(RuntimeObject*, int);
RuntimeObject* getAppObject(void);
void timerModeSetter(RuntimeObject*, int, int);
void timerPeriodSetter(RuntimeObject*, int, int);
int intGetter(RuntimeObject*, int);
void intSetter(RuntimeObject*, int, int);
void stringSetter(RuntimeObject*, int, void*);
void RuntimeRaiseException(RuntimeObject*);
int RuntimeTicks(void);
double RuntimeMicroseconds(void);

/* Application events, in table order. */
enum { kOpen = 0, kClose = 1, kNewDocument = 3, kOpenDocument = 4, kUnhandledException = 8 };
/* Timer fields, as the class's properties pass them. */
enum { kTimerMode = 28, kTimerPeriod = 32, kTimerEnabled = 40 };

/* A subclass of a framework class with room for `extraBytes` of fields;
 * its event handlers are installed through its event table. */
static RuntimeClass* Subclass(RuntimeClass* base, int extraBytes) {
  RuntimeClass* mine = RuntimeNewClass(base, base->methodCount, base->interfaceCount, base->eventCount,
                                       base->staticCount, base->propertyCount);
  mine->instanceSize = base->instanceSize + extraBytes;
  return mine;
}

#endif
