// The IPCSocket class: a stream connection to another process of this
// machine through a socket file at Path, with the events Connected,
// DataAvailable and Error.
#include "Common/controls/CaptionAndFont.h"
#include "Common/controls/ControlRouter.h"
#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/CompiledCalls.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/KernelClasses.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/RelocEntry.h"
#include "Common/kernel/RuntimeControl.h"
#include "Common/network/IPCSocket.h"
#include "Common/network/NetworkClasses.h"
#include "Common/network/SocketAccess.h"
#include "Common/network/SocketEntryPoints.h"
#include "Common/network/TCPSocketPosix.h"
#include "Universal/FailedAssertion.h"

namespace {

const char kIPCFile[] = "Common/RunIPCSocket";

class IPCSocketEventManager;

// The instance as the runtime lays it out: 24 bytes of header, three 4-byte pointers and a 4-byte
// integer make 40, so the asserts below hold only with 32-bit pointers. The object owns the
// manager, the implementation and one reference to the path, and DestroyIPCSocket gives all three
// up.
struct IPCSocketControl {
    RuntimeObject header;
    IPCSocketEventManager* manager;
    IPCSocket* mImp;
    // Read and written by the generic string accessors through its offset, so setting Path does
    // not reach the engine; Open passes it on at the next Connect or Listen.
    stringStorage* path;
    // The code last reported to the manager or last fetched by the LastErrorCode getter. ReadError
    // and WriteError test this copy and do not ask the engine.
    int32_t lastErrorCode;
};
static_assert(sizeof(IPCSocketControl) == 40, "an IPCSocket is 40 bytes");
static_assert(offsetof(IPCSocketControl, manager) == 24 && offsetof(IPCSocketControl, mImp) == 28 &&
                  offsetof(IPCSocketControl, path) == 32 && offsetof(IPCSocketControl, lastErrorCode) == 36,
              "IPCSocket: event manager, implementation, Path, LastErrorCode");

// Fire uses these values as indexes into the hook table below, so both must keep the same order:
// kIPCError is 2 and picks the row "Error".
enum IPCSocketEvent { kIPCConnected, kIPCDataAvailable, kIPCError };
ObjectHookTemplate sIPCSocketHooks[3] = {
    {0, "Connected", nullptr, nullptr, nullptr, 0},
    {0, "DataAvailable", nullptr, nullptr, nullptr, 0},
    {0, "Error", nullptr, nullptr, nullptr, 0},
};

IPCSocketControl* AsIPC(RuntimeObject* object)
{
    return reinterpret_cast<IPCSocketControl*>(object);
}

// The object, after the alert with the condition "ctl" (and "ctl->mImp"
// when the implementation is needed); nil after either.
IPCSocketControl* Checked(RuntimeObject* object, long line, bool needsImp = true)
{
    // The number goes only into the report. Each entry point passes its own, such as 200 for Close
    // and 210 for Poll, so that a report shows which call met the bad object.
    if (!object) {
        DisplayRuntimeError(4, kIPCFile, line, "ctl", nullptr);
        return nullptr;
    }
    // Callers that pass false either run while mImp may still be unset, as the constructor does,
    // or need only the control's own fields.
    if (needsImp && !AsIPC(object)->mImp) {
        DisplayRuntimeError(4, kIPCFile, line, "ctl->mImp", nullptr);
        return nullptr;
    }
    return AsIPC(object);
}

// Turns the IPC socket's reports into the object's events.
class IPCSocketEventManager : public IPCSocketDelegate {
public:
    explicit IPCSocketEventManager(IPCSocketControl* owner) : mOwningControl(owner) {}

    void IPCSocketConnected(IPCSocket*) override { Fire(kIPCConnected, 120); }
    void IPCSocketDataReceived(IPCSocket*) override { Fire(kIPCDataAvailable, 130); }
    void IPCSocketError(IPCSocket*, long code) override
    {
        // Stored before the event fires, so that the Error handler already finds it through
        // ReadError, and because the control may be gone once the handler returns. The code is
        // kept even when no handler exists.
        if (mOwningControl) mOwningControl->lastErrorCode = (int32_t)code;
        Fire(kIPCError, 140);
    }

