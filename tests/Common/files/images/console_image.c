/* A console application under the windowed runtime: its Run handler would
 * print, but Run never fires; Print writes nothing, Input answers the empty
 * string at once, and the standard streams are nil. A service application
 * daemonizes by answering True. It prints what it gets with the C
 * library. */
#include "runtime_image.h"

int printf(const char*, ...);

void RuntimeRegisterConsoleAppObject(RuntimeObject*, int);
void RuntimeConsolePrint(void*);
void* RuntimeConsoleInput(void);
RuntimeObject* RuntimeGetStdIn(void);
RuntimeObject* RuntimeGetStdOut(void);
RuntimeObject* RuntimeGetStdErr(void);
int DaemonizeApp(RuntimeObject*);
void RuntimeStdOutputStreamWriteLine(RuntimeObject*, void*);
int RuntimeStdInputEof(RuntimeObject*);

QZ_STRING(kConsoleApplication, "ConsoleApplication");
QZ_STRING(kStandardOutputStream, "StandardOutputStream");
QZ_STRING(kStandardInputStream, "StandardInputStream");
QZ_STRING(kServiceApplication, "ServiceApplication");
QZ_STRING(kGreeting, "Hello from Print");

static int Run(RuntimeObject* app, void* args) {
  (void)app;
  (void)args;
  printf("Run called\n");
  return 0;
}

static const char* NilOr(const void* value) { return value ? "set" : "nil"; }

void ImageMain(void) {
  RuntimeClass* mine;
  RuntimeObject* app;
  RuntimeObject* output;
  RuntimeObject* input;
  RuntimeObject* service;
  void* typed;
  RuntimeInit();
  mine = Subclass(RuntimeLookupClass(QZ_STR(kConsoleApplication)), 0);
  mine->eventTable[0].function = (void*)Run;
  app = RuntimeNewObject(mine);
  RuntimeRegisterConsoleAppObject(app, 0);

  RuntimeConsolePrint(QZ_STR(kGreeting));
  typed = RuntimeConsoleInput();
  printf("input: %s\n", NilOr(typed));
  printf("stdin: %s, stdout: %s, stderr: %s\n", NilOr(RuntimeGetStdIn()), NilOr(RuntimeGetStdOut()),
         NilOr(RuntimeGetStdErr()));
  printf("daemonize: %d\n", DaemonizeApp(app));

  output = RuntimeNewObject(RuntimeLookupClass(QZ_STR(kStandardOutputStream)));
  input = RuntimeNewObject(RuntimeLookupClass(QZ_STR(kStandardInputStream)));
  RuntimeStdOutputStreamWriteLine(output, QZ_STR(kGreeting));
  printf("eof: %d\n", RuntimeStdInputEof(input));
  RuntimeUnlockObject(output);
  RuntimeUnlockObject(input);

  service = RuntimeNewObject(RuntimeLookupClass(QZ_STR(kServiceApplication)));
  printf("service daemonize: %d\n", DaemonizeApp(service));
  RuntimeUnlockObject(service);

  RuntimeUnlockObject(app);
  printf("done\n");
  RuntimeExit();
}
