// The TCPSocket class (and Socket, its older name): a stream connection that
// connects to an address or listens for one connection, reads and writes
// bytes, and reports Connected and SendProgress besides the SocketCore
// events. Also the socket rows of the static table for plug-ins.
#include <glib.h>

#include "Common/builtins/TextEncodingClass.h"
#include "Common/controls/CaptionAndFont.h"
#include "Common/controls/ControlRouter.h"
#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/KernelClasses.h"
#include "Common/kernel/RelocEntry.h"
#include "Common/kernel/RuntimeControl.h"
#include "Common/network/NetworkClasses.h"
#include "Common/network/NetworkUtilities.h"
#include "Common/network/SocketAccess.h"
#include "Common/network/SocketEntryPoints.h"
#include "Common/network/SocketEvents.h"
#include "Common/network/TCPSocketPosix.h"

namespace {

// The cast checks nothing, so the caller must know that the object is a TCPSocket or derives from
// it.
SocketControl* AsTCPObject(RuntimeObject* object)
{
    return reinterpret_cast<SocketControl*>(object);
}

void ConstructTCPSocket(RuntimeObject* object)
{
    // The engine socket exists from construction on, so methods and properties used before Connect
    // or Listen have one to ask.
    AsSocketObject(object)->socket = CreateTCPSocket(AsTCPObject(object), nullptr);
}

void DestroyTCPSocket(RuntimeObject* object)
{
    SocketControl* control = AsTCPObject(object);
    // The control owns one reference to its address text. Both fields are set to null once given
    // up, so that nothing running later in the destruction follows a stale pointer.
    stringStorage::RemoveReference(control->address);
    control->address = nullptr;
    DisposeSocket(control->core.socket);
    control->core.socket = nullptr;
}

}  // namespace

TCPSocket* TCPEngineOf(RuntimeObject* object)
{
    // The test has to precede the cast, because other socket classes keep engine sockets of a
    // different type in the same field. Null comes back for nil, for a foreign object and for one
    // without an engine socket, so callers need only this one check.
    if (!IsObjectOf(object, TCPSocketClass())) return nullptr;
    return static_cast<TCPSocket*>(AsSocketObject(object)->socket);
}

void PrepareTCPSocketObject(RuntimeObject* object, TCPSocket* socket)
{
    // A socket with events on record gets a last poll before it is closed. That poll can run
    // handlers.
    if (socket->mEvents) socket->Poll();
    // Shutdown must come before Reset: the back end's Reset just sets the descriptor to -1, so one
    // still open would never be closed.
    socket->Shutdown(false);
    socket->Reset(true);
    // Done last, because an error met in the poll above writes its code into this field.
    AsSocketObject(object)->lastErrorCode = 0;
}

stringStorage* LabelledText(string text, RuntimeObject* encoding)
{
    // The encoding may be nil: the plug-in calls below pass none.
    text.SetEncoding(GetEncodingFromTEObject(encoding));
    return text.ExtractStringStorage();
}

// Stall times are read through this pointer, both here and in the back end's wait on a peer that
// has ended its sending. Whatever it points to must count in microseconds and not run backwards.
int64_t (*gStallClock)() = g_get_monotonic_time;

// Sends by polling until the buffer is empty, an error is recorded, the descriptor is closed, or
// nothing has moved for kFlushStallMilliseconds. The limit applies to each stretch without
// progress, not to the whole call, so a slow peer that keeps taking bytes is waited for. Polls
// fire events, so handlers run inside this loop. A socket that already carries an error is not
// polled at all.
void FlushSocket(TCPSocket* socket)
{
    TCPSocketPosix* posix = static_cast<TCPSocketPosix*>(socket);
    long left = (long)socket->BytesLeftToSend();
    // Microseconds of the monotonic clock, in 64 bits: no wrap to survive.
    int64_t stalledSince = gStallClock();
    while (socket->GetLastError() == 0 && left > 0 && posix->mDescriptor >= 0) {
        socket->Poll();
        const long now = (long)socket->BytesLeftToSend();
        // A handler run by the poll may have closed the socket, so the descriptor is checked again
        // before it is waited on.
        if (socket->GetLastError() != 0 || now == 0 || posix->mDescriptor < 0) break;
        // The lowest count so far is the mark to beat. From 100 down to 60 is progress and
        // restarts the clock; if a handler then writes and the count rises to 90, the clock runs
        // on until it falls below 60. The limit is multiplied by 1000 to match the clock's
        // microseconds.
        if (now < left) {
            left = now;
            stalledSince = gStallClock();
        } else if (gStallClock() - stalledSince >= (int64_t)kFlushStallMilliseconds * 1000) {
            break;
        }
        // Wait for room in the system's buffer rather than spin.
        bool readable = false, writable = true, exceptional = false;
        SelectDescriptor(posix->mDescriptor, readable, writable, exceptional, 10);
    }
}

