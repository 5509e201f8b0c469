/* An application that uses cooperative threads the way compiled code does:
 * it subclasses Thread for each Run event, sleeps through Application's
 * DoEvents, waits on a Semaphore and a CriticalSection, recurses until the
 * stack runs out on the main thread and on a thread, raises inside a thread,
 * and shows modal GTK dialogs while threads and timers run. It prints what
 * happens, one step after the other. */
#include "runtime_image.h"

int printf(const char*, ...);

/* GTK, for the modal dialogs. */
void* gtk_message_dialog_new(void* parent, int flags, int type, int buttons, const char* format, ...);
int gtk_dialog_run(void* dialog);
void gtk_dialog_response(void* dialog, int response);
void gtk_widget_destroy(void* widget);

/* The cooperative-thread entry points. */
void threadRun(RuntimeObject*);
int ThreadGetStackSize(RuntimeObject*, int);
void ThreadSetStackSize(RuntimeObject*, int, int);
int ThreadGetID(RuntimeObject*, int);
int DebuggerThreadCount(void);
void Semaphore_Signal(RuntimeObject*);
void semaphore_release(RuntimeObject*);
void criticalsection_enter(RuntimeObject*);
void criticalsection_leave(RuntimeObject*);
void RuntimeStackCheck(void);
void RuntimeDoEvents(RuntimeObject*, int);

/* thread_handlers.S */
typedef void Body(void* argument, RuntimeObject** caught);
int CallCatching(Body* body, void* argument, RuntimeObject** caught);

QZ_STRING(kApplication, "Application");
QZ_STRING(kThread, "Thread");
QZ_STRING(kSemaphore, "Semaphore");
QZ_STRING(kCriticalSection, "CriticalSection");
QZ_STRING(kTimer, "Timer");
QZ_STRING(kRuntimeException, "RuntimeException");

enum { kThreadStackSize = 28 };

static RuntimeObject* sApp;
static RuntimeObject* sSemaphore;
static RuntimeObject* sSection;
static void* sDialog;
static int sDepth;
static int sTimerTicks;
static int sThreadLoops;
static int sThreadDone;
static int sFirstWoke;

static const char* ClassName(RuntimeObject* object) { return object ? QZ_TEXT(object->cls->name) : "nothing"; }

static RuntimeObject* New(void* className) { return RuntimeNewObject(RuntimeLookupClass(className)); }

/* A Thread of a subclass whose Run event is `run`. */
static RuntimeObject* NewThread(void (*run)(RuntimeObject*)) {
  RuntimeClass* mine = Subclass(RuntimeLookupClass(QZ_STR(kThread)), 0);
  mine->eventTable[0].function = (void*)run;
  return RuntimeNewObject(mine);
}

static void Sleep(int milliseconds) { RuntimeDoEvents(sApp, milliseconds); }

static int UnhandledException(RuntimeObject* app, RuntimeObject* exception) {
  (void)app;
  printf("unhandled %s\n", ClassName(exception));
  return 1;
}

/* --- A new thread runs up to its first sleep before Run returns. */
static void FirstSleeper(RuntimeObject* thread) {
  (void)thread;
  printf("first thread runs\n");
  Sleep(20);
  printf("first thread woke\n");
  sFirstWoke = 1;
}

/* --- Threads wake in the order of their wake times. */
static void Sleeps600(RuntimeObject* thread) {
  (void)thread;
  Sleep(600);
  printf("600 ms thread woke\n");
  semaphore_release(sSemaphore);
}

static void Sleeps50(RuntimeObject* thread) {
  (void)thread;
  Sleep(50);
  printf("50 ms thread woke\n");
}

/* --- A thread that ends at once. */
static void EndsAtOnce(RuntimeObject* thread) {
  (void)thread;
  printf("short thread runs\n");
}

/* --- Waiting for a critical section the main thread entered twice. */
static void WaitsForTheSection(RuntimeObject* thread) {
  (void)thread;
  criticalsection_leave(sSection); /* not its own: changes nothing */
  printf("thread waits for the section\n");
  criticalsection_enter(sSection);
  printf("thread entered the section\n");
  criticalsection_leave(sSection);
}