    // A plain pointer without a reference: the control owns this manager, and a counted link back
    // would keep the object alive for good.
    IPCSocketControl* mOwningControl;

private:
    // The handler may drop the last reference to the object, and with it
    // this manager: nothing of it is touched after the call.
    void Fire(IPCSocketEvent event, long line)
    {
        if (!mOwningControl) {
            DisplayRuntimeError(4, kIPCFile, line, "mOwningControl", nullptr);
            return;
        }
        RuntimeObject* object = &mOwningControl->header;
        void* handler = FindObjectCode(object, sIPCSocketHooks[event].hook);
        if (!handler) return;
        CallEventHandler<void>(handler, object);
    }
};

void ConstructIPCSocket(RuntimeObject* object)
{
    IPCSocketControl* control = Checked(object, 60, false);
    if (!control) return;
    // The manager comes first because the IPCSocket takes it as its delegate.
    control->manager = new IPCSocketEventManager(control);
    control->mImp = new IPCSocket(control->manager);
    control->path = nullptr;
    control->lastErrorCode = 0;
}

void DestroyIPCSocket(RuntimeObject* object)
{
    IPCSocketControl* control = Checked(object, 70, false);
    if (!control) return;
    stringStorage::RemoveReference(control->path);
    control->path = nullptr;
    // The implementation goes before the manager, since it holds a pointer to the manager as its
    // delegate. Clearing each field afterwards makes a later Checked report the missing mImp
    // instead of handing out a freed one.
    delete control->mImp;
    control->mImp = nullptr;
    delete control->manager;
    control->manager = nullptr;
}

// Refuses what the socket cannot do as it stands (106): the engine keeps
// the code too, so that LastErrorCode, which reads the engine's, says it.
void RefuseInThisState(IPCSocketControl* control)
{
    control->mImp->mEngine->mLastError = InvalidStateError;
    // Going through the manager both stores the code for ReadError and WriteError and fires the
    // Error event. The handler may drop the last outside reference, so callers hold a lock on the
    // object around this call.
    control->manager->IPCSocketError(control->mImp, InvalidStateError);
}

// Connect and Listen: an empty Path is an error (106); otherwise the path
// is set again each time, since a shutdown forgets it.
void Open(RuntimeObject* object, long line, bool listen)
{
    IPCSocketControl* control = Checked(object, line);
    if (!control) return;
    // Event handlers can run before this function is done and may release the object. The lock
    // keeps the control and its mImp alive until the unlock below, which may itself destroy them,
    // so nothing is touched after it.
    RuntimeLockObject(object);
    if (stringStorage::Length(control->path) == 0) {
        RefuseInThisState(control);
    } else {
        control->mImp->SetPipeName(string(control->path));
        if (listen)
            control->mImp->Listen();
        else
            control->mImp->Connect();
    }
    RuntimeUnlockObject(object);
}

}  // namespace

extern "C" {

void IPCSocketClose(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    if (IPCSocketControl* control = Checked(object, 200)) control->mImp->Close();
}

void IPCSocketPoll(RuntimeObject* object)
{
    IPCSocketControl* control = Checked(object, 210);
    if (!control) return;
    // Polling is what lets the engine report, so handlers can run inside this call; the lock
    // serves as in Open.
    RuntimeLockObject(object);
    control->mImp->Poll();
    RuntimeUnlockObject(object);
}

void IPCSocketConnect(RuntimeObject* object)
{
    Open(object, 220, false);
}

void IPCSocketListen(RuntimeObject* object)
{
    Open(object, 230, true);
}

stringStorage* IPCSocketRead(RuntimeObject* object, int32_t count, RuntimeObject* encoding)
{
    IPCSocketControl* control = Checked(object, 240);
    if (!control) return nullptr;
    string text;
    control->mImp->ReadData(text, count);
    // The encoding comes into play only after the read, so it has no influence on how much is
    // taken from the engine.
    return LabelledText(text, encoding);
}

stringStorage* IPCSocketReadAll(RuntimeObject* object, RuntimeObject* encoding)
{
    IPCSocketControl* control = Checked(object, 250);
    if (!control) return nullptr;
    string text;
    control->mImp->ReadDataAll(text);
    return LabelledText(text, encoding);
}

void IPCSocketWrite(RuntimeObject* object, stringStorage* text)
{
    QZ_ENTRY_FRAME();
    IPCSocketControl* control = Checked(object, 260);
    if (!control) return;
    // The test is IsOpen and not IsConnected, so that text written while a connection is still on
    // its way is accepted too.
    if (control->mImp->mEngine->IsOpen()) {
        control->mImp->SendData(string(text));
        return;
    }
    // Bytes with no connection on its way would be lost to the next
    // Connect, as a TCPSocket's would.
    RuntimeLockObject(object);
    RefuseInThisState(control);
    RuntimeUnlockObject(object);
}

stringStorage* IPCSocketLookahead(RuntimeObject* object, RuntimeObject* encoding)
{
    IPCSocketControl* control = Checked(object, 270);
    if (!control) return nullptr;
    return LabelledText(control->mImp->Lookahead(), encoding);
}

int32_t IPCSocketIsConnected(RuntimeObject* object, int32_t)
{
    QZ_ENTRY_FRAME();
    IPCSocketControl* control = Checked(object, 280);
    return control && control->mImp->IsConnected() ? 1 : 0;
}

int32_t IPCSocketLastErrorGetter(RuntimeObject* object, int32_t)
{
    QZ_ENTRY_FRAME();
    IPCSocketControl* control = Checked(object, 290);
    if (!control) return 0;
    // This also refreshes the copy that ReadError and WriteError test. If the control holds 106
    // and the engine answers 0, ReadError is true before this getter runs and false after it.
    control->lastErrorCode = (int32_t)control->mImp->GetLastError();
    return control->lastErrorCode;
}

int32_t IPCSocketEOF(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    IPCSocketControl* control = Checked(object, 300);
    if (!control) return 0;
    // While connected the answer is false even with nothing buffered, since more may arrive. After
    // the connection ends, 5 unread bytes still give false; only when they are read does it become
    // true.
    if (control->mImp->IsConnected()) return 0;
    return control->mImp->BytesAvailable() == 0 ? 1 : 0;
}

int32_t IPCSocketHadError(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    // Serves both ReadError and WriteError, because one code covers both directions. It needs only
    // the control's field, so a missing mImp is not reported.
    IPCSocketControl* control = Checked(object, 310, false);
    return control && control->lastErrorCode != 0 ? 1 : 0;
}

void IPCSocketFlush(RuntimeObject* object)
{
    IPCSocketControl* control = Checked(object, 320);
    if (!control) return;
    // As a TCPSocket's Flush: what is written is sent, not thrown away.
    RuntimeLockObject(object);
    FlushSocket(control->mImp->mEngine);
    RuntimeUnlockObject(object);
}

}  // extern "C"

