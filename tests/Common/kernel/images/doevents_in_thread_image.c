/* An application whose threads sleep through Application's DoEvents while
 * Timers of the main loop fire: a thread inside a CriticalSection or holding
 * a Semaphore that a Timer's Action asks for too, a thread that loops on
 * DoEvents without sleeping, and a thread that sleeps while a Timer counts
 * its ticks. The main thread runs its main loop throughout; a driver Timer
 * starts each case once the one before has ended and prints what happened,
 * one line per case, unbuffered, so that the lines of the cases before a
 * hang are out. */
#include "runtime_image.h"

int dprintf(int, const char*, ...);
#define printf(...) dprintf(1, __VA_ARGS__)
long clock(void); /* processor time of the process, in microseconds */

void threadRun(RuntimeObject*);
void Semaphore_Signal(RuntimeObject*);
void semaphore_release(RuntimeObject*);
void criticalsection_enter(RuntimeObject*);
void criticalsection_leave(RuntimeObject*);
void RuntimeDoEvents(RuntimeObject*, int);

QZ_STRING(kApplication, "Application");
QZ_STRING(kThread, "Thread");
QZ_STRING(kSemaphore, "Semaphore");
QZ_STRING(kCriticalSection, "CriticalSection");
QZ_STRING(kTimer, "Timer");

static RuntimeObject* sApp;

/* --- What a case shares with the driver. */
static RuntimeObject* sThread;
static RuntimeObject* sTimer;
static RuntimeObject* sShared; /* the Semaphore or CriticalSection of a case */
static char* sThreadStackTop;  /* an address near the top of the case's thread's stack */
static int sThreadDone;
static int sInside;         /* the thread is inside what it shares with the Timer */
static int sActions;        /* the case Timer's Actions that ran to their end */
static int sActionsOnThread; /* ... of which on the thread's stack */
static int sOverlaps;        /* ... of which while the thread was inside */
static int sLoops;
static double sStarted;
static double sMilliseconds;
static long sProcessor;

static RuntimeObject* New(void* className) { return RuntimeNewObject(RuntimeLookupClass(className)); }

static RuntimeObject* NewThread(void (*run)(RuntimeObject*)) {
  RuntimeClass* mine = Subclass(RuntimeLookupClass(QZ_STR(kThread)), 0);
  mine->eventTable[0].function = (void*)run;
  return RuntimeNewObject(mine);
}

static RuntimeObject* StartTimer(void (*action)(RuntimeObject*), int period) {
  return NewTimer(RuntimeLookupClass(QZ_STR(kTimer)), action, period, 2);
}

static void StopTimer(void) {
  if (!sTimer) return;
  timerModeSetter(sTimer, kTimerMode, 0);
  RuntimeUnlockObject(sTimer);
  sTimer = 0;
}

/* Whether the caller runs on the case's thread's stack (its stack is at
   least 256 KiB, far from the main stack and from any other thread's, as
   each case has one thread). */
static int OnThreadStack(void) {
  char here;
  return sThreadStackTop && &here < sThreadStackTop && sThreadStackTop - &here < (1 << 20);
}

static void MarkThreadStack(void) {
  char top;
  sThreadStackTop = &top + 256;
}

/* A Timer of 5 ms is due once this returns, and nothing ran meanwhile. */
static void BusyWait(int milliseconds) {
  double until = RuntimeMicroseconds() + milliseconds * 1000.0;
  while (RuntimeMicroseconds() < until) {
  }
}

static void CountAction(void) {
  if (OnThreadStack()) ++sActionsOnThread;
  if (sInside) ++sOverlaps;
  ++sActions;
}

/* --- A thread inside a CriticalSection sleeps in DoEvents; a Timer's
   Action enters the same section. */
static void SectionAction(RuntimeObject* timer) {
  (void)timer;
  criticalsection_enter(sShared);
  CountAction();
  criticalsection_leave(sShared);
}

static void HoldsTheSection(RuntimeObject* thread) {
  (void)thread;
  MarkThreadStack();
  criticalsection_enter(sShared);
  sInside = 1;
  BusyWait(30);
  for (sLoops = 0; sLoops < 10; ++sLoops) RuntimeDoEvents(sApp, 10);
  sInside = 0;
  criticalsection_leave(sShared);
  sThreadDone = 1;
}

static void StartSection(void) {
  sShared = New(QZ_STR(kCriticalSection));
  sTimer = StartTimer(SectionAction, 5);
  sThread = NewThread(HoldsTheSection);
  threadRun(sThread);
}

static void ReportShared(const char* what) {
  printf("%s: the thread looped %d times, the timer's action ran %d times, %d on the thread, %d while the thread "
         "was inside\n",
         what, sLoops, sActions, sActionsOnThread, sOverlaps);
}

static void ReportSection(void) { ReportShared("section"); }

/* --- The same with a Semaphore: the Action asks for what the thread
   holds. */
static void SemaphoreAction(RuntimeObject* timer) {
  (void)timer;
  Semaphore_Signal(sShared);
  CountAction();
  semaphore_release(sShared);
}

static void HoldsTheSemaphore(RuntimeObject* thread) {
  (void)thread;
  MarkThreadStack();
  Semaphore_Signal(sShared);
  sInside = 1;
  BusyWait(30);
  for (sLoops = 0; sLoops < 10; ++sLoops) RuntimeDoEvents(sApp, 10);
  sInside = 0;
  semaphore_release(sShared);
  sThreadDone = 1;
}

