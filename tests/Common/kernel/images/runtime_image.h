/* What test images that run as applications share: the runtime entry points
 * they call and the framework's table positions (the object records and
 * subclassing are in qzobjects.h). */
#ifndef RUNTIME_IMAGE_H
#define RUNTIME_IMAGE_H

#include "qzimage.h"
#include "qzobjects.h"

/* Runtime entry points. */
void RuntimeInit(void);
void* RuntimeExit(void);
void RuntimeRegisterAppObject(RuntimeObject*);
void RuntimeRun(void);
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

/* A running timer of a subclass of `timerClass` whose Action is `action`. */
static inline RuntimeObject* NewTimer(RuntimeClass* timerClass, void (*action)(RuntimeObject*), int period,
                                      int mode) {
  RuntimeClass* mine = Subclass(timerClass, 0);
  RuntimeObject* timer;
  mine->eventTable[0].function = (void*)action;
  timer = RuntimeNewObject(mine);
  timerPeriodSetter(timer, kTimerPeriod, period);
  timerModeSetter(timer, kTimerMode, mode);
  return timer;
}


#endif
