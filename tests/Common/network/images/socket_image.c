/* An application that uses the socket classes the way compiled code does,
 * under the runtime's main loop, one step after the other, each started by
 * the events of the one before (no timer drives it: the main loop wakes for
 * the sockets by itself):
 *   - a ServerSocket whose AddSocket handler supplies two sockets and then
 *     Nil (each Nil is an unhandled NilObjectException), and a TCPSocket
 *     that connects to "localhost": the connection refills the pool, data
 *     goes both ways, StopListening keeps the connection;
 *   - UDPSocket datagrams to address:port and to a Datagram whose Address
 *     is a name, and Write on a socket that was never opened;
 *   - an IPCSocket pair on a socket file in the current folder;
 *   - a window whose TCPSocket control is closed with the window.
 * A watchdog timer ends the run if a step never comes. It prints what
 * happens. */
#include "runtime_image.h"

int printf(const char*, ...);
/* Mode 0 asks only whether the path exists, and the result is 0 when it does, so the tests against
   0 below print 1 for a socket file that is there. */
int access(const char*, int);

/* Socket entry points. */
void SocketPortSetter(RuntimeObject*, int, int);
int SocketPortGetter(RuntimeObject*, int);
void SocketConnect(RuntimeObject*);
void SocketListen(RuntimeObject*);
int SocketIsConnected(RuntimeObject*, int);
void socketClose(RuntimeObject*);
void SocketWrite(RuntimeObject*, void*);
void* SocketReadAll(RuntimeObject*, RuntimeObject*);
int socketLastErrorCode(RuntimeObject*, int);
void ServerSocketListen(RuntimeObject*);
void ServerSocketClose(RuntimeObject*);
int serverSocketIsListening(RuntimeObject*, int);
void ServerSocketSetMinSockets(RuntimeObject*, int, int);
void UDPSocketWrite(RuntimeObject*, void*, void*);
void UDPSocketWriteDatagram(RuntimeObject*, RuntimeObject*);
RuntimeObject* UDPReadDatagram(RuntimeObject*, RuntimeObject*);
int PacketsAvailableGetter(RuntimeObject*, int);
void IPCSocketConnect(RuntimeObject*);
void IPCSocketListen(RuntimeObject*);
void IPCSocketWrite(RuntimeObject*, void*);
void* IPCSocketReadAll(RuntimeObject*, RuntimeObject*);
void IPCSocketClose(RuntimeObject*);
/* Strings and windows. */
void* StringStr(double);
void* RuntimeAddString(void*, void*);
void RuntimeUnlockString(void*);
void* stringGetter(RuntimeObject*, int);
void WindowDefaultConstructor(RuntimeObject*);
RuntimeObject* WindowAllocateObject(RuntimeObject*, RuntimeClass*);
void WindowAddControl(RuntimeObject*, void*, RuntimeObject*);
void RuntimeCloseWindow(RuntimeObject*);

QZ_STRING(kApplication, "Application");
QZ_STRING(kTimer, "Timer");
QZ_STRING(kWindow, "Window");
QZ_STRING(kTCPSocket, "TCPSocket");
QZ_STRING(kServerSocket, "ServerSocket");
QZ_STRING(kUDPSocket, "UDPSocket");
QZ_STRING(kDatagram, "Datagram");
QZ_STRING(kIPCSocket, "IPCSocket");
QZ_STRING(kLocalhost, "localhost");
QZ_STRING(kLoopback, "127.0.0.1");
QZ_STRING(kLoopbackColon, "127.0.0.1:");
QZ_STRING(kHelloServer, "hello server");
QZ_STRING(kHelloClient, "hello client");
QZ_STRING(kStillThere, "still there");
QZ_STRING(kFirst, "first");
QZ_STRING(kSecond, "second");
QZ_STRING(kNowhere, "127.0.0.1:9");
QZ_STRING(kOverIPC, "over ipc");
QZ_STRING(kIPCPath, "ipc.sock");
QZ_STRING(kWindowSocket, "WindowSocket");

/* Events, in the classes' table order. */
enum { kDataAvailable = 0, kError = 1, kSendComplete = 2, kConnected = 3, kSendProgress = 4 };
/* Table positions depend on the class: 0 is DataAvailable for a TCPSocket or UDPSocket, but
   AddSocket for a ServerSocket and Connected for an IPCSocket. An index from the wrong enum would
   put a handler on another event. */
enum { kAddSocket = 0, kServerError = 1 };
enum { kIPCConnected = 0, kIPCDataAvailable = 1, kIPCError = 2 };
enum { kCreateControls = 1 };
/* Fields. */
enum { kPort = 28, kAddress = 40, kDatagramAddress = 24, kDatagramData = 28, kDatagramPort = 32 };