static void StartSemaphore(void) {
  sShared = New(QZ_STR(kSemaphore));
  sTimer = StartTimer(SemaphoreAction, 5);
  sThread = NewThread(HoldsTheSemaphore);
  threadRun(sThread);
}

static void ReportSemaphore(void) { ReportShared("semaphore"); }

static int ThreadAndTimerDone(void) { return sThreadDone && sActions >= 2; }

/* --- DoEvents without a sleep, in a loop that only a Timer ends. */
static void CountsToFive(RuntimeObject* timer) {
  (void)timer;
  CountAction();
}

static void LoopsUntilFive(RuntimeObject* thread) {
  (void)thread;
  MarkThreadStack();
  for (sLoops = 0; sActions < 5; ++sLoops) RuntimeDoEvents(sApp, -1);
  sThreadDone = 1;
}

static void StartTurns(void) {
  sTimer = StartTimer(CountsToFive, 20);
  sThread = NewThread(LoopsUntilFive);
  threadRun(sThread);
}

static void ReportTurns(void) {
  printf("turns: the timer's action ran %d times, %d on the thread; the thread looped %d times\n", sActions,
         sActionsOnThread, sLoops);
}

static int ThreadDone(void) { return sThreadDone; }

/* --- A Timer of 20 ms counts its ticks for a second: alone, then while a
   thread sleeps 10 ms at a time in DoEvents, then with a thread that
   sleeps 100 ms at a time and no Timer, the process's processor time
   measured. */
static void Ticks(RuntimeObject* timer) {
  (void)timer;
  CountAction();
}

static void Measure(void) {
  sStarted = RuntimeMicroseconds();
  sProcessor = clock();
}

static void Measured(void) {
  sMilliseconds = (RuntimeMicroseconds() - sStarted) / 1000.0;
  sProcessor = (clock() - sProcessor) / 1000;
}

static void StartAlone(void) {
  sTimer = StartTimer(Ticks, 20);
  Measure();
}

static int SecondPassed(void) {
  if (RuntimeMicroseconds() - sStarted < 1e6) return 0;
  Measured();
  return 1;
}

static void SleepsInSteps(int milliseconds, int steps) {
  for (sLoops = 0; sLoops < steps; ++sLoops) RuntimeDoEvents(sApp, milliseconds);
  Measured();
  sThreadDone = 1;
}

static void Sleeps10(RuntimeObject* thread) {
  (void)thread;
  MarkThreadStack();
  SleepsInSteps(10, 100);
}

static void Sleeps100(RuntimeObject* thread) {
  (void)thread;
  SleepsInSteps(100, 10);
}

static void StartPaced(void) {
  sTimer = StartTimer(Ticks, 20);
  sThread = NewThread(Sleeps10);
  Measure();
  threadRun(sThread);
}

static void StartSleeper(void) {
  sThread = NewThread(Sleeps100);
  Measure();
  threadRun(sThread);
}

static void ReportPace(const char* what) {
  printf("%s: %d ticks in %d ms, %d on the thread\n", what, sActions, (int)sMilliseconds, sActionsOnThread);
}

static void ReportAlone(void) { ReportPace("ticks alone"); }
static void ReportPaced(void) { ReportPace("ticks beside a sleeping thread"); }
static void ReportSleeper(void) {
  printf("sleeping thread: %d ms, processor %d ms\n", (int)sMilliseconds, (int)sProcessor);
}

/* --- The driver. The Semaphore comes last: where its Action runs on the
   thread, the thread waits for ever for what it holds itself. */
static const struct {
  void (*start)(void);
  int (*done)(void);
  void (*report)(void);
} kCases[] = {
    {StartSection, ThreadAndTimerDone, ReportSection},
    {StartTurns, ThreadDone, ReportTurns},
    {StartAlone, SecondPassed, ReportAlone},
    {StartPaced, ThreadDone, ReportPaced},
    {StartSleeper, ThreadDone, ReportSleeper},
    {StartSemaphore, ThreadAndTimerDone, ReportSemaphore},
};
enum { kCaseCount = sizeof kCases / sizeof kCases[0] };
static int sCase = -1;

static void EndCase(void) {
  StopTimer();
  kCases[sCase].report();
  if (sThread) RuntimeUnlockObject(sThread);
  if (sShared) RuntimeUnlockObject(sShared);
  sThread = sShared = 0;
  sThreadStackTop = 0;
  sThreadDone = sInside = sActions = sActionsOnThread = sOverlaps = sLoops = 0;
}

static void Drive(RuntimeObject* driver) {
  if (sCase >= 0) {
    if (!kCases[sCase].done()) return;
    EndCase();
  }
  if (++sCase == kCaseCount) {
    timerModeSetter(driver, kTimerMode, 0);
    ApplicationQuit(0, 0);
    return;
  }
  kCases[sCase].start();
}

void ImageMain(void) {
  RuntimeObject* driver;
  RuntimeInit();
  sApp = RuntimeNewObject(RuntimeLookupClass(QZ_STR(kApplication)));
  AppAutoCloseSetter(sApp, 0, 0);
  RuntimeRegisterAppObject(sApp);
  driver = StartTimer(Drive, 100);
  RuntimeRun();
  printf("run returned\n");
  RuntimeUnlockObject(driver);
  RuntimeUnlockObject(sApp);
  RuntimeExit();
}