extern "C" {

stringStorage* socketRemoteAddressGetter(RuntimeObject* object, int32_t)
{
    TCPSocket* socket = TCPEngineOf(object);
    if (!socket) return nullptr;
    // A failed lookup of the peer reports an error and runs an event pass, whose handlers could
    // otherwise end the object during the call.
    RuntimeLockObject(object);
    stringStorage* address = socket->GetRemoteAddress().ExtractStringStorage();
    RuntimeUnlockObject(object);
    return address;
}

int32_t socketPPPStatus(RuntimeObject*, int32_t)
{
    QZ_ENTRY_FRAME();
    long status = 0;  // PPPNoConnection
    PPPStatus(status);
    return (int32_t)status;
}

void socketPPPConnect(RuntimeObject*)
{
    QZ_ENTRY_FRAME();
    PPPConnect(0);
}

void socketPPPDisconnect(RuntimeObject*)
{
    QZ_ENTRY_FRAME();
    PPPDisconnect();
}

int32_t SocketBytesAvailable(RuntimeObject* object, int32_t)
{
    QZ_ENTRY_FRAME();
    TCPSocket* socket = TCPEngineOf(object);
    // Counts what polls have already moved into the receive buffer; bytes the system still holds
    // show up after a later poll.
    return socket ? (int32_t)socket->BytesAvailable() : 0;
}

int32_t TCPSocketBytesLeftToSend(RuntimeObject* object, int32_t)
{
    QZ_ENTRY_FRAME();
    TCPSocket* socket = TCPEngineOf(object);
    return socket ? (int32_t)socket->BytesLeftToSend() : 0;
}

void SocketListen(RuntimeObject* object)
{
    TCPSocket* socket = TCPEngineOf(object);
    if (!socket) return;
    // Preparing and listening can both run handlers that drop the object, whose control is still
    // needed for the port. The port is read after the preparation, so a value set by such a
    // handler is the one used.
    RuntimeLockObject(object);
    PrepareTCPSocketObject(object, socket);
    socket->Listen((unsigned long)AsSocketObject(object)->port);
    RuntimeUnlockObject(object);
}

stringStorage* socketRead(RuntimeObject* object, int32_t count, RuntimeObject* encoding)
{
    QZ_ENTRY_FRAME();
    TCPSocket* socket = TCPEngineOf(object);
    if (!socket) return nullptr;
    string text;
    // Nothing is waited for: with 10 bytes in the buffer, a count of 4 returns 4 and leaves 6, and
    // a count of 50 returns all 10.
    socket->ReadData(text, count);
    return LabelledText(text, encoding);
}

stringStorage* SocketReadAll(RuntimeObject* object, RuntimeObject* encoding)
{
    QZ_ENTRY_FRAME();
    TCPSocket* socket = TCPEngineOf(object);
    if (!socket) return nullptr;
    string text;
    socket->ReadDataAll(text);
    return LabelledText(text, encoding);
}

stringStorage* socketLookahead(RuntimeObject* object, RuntimeObject* encoding)
{
    QZ_ENTRY_FRAME();
    TCPSocket* socket = TCPEngineOf(object);
    if (!socket) return nullptr;
    // Nothing is consumed, so a read that follows returns these bytes again.
    return LabelledText(socket->Lookahead(), encoding);
}

void SocketWrite(RuntimeObject* object, stringStorage* text)
{
    QZ_ENTRY_FRAME();
    TCPSocket* socket = TCPEngineOf(object);
    if (!socket) return;
    if (static_cast<TCPSocketPosix*>(socket)->IsOpen()) {
        // The bytes are only queued here. A failure to send them appears later as an Error event,
        // not as a result of Write.
        socket->SendData(string(text));
        return;
    }
    // No connection, and none on its way (before Connect, after Disconnect
    // or an error): the bytes would wait for a Connect, which empties the
    // buffer first. Refused, as UDP's Write on a closed socket is.
    RuntimeLockObject(object);
    // Set directly rather than through SocketError, which would take the code for a system error
    // number, mark an error as pending and start an event pass. The fire function copies it into
    // LastErrorCode.
    socket->mLastError = InvalidStateError;
    socketFireErrorEvent(AsSocketObject(object));
    RuntimeUnlockObject(object);
}

void SocketDisconnect(RuntimeObject* object)
{
    TCPSocket* socket = TCPEngineOf(object);
    // A socket that is not connected is left alone, and no Error event is fired for it.
    if (!socket || !socket->IsConnected()) return;
    RuntimeLockObject(object);
    // The socket is closed before the handler runs, so a handler that connects again does not have
    // its new connection closed afterwards. The program's own Disconnect is thus reported as
    // LostConnection through the Error event.
    CloseSocketObject(object);
    socket->mLastError = LostConnection;
    socketFireErrorEvent(AsSocketObject(object));
    RuntimeUnlockObject(object);
}

int32_t TCPSocketEof(RuntimeObject* object)
{
    SocketCoreControl* control = CheckedSocketObject(object, 512, true);
    if (!control) return 0;
    TCPSocket* socket = TCPEngineOf(object);
    // The end is reached only when the connection is over and the buffer is empty: with 3 unread
    // bytes after a loss the answer is still false, so a loop that reads until EOF gets them.
    if (!socket || socket->IsConnected()) return 0;
    return socket->BytesAvailable() == 0 ? 1 : 0;
}

void TCPSocketFlush(RuntimeObject* object)
{
    if (!CheckedSocketObject(object, 540, true)) return;
    TCPSocket* socket = TCPEngineOf(object);
    if (!socket) return;
    // Handlers run by the polls in FlushSocket may drop the last other reference; the lock keeps
    // the object, and with it the engine socket, until the loop is done.
    RuntimeLockObject(object);
    FlushSocket(socket);
    RuntimeUnlockObject(object);
}

void socketDirectConnect(RuntimeObject* object, stringStorage* address, int32_t port)
{
    if (!TCPEngineOf(object)) return;
    // The setter is used rather than a plain store because the field holds a counted reference,
    // the one DestroyTCPSocket gives back. Address and port stay on the object afterwards, as if
    // its properties had been assigned.
    stringSetter(object, offsetof(SocketControl, address), address);
    AsSocketObject(object)->port = port;
    SocketConnect(object);
}

stringStorage* pluginSocketReadAll(RuntimeObject* object)
{
    return SocketReadAll(object, nullptr);
}

stringStorage* pluginSocketRead(RuntimeObject* object, int32_t count)
{
    return socketRead(object, count, nullptr);
}

stringStorage* pluginSocketLookahead(RuntimeObject* object)
{
    return socketLookahead(object, nullptr);
}

int32_t socketGetEvents(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    // Works on the field common to the socket classes and tests only for null, so the caller must
    // pass a socket object of some kind.
    SocketCore* socket = object ? AsSocketObject(object)->socket : nullptr;
    return socket ? (int32_t)socket->GetEvents() : 0;
}

void pluginSocketListen(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    if (TCPEngineOf(object)) SocketListen(object);
}

}  // extern "C"