/* One subclass serves the client, the pooled sockets, the step 4 acceptor and the window's socket.
   Its handlers therefore tell the sockets apart by comparing pointers with the statics below. */
static RuntimeClass* sTCPClass;
static RuntimeObject* sServer;
static RuntimeObject* sClient;
/* Stays null until the first pooled socket reports Connected, and keeps that socket from then on. */
static RuntimeObject* sServed;
static RuntimeObject* sUDPA;
static RuntimeObject* sUDPB;
static RuntimeObject* sUDPUnopened;
static RuntimeObject* sIPCListener;
static RuntimeObject* sIPCClient;
static RuntimeObject* sWindow;
static RuntimeObject* sWindowSocket;
static RuntimeObject* sAcceptor;
static RuntimeObject* sTimer;
static int sAddSocketCalls;
static int sUnhandled;
static int sServedReads;
static int sDatagrams;
/* Port of sUDPB, kept so that the receiver can check who sent each datagram. */
static int sPortB;

/* The caller owns the new object and unlocks it when done. */
static RuntimeObject* New(void* className) { return RuntimeNewObject(RuntimeLookupClass(className)); }

/* The common end of the run, for success and timeout alike. It turns the watchdog off before
   quitting, so it needs sTimer to be set already. */
static void Finish(const char* why) {
  printf("%s\n", why);
  timerModeSetter(sTimer, kTimerMode, 0);
  ApplicationQuit(0, 0);
}

/* Prints the bytes read, then lets the string go. */
static void PrintRead(const char* what, void* text) {
  printf("%s: %s\n", what, QZ_TEXT(text));
  RuntimeUnlockString(text);
}

/* --- Step 4: a window's socket goes with its window. */
static void WindowCreateControls(RuntimeObject* window) {
  /* The pointer is kept because StartWindowStep sets the address and port on this control as soon
     as the window's constructor returns. The event has to have run by then. */
  sWindowSocket = WindowAllocateObject(window, sTCPClass);
  WindowAddControl(window, QZ_STR(kWindowSocket), sWindowSocket);
}

/* Sets up one connection inside the process, from the window's control to sAcceptor. The rest of
   the step runs from TCPConnected and TCPError. */
static void StartWindowStep(void) {
  RuntimeClass* windowClass = Subclass(RuntimeLookupClass(QZ_STR(kWindow)), 0);
  windowClass->eventTable[kCreateControls].function = (void*)WindowCreateControls;
  sAcceptor = RuntimeNewObject(sTCPClass);
  /* Port 0 lets the system pick a free port. The real number can be read only after SocketListen,
     and the window's socket is given it below. */
  SocketPortSetter(sAcceptor, kPort, 0);
  SocketListen(sAcceptor);
  sWindow = RuntimeNewObject(windowClass);
  WindowDefaultConstructor(sWindow);
  stringSetter(sWindowSocket, kAddress, QZ_STR(kLoopback));
  SocketPortSetter(sWindowSocket, kPort, SocketPortGetter(sAcceptor, kPort));
  SocketConnect(sWindowSocket);
}

static void WindowStepConnected(void) {
  /* Both ends raise Connected and either may come first, so each event leads here and the step
     goes on only once both ends are up. */
  if (!SocketIsConnected(sAcceptor, 0) || !SocketIsConnected(sWindowSocket, 0)) return;
  printf("window socket connected\n");
  /* Closing the window also ends the connection at the acceptor's side, where the resulting Error
     event finishes the run. */
  RuntimeCloseWindow(sWindow);
  printf("window closed, its socket connected %d\n", SocketIsConnected(sWindowSocket, 0));
}

/* --- Step 3: an IPC socket pair. */
static void IPCConnected(RuntimeObject* socket) {
  /* Listener and client share this handler. Only the client's event sends, so the text goes out
     once. */
  if (socket != sIPCClient) return;
  printf("ipc connected\n");
  IPCSocketWrite(sIPCClient, QZ_STR(kOverIPC));
}

static void IPCDataAvailable(RuntimeObject* socket) {
  if (socket != sIPCListener) return;
  /* The listener's read drives the rest of the step: it looks at the file, closes both ends, looks
     again, then starts the window step. */
  PrintRead("ipc listener got", IPCSocketReadAll(sIPCListener, 0));
  printf("socket file once the listener took its connection: %d\n", access("ipc.sock", 0) == 0);
  IPCSocketClose(sIPCClient);
  IPCSocketClose(sIPCListener);
  printf("socket file after the listener closed: %d\n", access("ipc.sock", 0) == 0);
  StartWindowStep();
}

