/* An application that gives the socket classes ports outside 1-65535, the
 * way compiled code does. Cut to 16 bits each of them would be the port of
 * a peer the test holds (QZ_UDP_PORT, a UDP receiver; QZ_TCP_PORT, a TCP
 * listener): 65536 above it, 65536 below it (a negative number), or its
 * digits followed by "x". Each must fire Error 107 and reach nobody; then
 * one datagram and one connection in range show that the peers are there.
 * The object-model host runs it; every step is one call (nothing waits
 * for the main loop). It prints each step's LastErrorCode and the Error
 * events it fired. */
#include "qzimage.h"
#include "qzobjects.h"

int printf(const char*, ...);
char* getenv(const char*);
int atoi(const char*);

void SocketPortSetter(RuntimeObject*, int, int);
void SocketConnect(RuntimeObject*);
void SocketListen(RuntimeObject*);
void socketClose(RuntimeObject*);
int socketLastErrorCode(RuntimeObject*, int);
void UDPSocketWrite(RuntimeObject*, void*, void*);
void ServerSocketListen(RuntimeObject*);
void intSetter(RuntimeObject*, int, int);
int intGetter(RuntimeObject*, int);
void stringSetter(RuntimeObject*, int, void*);
void* StringStr(double);
void* RuntimeAddString(void*, void*);
void RuntimeUnlockString(void*);
void HostDone(void);

QZ_STRING(kTCPSocket, "TCPSocket");
QZ_STRING(kUDPSocket, "UDPSocket");
QZ_STRING(kServerSocket, "ServerSocket");
QZ_STRING(kLoopback, "127.0.0.1");
QZ_STRING(kLoopbackColon, "127.0.0.1:");
QZ_STRING(kX, "x");
QZ_STRING(kData, "should not arrive");
QZ_STRING(kSentinel, "in range");

/* Events, in the classes' table order. */
enum { kError = 1 };
enum { kServerError = 1 };
/* Fields. */
enum { kPort = 28, kLastErrorCode = 32, kAddress = 40 };

static int sErrors;

static void SocketError(RuntimeObject* socket) {
  ++sErrors;
  (void)socket;
}

static void ServerError(RuntimeObject* server, int code) {
  ++sErrors;
  printf("  server Error(%d)\n", code);
  (void)server;
}

static void Report(const char* what, RuntimeObject* socket) {
  printf("%s: LastErrorCode %d, Error events %d\n", what, intGetter(socket, kLastErrorCode), sErrors);
  sErrors = 0;
}

/* "127.0.0.1:" and the number, with "x" after it when asked. */
static void* Address(int port, int withX) {
  void* digits = StringStr((double)port);
  void* address = RuntimeAddString(QZ_STR(kLoopbackColon), digits);
  RuntimeUnlockString(digits);
  if (withX) {
    void* longer = RuntimeAddString(address, QZ_STR(kX));
    RuntimeUnlockString(address);
    address = longer;
  }
  return address;
}

static RuntimeObject* New(void* className, int server) {
  RuntimeClass* mine = Subclass(RuntimeLookupClass(className), 0);
  if (server)
    mine->eventTable[kServerError].function = (void*)ServerError;
  else
    mine->eventTable[kError].function = (void*)SocketError;
  return RuntimeNewObject(mine);
}

static void Datagrams(int port) {
  RuntimeObject* udp = New(QZ_STR(kUDPSocket), 0);
  const struct {
    const char* what;
    int port, withX;
  } cases[] = {
      {"udp write to its port + 65536", port + 65536, 0},
      {"udp write to its port - 65536", port - 65536, 0},
      {"udp write to its port followed by x", port, 1},
  };
  unsigned i;
  void* address;
  for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    /* Bound anew: an error closes the socket. */
    SocketPortSetter(udp, kPort, 0);
    SocketConnect(udp);
    address = Address(cases[i].port, cases[i].withX);
    UDPSocketWrite(udp, address, QZ_STR(kData));
    RuntimeUnlockString(address);
    Report(cases[i].what, udp);
  }
  SocketPortSetter(udp, kPort, 0);
  SocketConnect(udp);
  address = Address(port, 0);
  UDPSocketWrite(udp, address, QZ_STR(kSentinel));
  RuntimeUnlockString(address);
  Report("udp write to its port", udp);
  RuntimeUnlockObject(udp);
}

static void Connections(int port) {
  const struct {
    const char* what;
    int port, listen;
  } cases[] = {
      {"tcp connect to its port + 65536", port + 65536, 0},
      {"tcp connect to its port - 65536", port - 65536, 0},
      {"tcp listen on its port + 65536", port + 65536, 1},
      {"tcp listen on 65536", 65536, 1},
      {"tcp connect to its port", port, 0},
  };
  unsigned i;
  for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    RuntimeObject* tcp = New(QZ_STR(kTCPSocket), 0);
    stringSetter(tcp, kAddress, QZ_STR(kLoopback));
    SocketPortSetter(tcp, kPort, cases[i].port);
    if (cases[i].listen)
      SocketListen(tcp);
    else
      SocketConnect(tcp);
    Report(cases[i].what, tcp);
    socketClose(tcp);
    RuntimeUnlockObject(tcp);
  }
}

static void Server(int port) {
  RuntimeObject* server = New(QZ_STR(kServerSocket), 1);
  intSetter(server, kPort, port + 65536);
  ServerSocketListen(server);
  Report("server listen on its port + 65536", server);
  RuntimeUnlockObject(server);
}

void ImageMain(void) {
  const int udpPort = atoi(getenv("QZ_UDP_PORT"));
  const int tcpPort = atoi(getenv("QZ_TCP_PORT"));
  Datagrams(udpPort);
  Connections(tcpPort);
  Server(tcpPort);
  HostDone();
}
