/* An application that ends a transfer on a serial line the way programs
 * do: Write, XmitWait, Close. It opens the terminal that QZ_SERIAL_LINE
 * names (the test holds the device side and reads it slowly), writes 1 MiB
 * in one Write (byte i is i mod 251), calls XmitWait and closes the port.
 * The object-model host runs it without a main loop: Write, XmitWait and
 * Close each return when they are done. It prints each step and every
 * Error event. */
#include "qzimage.h"
#include "qzobjects.h"

int printf(const char*, ...);
char* getenv(const char*);
void* malloc(unsigned long);
void free(void*);

RuntimeObject* PtrToMemoryBlock(void*);
void* memoryGetCString(RuntimeObject*, int);
void* memoryGetString(RuntimeObject*, int, int);
int serialOpen(RuntimeObject*);
void serialWrite(RuntimeObject*, void*);
void serialXmitWait(RuntimeObject*);
void serialClose(RuntimeObject*);
void objSetter(RuntimeObject*, int, RuntimeObject*);
void stringSetter(RuntimeObject*, int, void*);
int intGetter(RuntimeObject*, int);
void RuntimeUnlockString(void*);
void HostDone(void);

QZ_STRING(kSerial, "Serial");
QZ_STRING(kSerialPort, "SerialPort");

/* Fields. */
enum { kSerialPortField = 44, kLastErrorCode = 48, kInputDriverName = 28 };
/* Serial events. */
enum { kSerialError = 1 };
enum { kSize = 1 << 20 };

static void SerialError(RuntimeObject* serial) { printf("serial error %d\n", intGetter(serial, kLastErrorCode)); }

/* A string of the bytes at `bytes`, through a MemoryBlock that points
 * there. */
static void* StringOf(void* bytes, int length, int asCString) {
  RuntimeObject* block = PtrToMemoryBlock(bytes);
  void* text = asCString ? memoryGetCString(block, 0) : memoryGetString(block, 0, length);
  RuntimeUnlockObject(block);
  return text;
}

void ImageMain(void) {
  RuntimeClass* serialClass = Subclass(RuntimeLookupClass(QZ_STR(kSerial)), 0);
  RuntimeObject* port = RuntimeNewObject(RuntimeLookupClass(QZ_STR(kSerialPort)));
  RuntimeObject* serial;
  unsigned char* bytes = malloc(kSize);
  void* path = StringOf(getenv("QZ_SERIAL_LINE"), 0, 1);
  void* text;
  int i;
  for (i = 0; i < kSize; ++i) bytes[i] = (unsigned char)(i % 251);
  text = StringOf(bytes, kSize, 0);
  free(bytes);
  stringSetter(port, kInputDriverName, path);
  RuntimeUnlockString(path);
  serialClass->eventTable[kSerialError].function = (void*)SerialError;
  serial = RuntimeNewObject(serialClass);
  objSetter(serial, kSerialPortField, port);
  RuntimeUnlockObject(port);
  printf("serial open %d\n", serialOpen(serial));
  serialWrite(serial, text);
  RuntimeUnlockString(text);
  printf("written\n");
  serialXmitWait(serial);
  printf("XmitWait returned\n");
  serialClose(serial);
  printf("closed\n");
  RuntimeUnlockObject(serial);
  HostDone();
}