static void StartIPCStep(void) {
  RuntimeClass* ipcClass = Subclass(RuntimeLookupClass(QZ_STR(kIPCSocket)), 0);
  ipcClass->eventTable[kIPCConnected].function = (void*)IPCConnected;
  ipcClass->eventTable[kIPCDataAvailable].function = (void*)IPCDataAvailable;
  sIPCListener = RuntimeNewObject(ipcClass);
  sIPCClient = RuntimeNewObject(ipcClass);
  /* Both ends get the same relative path, at offset 32 of the IPCSocket object. It is the name
     that access() checks in the current folder. */
  stringSetter(sIPCListener, 32, QZ_STR(kIPCPath));
  stringSetter(sIPCClient, 32, QZ_STR(kIPCPath));
  /* The listener comes first, so that there is something at the path for the client to connect to. */
  IPCSocketListen(sIPCListener);
  IPCSocketConnect(sIPCClient);
}

/* --- Step 2: datagrams. */
static void UDPDataAvailable(RuntimeObject* socket) {
  RuntimeObject* datagram;
  if (socket != sUDPA) return;
  /* Drains all waiting packets, since one event may stand for several. The count is static, so two
     datagrams in one event or in two events give the same result. */
  while (PacketsAvailableGetter(sUDPA, 0) > 0) {
    datagram = UDPReadDatagram(sUDPA, 0);
    void* address = stringGetter(datagram, kDatagramAddress);
    /* PrintRead unlocks the data string it is given, whereas the address is still needed for the
       next line and is unlocked here afterwards. */
    PrintRead("udp got", stringGetter(datagram, kDatagramData));
    printf("  from %s, the sender's port %d\n", QZ_TEXT(address),
           intGetter(datagram, kDatagramPort) == sPortB);
    RuntimeUnlockString(address);
    RuntimeUnlockObject(datagram);
    /* The second datagram ends the step. This one is already unlocked, and the loop then ends when
       no packet is left. */
    if (++sDatagrams == 2) {
      printf("udp packets left %d\n", PacketsAvailableGetter(sUDPA, 0));
      StartIPCStep();
    }
  }
}

static void UDPError(RuntimeObject* socket) {
  printf("udp %s error %d\n", socket == sUDPUnopened ? "unopened" : "other", socketLastErrorCode(socket, 0));
}

static void StartUDPStep(void) {
  RuntimeClass* udpClass = Subclass(RuntimeLookupClass(QZ_STR(kUDPSocket)), 0);
  RuntimeObject* datagram;
  void* portText;
  void* target;
  /* Handlers go into the class before any socket is made from it. */
  udpClass->eventTable[kDataAvailable].function = (void*)UDPDataAvailable;
  udpClass->eventTable[kError].function = (void*)UDPError;
  sUDPA = RuntimeNewObject(udpClass);
  sUDPB = RuntimeNewObject(udpClass);
  sUDPUnopened = RuntimeNewObject(udpClass);
  /* No port was set on either socket, so the ports are read back after this call. sUDPUnopened is
     left out on purpose, to make its write fail. */
  SocketConnect(sUDPA);
  SocketConnect(sUDPB);
  sPortB = SocketPortGetter(sUDPB, kPort);
  /* sUDPUnopened is assigned before this write, so UDPError can name the socket even if the event
     comes during the call. */
  UDPSocketWrite(sUDPUnopened, QZ_STR(kNowhere), QZ_STR(kFirst));

  portText = StringStr((double)SocketPortGetter(sUDPA, kPort));
  target = RuntimeAddString(QZ_STR(kLoopbackColon), portText);
  UDPSocketWrite(sUDPB, target, QZ_STR(kFirst));
  RuntimeUnlockString(target);
  RuntimeUnlockString(portText);

  datagram = New(QZ_STR(kDatagram));
  stringSetter(datagram, kDatagramAddress, QZ_STR(kLocalhost));
  stringSetter(datagram, kDatagramData, QZ_STR(kSecond));
  intSetter(datagram, kDatagramPort, SocketPortGetter(sUDPA, kPort));
  UDPSocketWriteDatagram(sUDPB, datagram);
  RuntimeUnlockObject(datagram);
}

/* --- Step 1: a server, its pool, and a client. */
static RuntimeObject* AddSocket(RuntimeObject* server) {
  (void)server;
  /* Calls 1 and 2 give a socket, calls 3 to 12 give ten Nils, and from call 13 on there is a
     socket again, so that the refill after the connection succeeds. */
  ++sAddSocketCalls;
  /* Two sockets, then Nil for the rest of the first fill. */
  if (sAddSocketCalls > 2 && sAddSocketCalls <= 12) return 0;
  return RuntimeNewObject(sTCPClass);
}

/* The client speaks first. A socket that is none of the known ones must come from the pool, and
   only the first such socket is remembered. */
static void TCPConnected(RuntimeObject* socket) {
  if (socket == sClient) {
    printf("client connected\n");
    SocketWrite(sClient, QZ_STR(kHelloServer));
  } else if (socket == sAcceptor || socket == sWindowSocket) {
    WindowStepConnected();
  } else if (!sServed) {
    sServed = socket;
    printf("a pooled socket took the connection\n");
  }
}

