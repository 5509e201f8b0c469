/* An application that asks the System module what compiled code asks, and
 * talks to a serial device under the runtime's main loop: it makes a
 * pseudo-terminal pair, opens the terminal side with a Serial object and
 * plays the device at the other side, from a thread of its own that sends
 * once the main loop waits. Nothing but the device's bytes wakes the main
 * loop for DataAvailable (the only timer is a watchdog, until the reply is
 * awaited). It prints each step; the debug line goes to standard error. */
#include "runtime_image.h"

int printf(const char*, ...);
int posix_openpt(int);
int grantpt(int);
int unlockpt(int);
char* ptsname(int);
long write(int, const void*, unsigned long);
long read(int, void*, unsigned long);
char* getenv(const char*);
int usleep(unsigned);
int pthread_create(void*, const void*, void* (*)(void*), void*);

/* System. */
RuntimeObject* getSystemObject(void);
void* SystemGetCommandLine(RuntimeObject*);
void* SystemGetEnvVariable(RuntimeObject*, void*);
void SystemSetEnvVariable(RuntimeObject*, void*, void*);
void SystemDebugLogger(RuntimeObject*, void*);
/* Serial. */
void* memoryGetCString(RuntimeObject*, int);
RuntimeObject* PtrToMemoryBlock(void*);
int serialOpen(RuntimeObject*);
void serialWrite(RuntimeObject*, void*);
void* serialReadAll(RuntimeObject*, RuntimeObject*);
void objSetter(RuntimeObject*, int, RuntimeObject*);
void RuntimeUnlockString(void*);

QZ_STRING(kApplication, "Application");
QZ_STRING(kTimer, "Timer");
QZ_STRING(kSerial, "Serial");
QZ_STRING(kSerialPort, "SerialPort");
QZ_STRING(kVariable, "QZ_SYSTEM_IMAGE");
QZ_STRING(kChanged, "changed value");
QZ_STRING(kEmpty, "");
QZ_STRING(kUnset, "QZ_SYSTEM_IMAGE_UNSET");
QZ_STRING(kDebugLine, "to standard error, 100% as it is");
QZ_STRING(kPong, "pong");

/* Fields. */
enum { kSerialPortField = 44, kInputDriverName = 28 };
/* Serial events. */
enum { kSerialDataAvailable = 0, kSerialError = 1 };
enum { kO_RDWR = 2, kO_NOCTTY = 0x100, kO_NONBLOCK = 0x800 };

static RuntimeObject* sTimer;
static RuntimeObject* sPoller;
static RuntimeObject* sSerial;
static int sMaster;
static int sDataAvailable;

static void Finish(const char* why) {
  printf("%s\n", why);
  timerModeSetter(sTimer, kTimerMode, 0);
  if (sPoller) timerModeSetter(sPoller, kTimerMode, 0);
  ApplicationQuit(0, 0);
}

static void PrintString(const char* what, void* text) {
  printf("%s: [%s]\n", what, QZ_TEXT(text));
  RuntimeUnlockString(text);
}

/* The device side waits for the reply. */
static void PollDevice(RuntimeObject* timer) {
  char buffer[16];
  long n = read(sMaster, buffer, sizeof buffer - 1);
  (void)timer;
  if (n <= 0) return;
  buffer[n] = 0;
  printf("device got: %s\n", buffer);
  Finish("done");
}

static void SerialDataAvailable(RuntimeObject* serial) {
  ++sDataAvailable;
  PrintString("serial got", serialReadAll(serial, 0));
  printf("DataAvailable events: %d\n", sDataAvailable);
  serialWrite(serial, QZ_STR(kPong));
  sPoller = NewTimer(RuntimeLookupClass(QZ_STR(kTimer)), PollDevice, 10, 2);
}

static void SerialError(RuntimeObject* serial) {
  printf("serial error %d\n", intGetter(serial, 48));
}

/* The device sends a while after the main loop began to wait. */
static void* Device(void* unused) {
  (void)unused;
  usleep(300000);
  write(sMaster, "ping", 4);
  return 0;
}

static void Watchdog(RuntimeObject* timer) {
  (void)timer;
  Finish("timed out");
}

static void SystemQuestions(void) {
  RuntimeObject* system = getSystemObject();
  RuntimeObject* other = getSystemObject();
  void* first = SystemGetCommandLine(system);
  printf("a new System object each time: %d\n", system != other);
  PrintString("command line", first);
  PrintString("variable", SystemGetEnvVariable(system, QZ_STR(kVariable)));
  SystemSetEnvVariable(system, QZ_STR(kVariable), QZ_STR(kChanged));
  PrintString("variable set", SystemGetEnvVariable(system, QZ_STR(kVariable)));
  printf("seen by the C library: %s\n", getenv("QZ_SYSTEM_IMAGE"));
  SystemSetEnvVariable(system, QZ_STR(kVariable), QZ_STR(kEmpty));
  printf("set empty: [%s]\n", getenv("QZ_SYSTEM_IMAGE") ? getenv("QZ_SYSTEM_IMAGE") : "(unset)");
  PrintString("not set", SystemGetEnvVariable(system, QZ_STR(kUnset)));
  PrintString("command line again", SystemGetCommandLine(system));
  SystemDebugLogger(system, QZ_STR(kDebugLine));
  SystemDebugLogger(system, 0);
  RuntimeUnlockObject(system);
  RuntimeUnlockObject(other);
}

static void OpenSerialLine(void) {
  RuntimeClass* serialClass = Subclass(RuntimeLookupClass(QZ_STR(kSerial)), 0);
  RuntimeObject* port = RuntimeNewObject(RuntimeLookupClass(QZ_STR(kSerialPort)));
  RuntimeObject* name;
  void* path;
  sMaster = posix_openpt(kO_RDWR | kO_NOCTTY | kO_NONBLOCK);
  grantpt(sMaster);
  unlockpt(sMaster);
  name = PtrToMemoryBlock(ptsname(sMaster));
  path = memoryGetCString(name, 0);
  stringSetter(port, kInputDriverName, path);
  RuntimeUnlockString(path);
  RuntimeUnlockObject(name);
  serialClass->eventTable[kSerialDataAvailable].function = (void*)SerialDataAvailable;
  serialClass->eventTable[kSerialError].function = (void*)SerialError;
  sSerial = RuntimeNewObject(serialClass);
  objSetter(sSerial, kSerialPortField, port);
  RuntimeUnlockObject(port);
  printf("serial open %d\n", serialOpen(sSerial));
}

void ImageMain(void) {
  RuntimeObject* app;
  unsigned long device;
  RuntimeInit();
  app = RuntimeNewObject(Subclass(RuntimeLookupClass(QZ_STR(kApplication)), 0));
  AppAutoCloseSetter(app, 0, 0);
  RuntimeRegisterAppObject(app);
  SystemQuestions();
  OpenSerialLine();
  sTimer = NewTimer(RuntimeLookupClass(QZ_STR(kTimer)), Watchdog, 60000, 1);
  pthread_create(&device, 0, Device, 0);
  RuntimeRun();
  RuntimeUnlockObject(sSerial);
  RuntimeUnlockObject(sTimer);
  RuntimeExit();
}