/* --- Deep recursion, checking the stack as compiled code does. */
static void Recurse(void* argument, RuntimeObject** caught) {
  volatile char room[512];
  (void)argument;
  room[0] = 1;
  ++sDepth;
  RuntimeStackCheck();
  if (*caught) return; /* on its way to the handler */
  Recurse(0, caught);
  room[1] = room[0];
}

static void ReportOverflow(const char* where) {
  RuntimeObject* caught = 0;
  int handler;
  sDepth = 0;
  handler = CallCatching(Recurse, 0, &caught);
  printf("%s: handler %d, %s, deeper than 200 frames %d\n", where, handler, ClassName(caught), sDepth > 200);
  RuntimeUnlockObject(caught);
}

static void SetStackSize(void* thread, RuntimeObject** caught) {
  (void)caught;
  ThreadSetStackSize((RuntimeObject*)thread, kThreadStackSize, 65536);
}

static void Overflows(RuntimeObject* thread) {
  RuntimeObject* caught = 0;
  int handler;
  printf("thread stack size %d\n", ThreadGetStackSize(thread, kThreadStackSize));
  ReportOverflow("thread overflow");
  handler = CallCatching(SetStackSize, thread, &caught);
  printf("stack size set while running: handler %d, %s, size %d\n", handler, ClassName(caught),
         ThreadGetStackSize(thread, kThreadStackSize));
  RuntimeUnlockObject(caught);
}

/* --- Exceptions raised inside a thread stay there. */
static void Raise(void* argument, RuntimeObject** caught) {
  RuntimeObject* exception = New(QZ_STR(kRuntimeException));
  (void)caught;
  intSetter(exception, 24, (int)argument);
  RuntimeRaiseException(exception);
  RuntimeUnlockObject(exception);
}

static void RaisesInside(RuntimeObject* thread) {
  RuntimeObject* caught = 0;
  int handler;
  (void)thread;
  handler = CallCatching(Raise, (void*)1, &caught);
  printf("thread handler %d, %s\n", handler, ClassName(caught));
  RuntimeUnlockObject(caught);
  Raise((void*)2, 0); /* no handler in this thread */
  printf("thread goes on\n");
  semaphore_release(sSemaphore);
}

static void RunAndWait(void* thread, RuntimeObject** caught) {
  (void)caught;
  threadRun((RuntimeObject*)thread);
  Semaphore_Signal(sSemaphore);
}

/* --- A modal dialog on the main thread while a thread and a timer run. */
static void CountTicks(RuntimeObject* timer) {
  (void)timer;
  ++sTimerTicks;
}

static void ClosesTheDialog(RuntimeObject* thread) {
  (void)thread;
  for (sThreadLoops = 0; sThreadLoops < 5; ++sThreadLoops) Sleep(20);
  while (sTimerTicks < 2) Sleep(20);
  gtk_dialog_response(sDialog, 42);
}

/* --- A modal dialog on a thread while the main loop runs. */
static void ShowsADialog(RuntimeObject* thread) {
  void* dialog = gtk_message_dialog_new(0, 0, 0, 1, "%s", "from a thread");
  int response;
  (void)thread;
  sDialog = dialog;
  printf("thread shows a dialog\n");
  response = gtk_dialog_run(dialog);
  printf("thread's dialog returned %d\n", response);
  gtk_widget_destroy(dialog);
  sThreadDone = 1;
}

static void AnswersAndQuits(RuntimeObject* timer) {
  if (++sTimerTicks == 5) {
    printf("timer answers the thread's dialog\n");
    gtk_dialog_response(sDialog, 7);
  }
  if (sThreadDone) {
    timerModeSetter(timer, kTimerMode, 0);
    ApplicationQuit(0, 0);
  }
}