// ---------------------------------------------------------------------------
// The class descriptions.

ObjectHookTemplate TCPSocketHooks[2] = {
    {0, "Connected", nullptr, nullptr, nullptr, 0},
    {0, "SendProgress", "bytesSent As Integer, bytesLeft As Integer", "Boolean", nullptr, 0},
};

// Parameter lists for the stream methods, kept in static storage because the method tables refer
// to their rows. The encoding rows are declared without a type and receive it before the lists are
// handed out.
StreamParameters& SocketStreamParameters()
{
    static StreamParameters parameters = {
        {{"byteCount", &integerType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
         {"encoding", nullptr, 0, 1, {0, 0}, 0, {0, 0, 0, 0}}},
        {{"encoding", nullptr, 0, 1, {0, 0}, 0, {0, 0, 0, 0}}},
        {{"Text", &stringType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}}},
    };
    parameters.read[1].parameterType = TextEncodingClass();
    parameters.encoding[0].parameterType = TextEncodingClass();
    return parameters;
}

ObjectDefinition* TCPSocketClass()
{
    static ObjectDefinition definition;
    // The name is set last and so doubles as the mark of a finished description. Later calls
    // return the same object.
    if (!definition.className.IsEmpty()) return &definition;
    // Address alone has a setter and an offset, since the general string accessors work on the
    // field found there. The other four are computed by their getters and read-only.
    static ObjectInstanceTemplate properties[5] = {
        {0, "Address", &stringType, QZ_ACCESSOR(stringGetter), QZ_ACCESSOR(stringSetter),
         offsetof(SocketControl, address), 0},
        {0, "RemoteAddress", &stringType, QZ_ACCESSOR(socketRemoteAddressGetter), nullptr, nullptr, 0, 0},
        {0, "PPPStatus", &integerType, QZ_ACCESSOR(socketPPPStatus), nullptr, nullptr, 0, 0},
        {0, "BytesAvailable", &integerType, QZ_ACCESSOR(SocketBytesAvailable), nullptr, nullptr, 0, 0},
        {0, "BytesLeftToSend", &integerType, QZ_ACCESSOR(TCPSocketBytesLeftToSend), nullptr, nullptr, 0, 0},
    };
    StreamParameters& stream = SocketStreamParameters();
    static PropertyMethod methods[12];
    // The number after each parameter list must equal its rows: two for Read, one for the encoding
    // and text lists, none where there is no list.
    SetUpMethod(methods[0], "Listen", nullptr, 0, nullptr, QZ_ACCESSOR(SocketListen));
    SetUpMethod(methods[1], "Read", stream.read, 2, &stringType, QZ_ACCESSOR(socketRead));
    SetUpMethod(methods[2], "ReadAll", stream.encoding, 1, &stringType, QZ_ACCESSOR(SocketReadAll));
    SetUpMethod(methods[3], "Write", stream.write, 1, nullptr, QZ_ACCESSOR(SocketWrite));
    SetUpMethod(methods[4], "PPPConnect", nullptr, 0, nullptr, QZ_ACCESSOR(socketPPPConnect));
    SetUpMethod(methods[5], "PPPDisconnect", nullptr, 0, nullptr, QZ_ACCESSOR(socketPPPDisconnect));
    SetUpMethod(methods[6], "Disconnect", nullptr, 0, nullptr, QZ_ACCESSOR(SocketDisconnect));
    SetUpMethod(methods[7], "Lookahead", stream.encoding, 1, &stringType, QZ_ACCESSOR(socketLookahead));
    SetUpMethod(methods[8], "EOF", nullptr, 0, &booleanType, QZ_ACCESSOR(TCPSocketEof));
    SetUpMethod(methods[9], "ReadError", nullptr, 0, &booleanType, QZ_ACCESSOR(socketLastErrorCode));
    SetUpMethod(methods[10], "Flush", nullptr, 0, nullptr, QZ_ACCESSOR(TCPSocketFlush));
    // The same function as ReadError, so the two cannot tell a failed read from a failed write.
    SetUpMethod(methods[11], "WriteError", nullptr, 0, &booleanType, QZ_ACCESSOR(socketLastErrorCode));

    definition.super = SocketCoreClass();
    definition.nonGUI = 1;
    definition.staticRecords = 1;
    definition.creatable = 1;
    // Must cover the whole SocketControl, not just its core, because the address lies outside the
    // core.
    definition.objectSize = sizeof(SocketControl);
    definition.constructor = ConstructTCPSocket;
    definition.destructor = DestroyTCPSocket;
    SetCreatePane(&definition, NilCreatePane);
    // The fire functions index this table by TCPSocketEvent, so its order must match: Connected is
    // 0, SendProgress 1.
    FillHooks(&definition, TCPSocketHooks, 2);
    definition.SetPropertyListHead(FillInstances(properties, 5));
    definition.methods = FillMethods(methods, 12);
    definition.addInterface(ReadableInterface());
    definition.addInterface(WriteableInterface());
    definition.className = string("TCPSocket");
    return &definition;
}

ObjectDefinition* OldSocketClass()
{
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;
    // TCPSocket under its older name: nothing of its own.
    definition.super = TCPSocketClass();
    definition.nonGUI = 1;
    definition.staticRecords = 1;
    definition.creatable = 1;
    // No field is added, so the size is that of TCPSocket. TCPEngineOf accepts these objects as
    // well, because its class test includes subclasses.
    definition.objectSize = sizeof(SocketControl);
    SetCreatePane(&definition, NilCreatePane);
    definition.className = string("Socket");
    return &definition;
}