/* The exchange goes server, client, server: "hello server" is answered with "hello client", the
   client stops the listening and sends "still there", and that second read at the server starts
   the UDP step. */
static void TCPDataAvailable(RuntimeObject* socket) {
  if (socket == sServed) {
    ++sServedReads;
    PrintRead("server got", SocketReadAll(sServed, 0));
    if (sServedReads == 1) {
      printf("AddSocket calls %d, Nil results unhandled %d\n", sAddSocketCalls, sUnhandled);
      SocketWrite(sServed, QZ_STR(kHelloClient));
    } else {
      StartUDPStep();
    }
  } else if (socket == sClient) {
    PrintRead("client got", SocketReadAll(sClient, 0));
    /* Listening stops while the connection is open. The message sent afterwards shows that the
       served socket still receives. */
    ServerSocketClose(sServer);
    printf("after StopListening: listening %d, client connected %d\n", serverSocketIsListening(sServer, 0),
           SocketIsConnected(sClient, 0));
    SocketWrite(sClient, QZ_STR(kStillThere));
  }
}

/* An error at the acceptor is the expected end of step 4, with code 102 when the window's socket
   has closed. Any other code also ends the run, but with a different text. Errors on other sockets
   are only printed. */
static void TCPError(RuntimeObject* socket) {
  if (socket == sAcceptor)
    Finish(socketLastErrorCode(socket, 0) == 102 ? "the window's socket closed its connection" : "wrong error");
  else
    printf("unexpected error %d\n", socketLastErrorCode(socket, 0));
}

static int UnhandledException(RuntimeObject* app, RuntimeObject* exception) {
  (void)app;
  (void)exception;
  /* Counts the exceptions raised by AddSocket's Nil results. Returning 1 reports them as handled,
     so the program goes on. */
  ++sUnhandled;
  return 1;
}

static void Watchdog(RuntimeObject* timer) {
  (void)timer;
  Finish("timed out");
}

void ImageMain(void) {
  RuntimeClass* appClass;
  RuntimeClass* serverClass;
  RuntimeObject* app;
  RuntimeObject* probe;
  int port;
  RuntimeInit();
  appClass = Subclass(RuntimeLookupClass(QZ_STR(kApplication)), 0);
  appClass->eventTable[kUnhandledException].function = (void*)UnhandledException;
  app = RuntimeNewObject(appClass);
  /* With auto close off, closing the only window in step 4 does not end the program before the
     acceptor's Error event arrives. */
  AppAutoCloseSetter(app, 0, 0);
  RuntimeRegisterAppObject(app);

  /* This class must be ready before the server listens, because AddSocket makes its sockets from
     it. */
  sTCPClass = Subclass(RuntimeLookupClass(QZ_STR(kTCPSocket)), 0);
  sTCPClass->eventTable[kConnected].function = (void*)TCPConnected;
  sTCPClass->eventTable[kDataAvailable].function = (void*)TCPDataAvailable;
  sTCPClass->eventTable[kError].function = (void*)TCPError;

  /* A free port: the one a TCPSocket listening on port 0 was given. */
  probe = RuntimeNewObject(sTCPClass);
  SocketListen(probe);
  port = SocketPortGetter(probe, kPort);
  /* The port has to be released before the server can listen on the same number. */
  socketClose(probe);
  RuntimeUnlockObject(probe);

  serverClass = Subclass(RuntimeLookupClass(QZ_STR(kServerSocket)), 0);
  serverClass->eventTable[kAddSocket].function = (void*)AddSocket;
  sServer = RuntimeNewObject(serverClass);
  intSetter(sServer, kPort, port);
  /* Keeps at least two sockets waiting in the pool, which is why the first connection makes the
     server ask AddSocket again. */
  ServerSocketSetMinSockets(sServer, 0, 2);
  ServerSocketListen(sServer);
  printf("server listening %d\n", serverSocketIsListening(sServer, 0));

  sClient = RuntimeNewObject(sTCPClass);
  stringSetter(sClient, kAddress, QZ_STR(kLocalhost));
  SocketPortSetter(sClient, kPort, port);
  /* Only starts the connection; its events arrive under RuntimeRun and set off the whole chain of
     steps. */
  SocketConnect(sClient);

  /* 120000 ms is two minutes for all the steps together. The timer has to exist before the main
     loop runs, since Finish switches it off. */
  sTimer = NewTimer(RuntimeLookupClass(QZ_STR(kTimer)), Watchdog, 120000, 1);
  RuntimeRun();
  printf("done\n");
  /* Released only after the loop has ended, because Finish still uses the timer. */
  RuntimeUnlockObject(sTimer);
  RuntimeExit();
}