void ImageMain(void) {
  RuntimeClass* appClass;
  RuntimeObject* thread;
  RuntimeObject* other;
  RuntimeObject* timer;
  RuntimeObject* caught = 0;
  int handler;
  RuntimeInit();

  appClass = Subclass(RuntimeLookupClass(QZ_STR(kApplication)), 0);
  appClass->eventTable[kUnhandledException].function = (void*)UnhandledException;
  sApp = RuntimeNewObject(appClass);
  AppAutoCloseSetter(sApp, 0, 0);
  RuntimeRegisterAppObject(sApp);

  thread = NewThread(FirstSleeper);
  printf("id before run %d\n", ThreadGetID(thread, 0));
  printf("run\n");
  threadRun(thread);
  printf("run returned, id set %d\n", ThreadGetID(thread, 0) != 0);
  RuntimeUnlockObject(thread);
  /* When a loaded machine stalls the process past several wake times, the
     due threads run in list order, not wake order: the sleepers below start
     once this one is done, and their wake times lie far apart. */
  while (!sFirstWoke) Sleep(5);

  sSemaphore = New(QZ_STR(kSemaphore));
  Semaphore_Signal(sSemaphore);
  thread = NewThread(Sleeps600);
  other = NewThread(Sleeps50);
  threadRun(thread);
  threadRun(other);
  printf("main waits for the semaphore\n");
  Semaphore_Signal(sSemaphore);
  printf("main has the semaphore\n");
  semaphore_release(sSemaphore);
  RuntimeUnlockObject(thread);
  RuntimeUnlockObject(other);
  printf("threads left %d\n", DebuggerThreadCount());

  thread = NewThread(EndsAtOnce);
  threadRun(thread);
  printf("short thread ended, id %d, threads left %d\n", ThreadGetID(thread, 0), DebuggerThreadCount());
  RuntimeUnlockObject(thread);

  sSection = New(QZ_STR(kCriticalSection));
  criticalsection_enter(sSection);
  criticalsection_enter(sSection);
  thread = NewThread(WaitsForTheSection);
  threadRun(thread);
  printf("main leaves once\n");
  criticalsection_leave(sSection);
  Sleep(40);
  printf("main leaves again\n");
  criticalsection_leave(sSection);
  Sleep(40);
  printf("main slept\n");
  RuntimeUnlockObject(thread);
  RuntimeUnlockObject(sSection);

  ReportOverflow("main overflow");
  thread = NewThread(Overflows);
  ThreadSetStackSize(thread, kThreadStackSize, 16384);
  threadRun(thread);
  RuntimeUnlockObject(thread);

  Semaphore_Signal(sSemaphore);
  thread = NewThread(RaisesInside);
  handler = CallCatching(RunAndWait, thread, &caught);
  printf("main handler %d, %s\n", handler, ClassName(caught));
  semaphore_release(sSemaphore);
  RuntimeUnlockObject(thread);
  RuntimeUnlockObject(sSemaphore);

  sDialog = gtk_message_dialog_new(0, 0, 0, 1, "%s", "from the main thread");
  timer = NewTimer(RuntimeLookupClass(QZ_STR(kTimer)), CountTicks, 15, 2);
  thread = NewThread(ClosesTheDialog);
  threadRun(thread);
  handler = gtk_dialog_run(sDialog);
  printf("main's dialog returned %d after %d thread loops, timer fired %d\n", handler, sThreadLoops,
         sTimerTicks >= 2);
  gtk_widget_destroy(sDialog);
  timerModeSetter(timer, kTimerMode, 0);
  RuntimeUnlockObject(timer);
  RuntimeUnlockObject(thread);

  sTimerTicks = 0;
  thread = NewThread(ShowsADialog);
  threadRun(thread);
  printf("main runs its loop\n");
  timer = NewTimer(RuntimeLookupClass(QZ_STR(kTimer)), AnswersAndQuits, 30, 2);
  RuntimeRun();
  printf("run returned, threads left %d\n", DebuggerThreadCount());
  RuntimeUnlockObject(timer);
  RuntimeUnlockObject(thread);
  RuntimeUnlockObject(sApp);
  RuntimeExit();
}