// ---------------------------------------------------------------------------
// The class description.

ObjectDefinition* IPCSocketClass()
{
    static ObjectDefinition definition;
    // The class name doubles as the mark of a finished description: it is empty on the first call
    // and assigned last, so later calls return the same object without filling it again.
    if (!definition.className.IsEmpty()) return &definition;
    // Path has both accessors and a field offset; the other two have no setter and compute their
    // value in a getter, so their offset stays 0.
    static ObjectInstanceTemplate properties[3] = {
        {0, "Path", &stringType, QZ_ACCESSOR(stringGetter), QZ_ACCESSOR(stringSetter),
         offsetof(IPCSocketControl, path), 0},
        {0, "LastErrorCode", &integerType, QZ_ACCESSOR(IPCSocketLastErrorGetter), nullptr, nullptr, 0, 0},
        {0, "IsConnected", &booleanType, QZ_ACCESSOR(IPCSocketIsConnected), nullptr, nullptr, 0, 0},
    };
    StreamParameters& stream = SocketStreamParameters();
    // The parameter counts below leave out the object itself: Read has 2, the count and the
    // encoding. When a method is added, the array size, the indexes and the count given to
    // FillMethods must change together.
    static PropertyMethod methods[12];
    SetUpMethod(methods[0], "Close", nullptr, 0, nullptr, QZ_ACCESSOR(IPCSocketClose));
    SetUpMethod(methods[1], "Poll", nullptr, 0, nullptr, QZ_ACCESSOR(IPCSocketPoll));
    SetUpMethod(methods[2], "Connect", nullptr, 0, nullptr, QZ_ACCESSOR(IPCSocketConnect));
    SetUpMethod(methods[3], "Listen", nullptr, 0, nullptr, QZ_ACCESSOR(IPCSocketListen));
    SetUpMethod(methods[4], "Read", stream.read, 2, &stringType, QZ_ACCESSOR(IPCSocketRead));
    SetUpMethod(methods[5], "ReadAll", stream.encoding, 1, &stringType, QZ_ACCESSOR(IPCSocketReadAll));
    SetUpMethod(methods[6], "Write", stream.write, 1, nullptr, QZ_ACCESSOR(IPCSocketWrite));
    SetUpMethod(methods[7], "Lookahead", stream.encoding, 1, &stringType, QZ_ACCESSOR(IPCSocketLookahead));
    SetUpMethod(methods[8], "EOF", nullptr, 0, &booleanType, QZ_ACCESSOR(IPCSocketEOF));
    SetUpMethod(methods[9], "ReadError", nullptr, 0, &booleanType, QZ_ACCESSOR(IPCSocketHadError));
    SetUpMethod(methods[10], "Flush", nullptr, 0, nullptr, QZ_ACCESSOR(IPCSocketFlush));
    SetUpMethod(methods[11], "WriteError", nullptr, 0, &booleanType, QZ_ACCESSOR(IPCSocketHadError));

    definition.nonGUI = 1;
    definition.staticRecords = 1;
    definition.creatable = 1;
    // The size includes the header, so it covers the fields that ConstructIPCSocket fills in.
    definition.objectSize = sizeof(IPCSocketControl);
    definition.constructor = ConstructIPCSocket;
    definition.destructor = DestroyIPCSocket;
    SetCreatePane(&definition, NilCreatePane);
    FillHooks(&definition, sIPCSocketHooks, 3);
    definition.SetPropertyListHead(FillInstances(properties, 3));
    definition.methods = FillMethods(methods, 12);
    FillConstants(&definition, SocketErrorConstants, 7);
    definition.addInterface(ReadableInterface());
    definition.addInterface(WriteableInterface());
    // Keep this after all the other settings, or the early return above could hand out a
    // description that is only partly filled.
    definition.className = string("IPCSocket");
    return &definition;
}
