/* A test image that raises language exceptions and catches them in handlers
 * written as compiled code writes them (exception_handlers.S): in the direct
 * caller, two compiled frames up, after a nested region, with and without a
 * variable, raised by runtime entry points, raised again from a handler,
 * across runtime frames, and not at all: across a barrier where the runtime
 * calls compiled code back, and at the very end of the code. It reports
 * through the host (hosts/exceptionhost.cpp), which prints. */
#include "qzimage.h"

typedef struct RuntimeObject {
  void* methodTable;
  void* cls;
  void* eventTable;
  int refCount;
  void* newer;
  void* older;
} RuntimeObject;
typedef void RaiseFunction(RuntimeObject*);
typedef void HostCall(RaiseFunction*, RuntimeObject*);

/* Runtime entry points. */
void* RuntimeLookupClass(void* name);
RuntimeObject* RuntimeNewObject(void* cls);
void RuntimeUnlockObject(RuntimeObject*);
void intSetter(RuntimeObject*, int, int);
void stringSetter(RuntimeObject*, int, void*);

/* The host's. */
void HostReport(const char* what, int handler, RuntimeObject* caught);
void HostValue(const char* what, int value);
void HostCallDirect(RaiseFunction*, RuntimeObject*);
void HostCallThroughBarrier(RaiseFunction*, RuntimeObject*);
int HostLiveObjects(void);
const char* HostCodeEnd(void);
void HostDone(void);

/* exception_handlers.S and exception_code_end.S */
int CatchInDirectCaller(RuntimeObject* exception, RuntimeObject** caught);
int CatchTwoFramesUp(RuntimeObject* exception, int* innerFinished, RuntimeObject** caught);
int CatchAfterNestedRegion(RuntimeObject* exception, RuntimeObject** caught);
int CatchWithoutVariable(RuntimeObject* exception, RuntimeObject** caught);
int CatchNilObject(RuntimeObject** caught);
int CatchFailedCast(RuntimeObject* object, void* cls, RuntimeObject** caught);
int CatchReraised(RuntimeObject* exception, RuntimeObject** caught);
int CatchAroundHostCall(HostCall* hostCall, RuntimeObject* exception, RuntimeObject** caught);
void RaiseAtCodeEnd(RuntimeObject* exception);
extern const unsigned long gRaiseAtCodeEndLength;

QZ_STRING(kRuntimeException, "RuntimeException");
QZ_STRING(kKeyNotFoundException, "KeyNotFoundException");
QZ_STRING(kMessage, "nobody catches this");

static RuntimeObject* NewException(int errorNumber)
{
  RuntimeObject* exception = RuntimeNewObject(RuntimeLookupClass(QZ_STR(kRuntimeException)));
  intSetter(exception, 24, errorNumber);
  return exception;
}

/* Reports what the handler got, then lets go of the variable's reference and
 * the creator's. */
static void Finish(const char* what, int handler, RuntimeObject* caught, RuntimeObject* exception)
{
  HostReport(what, handler, caught);
  RuntimeUnlockObject(caught);
  RuntimeUnlockObject(exception);
}

void ImageMain(void)
{
  const int liveBefore = HostLiveObjects();
  RuntimeObject* exception;
  RuntimeObject* caught;
  int handler;
  int innerFinished = 0;

  exception = NewException(1);
  handler = CatchInDirectCaller(exception, &caught);
  Finish("direct caller", handler, caught, exception);

  exception = NewException(2);
  handler = CatchTwoFramesUp(exception, &innerFinished, &caught);
  HostValue("inner function finished", innerFinished);
  Finish("two frames up", handler, caught, exception);

  exception = NewException(3);
  handler = CatchAfterNestedRegion(exception, &caught);
  Finish("after a nested region", handler, caught, exception);

  exception = NewException(4);
  handler = CatchWithoutVariable(exception, &caught);
  HostReport("without variable", handler, caught);
  HostValue("without variable, references", exception->refCount);
  RuntimeUnlockObject(exception);

  handler = CatchNilObject(&caught);
  Finish("nil object", handler, caught, 0);

  exception = NewException(5);
  handler = CatchFailedCast(exception, RuntimeLookupClass(QZ_STR(kKeyNotFoundException)), &caught);
  Finish("failed cast", handler, caught, exception);

  exception = NewException(6);
  handler = CatchReraised(exception, &caught);
  Finish("raised again", handler, caught, exception);

  exception = NewException(7);
  handler = CatchAroundHostCall(HostCallDirect, exception, &caught);
  Finish("through runtime frames", handler, caught, exception);

  exception = NewException(8);
  stringSetter(exception, 28, QZ_STR(kMessage));
  handler = CatchAroundHostCall(HostCallThroughBarrier, exception, &caught);
  Finish("across a barrier", handler, caught, exception);

  HostValue("last function at the end of the code",
            (const char*)RaiseAtCodeEnd + gRaiseAtCodeEndLength == HostCodeEnd());
  exception = NewException(9);
  RaiseAtCodeEnd(exception);
  HostValue("raise at the end of the code returned", 1);
  RuntimeUnlockObject(exception);

  HostValue("objects left", HostLiveObjects() - liveBefore);
  HostDone();
}
