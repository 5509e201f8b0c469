// The remote debugger's commands as the runtime carries them out: breakpoints
// and stepping, reads and writes of the program's memory, property getters
// of live objects, the stack walk and the watch lists. Replies go back
// through the stub; queries about an address or reference that designates
// nothing the program could use get no reply, as a nil reference does.
#include "Common/builtins/RuntimeArray.h"
#include "Common/builtins/Variant.h"
#include "Common/kernel/CompiledCodeBarrier.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/ProgramLoader.h"
#include "Common/kernel/RelocEntry.h"
#include "Common/network/DebuggerMemory.h"
#include "Common/network/DebuggerRequests.h"
#include "Common/network/DebuggerSupport.h"
#include "Universal/FailedAssertion.h"
#include "Universal/StringEntryPoints.h"

#include <string.h>

namespace {

const char kSupportFile[] = "Common/DebuggerSupport";

// The largest breakpoint table a debugger may ask for (one byte per line).
const int32_t kMostBreakpointLines = 1 << 24;
// The stack walk follows at most this many frames, and no frame link that
// leads more than this far up: such a link is no frame.
const int kMostFrames = 10000;
const uintptr_t kLargestFrame = 4096;

string Hex32(int32_t value)
{
    return DebuggerConnection::enhex(&value, 4);
}

string Hex32(const void* reference)
{
    return Hex32((int32_t)(intptr_t)reference);
}

// "hex32 reference", and for a live object a blank and its class's name.
string ObjectDescription(RuntimeObject* object)
{
    string text = Hex32(object);
    if (object && object->objectClass) {
        text += " ";
        text += string(object->objectClass->name);
    }
    return text;
}

// A Variant: its VarType, then the object or the value's text.
string ValueDescription(RuntimeObject* value)
{
    const int32_t type = VarType(value);
    string text = Hex32(type);
    if (!value) return text;
    text += " ";
    if (type == VariantObject::kObject)
        text += ObjectDescription(value);
    else
        text += DebuggerConnection::TransferEncodeString(OwningString(variantToString(value)));
    return text;
}

// The reply of a query: its word, the request's payload, a blank and the
// answer.
void Reply(DebuggerCommand command, const string& echo, const string& answer)
{
    string payload = echo;
    payload += " ";
    payload += answer;
    SendDebuggerReply(string(DebuggerReplyWord(command)), payload);
}

// The reference held in the variable at `address`; false when the
// variable cannot be read.
template <class T>
bool ReadReference(int32_t address, T*& out)
{
    return ReadTargetMemory((uintptr_t)(uint32_t)address, &out, sizeof out);
}

void ReadMemory(DebuggerCommand command, const string& echo, int32_t address, unsigned bytes)
{
    unsigned char value[8];
    if (ReadTargetMemory((uintptr_t)(uint32_t)address, value, bytes))
        Reply(command, echo, DebuggerConnection::enhex(value, bytes));
}

void ReadString(const string& echo, int32_t address)
{
    stringStorage* record;
    if (!ReadReference(address, record)) return;
    string text;
    if (record && !ReadStringRecord(record, text)) return;
    Reply(DebuggerCommand::kReadString, echo, DebuggerConnection::TransferEncodeString(text));
}

void ReadObject(const string& echo, int32_t address, bool variant)
{
    if (address == 0) return;
    RuntimeObject* object;
    if (!ReadReference(address, object) || (object && !IsLiveObject(object))) return;
    if (variant)
        Reply(DebuggerCommand::kReadVariant, echo, ValueDescription(object));
    else
        Reply(DebuggerCommand::kReadObject, echo, ObjectDescription(object));
}

void ObjectClass(const string& echo, int32_t reference)
{
    RuntimeObject* object = reinterpret_cast<RuntimeObject*>((intptr_t)reference);
    if (!object || !IsLiveObject(object) || !object->objectClass) return;
    Reply(DebuggerCommand::kObjectClass, echo, string(object->objectClass->name));
}

void WriteString(int32_t address, const string& text)
{
    stringStorage* old;
    string current;
    // Only a variable that holds a string (or nil) gives up its reference.
    if (!ReadReference(address, old) || (old && !ReadStringRecord(old, current))) return;
    stringStorage* replacement = text.ExtractStringStorage();
    if (!WriteTargetMemory((uintptr_t)(uint32_t)address, &replacement, sizeof replacement)) {
        RuntimeUnlockString(replacement);
        return;
    }
    RuntimeUnlockString(old);
}

void ArrayBounds(const string& echo, int32_t reference)
{
    RuntimeArray* array = reinterpret_cast<RuntimeArray*>((intptr_t)reference);
    if (!array || !IsArrayRecord(array)) return;
    string answer = Hex32(array->buffer);
    const int32_t dimensions = RuntimeUBound2Param(array, -1);
    for (int32_t d = 1; d <= dimensions; ++d) {
        answer += " ";
        answer += Hex32(RuntimeUBound2Param(array, d));
    }
    Reply(DebuggerCommand::kArrayBounds, echo, answer);
}

void Watch(SimpleVector<int>& list, int32_t reference)
{
    if (reference != 0) list.push_back(reference);
}

void Unwatch(SimpleVector<int>& list, int32_t reference)
{
    for (unsigned long i = list.count; i-- > 0;) {
        if (list.items[i] == reference) list.deleteIdx(i);
    }
}

// --- Breakpoints ------------------------------------------------------------

void SetBreakpoint(int32_t line, uint8_t value)
{
    DebugStub& stub = TheDebugStub();
    if (!stub.sBreakpoints || line < 0 || line >= stub.sBreakpointsLen) {
        DisplayRuntimeError(4, kSupportFile, 0, "breakline >= 0 && breakline < sBreakpointsLen", nullptr);
        return;
    }
    stub.sBreakpoints[line] = value;
}

// False for a count no program has lines for.
bool AllocateBreakpoints(int32_t count)
{
    if (count < 0 || count > kMostBreakpointLines) return false;
    DebugStub& stub = TheDebugStub();
    delete[] stub.sBreakpoints;
    stub.sBreakpoints = count ? new uint8_t[count]() : nullptr;
    stub.sBreakpointsLen = count;
    return true;
}

void Step(int32_t mode)
{
    DebugStub& stub = TheDebugStub();
    stub.sStepMode = mode;
    stub.sSavedStepStackFrame = mode == 1 ? 0 : stub.sStoppedFunctionFrame;
}

// --- Property getters ---------------------------------------------------------

// The generic field getters read the field at the selector's offset: the
// field must lie inside the object, and a reference it holds must be live.
struct FieldGetter {
    void* function;
    int32_t width;
    enum { kPlain, kObject, kString } holds;
};

const FieldGetter kFieldGetters[] = {
    {(void*)&intGetter, 4, FieldGetter::kPlain},         {(void*)&shortGetter, 2, FieldGetter::kPlain},
    {(void*)&boolGetter, 1, FieldGetter::kPlain},        {(void*)&singleGetter, 4, FieldGetter::kPlain},
    {(void*)&doubleGetter, 8, FieldGetter::kPlain},      {(void*)&objGetter, 4, FieldGetter::kObject},
    {(void*)&stringGetter, 4, FieldGetter::kString},     {(void*)&StringToSSGetter, 4, FieldGetter::kString},
};

bool GetterMayRead(void* function, RuntimeObject* object, int32_t selector)
{
    for (const FieldGetter& getter : kFieldGetters) {
        if (getter.function != function) continue;
        if (selector < 0 || !object->objectClass || selector > object->objectClass->instanceSize - getter.width)
            return false;
        if (getter.holds == FieldGetter::kPlain) return true;
        void* field;
        memcpy(&field, reinterpret_cast<char*>(object) + selector, sizeof field);
        if (getter.holds == FieldGetter::kObject) return !field || IsLiveObject(static_cast<RuntimeObject*>(field));
        string text;
        return !field || ReadStringRecord(static_cast<stringStorage*>(field), text);
    }
    return true;
}

// The debugger may name any entry point, and the stub calls it in the
// accessor form, as compiled code calls getters: under cdecl a function
// that takes fewer arguments leaves the others alone. The checker of call
// types would take every such call for a fault.
#if defined(__clang__)
#define QZ_ANY_ENTRY_SHAPE __attribute__((no_sanitize("function")))
#else
#define QZ_ANY_ENTRY_SHAPE
#endif
template <typename Result>
QZ_ANY_ENTRY_SHAPE Result CallAccessor(void* code, RuntimeObject* object, int32_t selector)
{
    return reinterpret_cast<Result (*)(RuntimeObject*, int32_t)>(code)(object, selector);
}

void CallGetter(DebuggerCommand command, const string& echo, const DebuggerRequest& request)
{
    const RelocEntry* entry = resolveRelocEntry(request.text);
    RuntimeObject* object = reinterpret_cast<RuntimeObject*>((intptr_t)request.number);
    if (!entry || !entry->code || !IsLiveObject(object) || !GetterMayRead(entry->code, object, request.value))
        return;
    void* code = entry->code;
    const int32_t selector = request.value;
    switch (command) {
    case DebuggerCommand::kCallBooleanGetter: {
        const int32_t value = CallAccessor<int32_t>(code, object, selector);
        Reply(command, echo, string(value ? "01" : "00"));
        break;
    }
    case DebuggerCommand::kCallIntegerGetter:
        Reply(command, echo, Hex32(CallAccessor<int32_t>(code, object, selector)));
        break;
    case DebuggerCommand::kCallSingleGetter: {
        const float value = CallAccessor<float>(code, object, selector);
        Reply(command, echo, DebuggerConnection::enhex(&value, 4));
        break;
    }
    case DebuggerCommand::kCallDoubleGetter: {
        const double value = CallAccessor<double>(code, object, selector);
        Reply(command, echo, DebuggerConnection::enhex(&value, 8));
        break;
    }
    case DebuggerCommand::kCallObjectGetter: {
        RuntimeObject* value = CallAccessor<RuntimeObject*>(code, object, selector);
        // Nobody else holds a new object: the reference is kept, so that
        // the debugger can still look at it, and nothing is answered.
        if (value && value->refCount <= 1) break;
        Reply(command, echo, ObjectDescription(value));
        RuntimeUnlockObject(value);
        break;
    }
    case DebuggerCommand::kCallVariantGetter: {
        RuntimeObject* value = CallAccessor<RuntimeObject*>(code, object, selector);
        Reply(command, echo, ValueDescription(value));
        RuntimeUnlockObject(value);
        break;
    }
    case DebuggerCommand::kCallStringGetter: {
        stringStorage* value = CallAccessor<stringStorage*>(code, object, selector);
        Reply(command, echo, DebuggerConnection::TransferEncodeString(OwningString(value)));
        break;
    }
    default:
        break;
    }
}

// --- The stack walk -----------------------------------------------------------

void SendFrame(uintptr_t callerFrame, uintptr_t returnAddress)
{
    string name;
    long offset = 0;
    if (!ResolveX86LoaderSymbol(returnAddress, &name, &offset)) {
        name = string();
        offset = 0;
    }
    string payload = Hex32((int32_t)callerFrame);
    payload += " ";
    payload += DebuggerConnection::TransferEncodeString(name);
    payload += " ";
    payload += Hex32((int32_t)offset);
    SendDebuggerReply(string("SFR"), payload);
}

// From the stub routine that stopped the program outward: each frame holds
// its caller's frame and the return address into the caller. The walk ends
// where the runtime entered compiled code (above lie library frames that
// keep no chain) or where the chain breaks. Only a stopped program has such
// frames: otherwise only the end is sent.
void StackCrawl()
{
    const uintptr_t start = (uintptr_t)TheDebugStub().sCurrentStackFrame;
    if (DebuggerStopInProgress() && start) {
        const uintptr_t barrier = FindCompiledCodeBarrierAbove(start);
        uintptr_t frame = start;
        for (int walked = 0; walked < kMostFrames && !(barrier && frame >= barrier); ++walked) {
            uintptr_t slots[2];
            if (!ReadTargetMemory(frame, slots, sizeof slots) || slots[0] == 0) break;
            if (slots[1] != 0) SendFrame(slots[0], slots[1]);
            if (slots[0] <= frame || slots[0] - frame > kLargestFrame || (barrier && slots[0] > barrier)) break;
            frame = slots[0];
        }
    }
    SendDebuggerReply(string(DebuggerReplyWord(DebuggerCommand::kStackCrawl)), string());
}

}  // namespace

bool DispatchDebuggerCommand(const string& command, const string& payload)
{
    DebuggerRequest request;
    if (!ParseDebuggerRequest(command, payload, request)) {
        DebugStub& stub = TheDebugStub();
        if (stub.sDebugClientSocket.Get()) stub.sDebugClientSocket->Refuse();
        return false;
    }
    // The payload exactly as it came; a request that has one holds only
    // printable ASCII, blanks and tabs.
    const string echo = StringFromBytes(payload.PString() + 1, payload.Length(), kEncodingASCII);
    DebugStub& stub = TheDebugStub();
    const int32_t number = request.number;
    switch (request.command) {
    case DebuggerCommand::kQuit: EndDebugSession();
    case DebuggerCommand::kSetBreakpoint: SetBreakpoint(number, 1); break;
    case DebuggerCommand::kClearBreakpoint: SetBreakpoint(number, 0); break;
    case DebuggerCommand::kAllocateBreakpoints:
        if (!AllocateBreakpoints(number)) {
            if (stub.sDebugClientSocket.Get()) stub.sDebugClientSocket->Refuse();
            return false;
        }
        break;
    case DebuggerCommand::kStep: Step(1); break;
    case DebuggerCommand::kStepOver: Step(2); break;
    case DebuggerCommand::kStepOut: Step(3); break;
    case DebuggerCommand::kReadByte: ReadMemory(request.command, echo, number, 1); break;
    case DebuggerCommand::kReadWord: ReadMemory(request.command, echo, number, 4); break;
    case DebuggerCommand::kReadDouble: ReadMemory(request.command, echo, number, 8); break;
    case DebuggerCommand::kReadString: ReadString(echo, number); break;
    case DebuggerCommand::kReadObject: ReadObject(echo, number, false); break;
    case DebuggerCommand::kReadVariant: ReadObject(echo, number, true); break;
    case DebuggerCommand::kObjectClass: ObjectClass(echo, number); break;
    case DebuggerCommand::kWriteByte: {
        const uint8_t low = (uint8_t)request.value;
        WriteTargetMemory((uintptr_t)(uint32_t)number, &low, 1);
        break;
    }
    case DebuggerCommand::kWriteWord: WriteTargetMemory((uintptr_t)(uint32_t)number, &request.value, 4); break;
    case DebuggerCommand::kWriteDouble: WriteTargetMemory((uintptr_t)(uint32_t)number, &request.real, 8); break;
    case DebuggerCommand::kWriteString: WriteString(number, request.text); break;
    case DebuggerCommand::kProcessID: SendDebuggerReply(string(DebuggerReplyWord(request.command)), string()); break;
    case DebuggerCommand::kGlobalBase: SendDebuggerReply(string(DebuggerReplyWord(request.command)), Hex32(stub.sTargetGlobalDataAddr)); break;
    case DebuggerCommand::kStackCrawl: StackCrawl(); break;
    case DebuggerCommand::kWatchObject: Watch(stub.sObjectWatchList, number); break;
    case DebuggerCommand::kUnwatchObject: Unwatch(stub.sObjectWatchList, number); break;
    case DebuggerCommand::kArrayBounds: ArrayBounds(echo, number); break;
    case DebuggerCommand::kWatchArray: Watch(stub.sArrayWatchList, number); break;
    case DebuggerCommand::kUnwatchArray: Unwatch(stub.sArrayWatchList, number); break;
    case DebuggerCommand::kCallBooleanGetter:
    case DebuggerCommand::kCallIntegerGetter:
    case DebuggerCommand::kCallSingleGetter:
    case DebuggerCommand::kCallDoubleGetter:
    case DebuggerCommand::kCallObjectGetter:
    case DebuggerCommand::kCallVariantGetter:
    case DebuggerCommand::kCallStringGetter: CallGetter(request.command, echo, request); break;
    case DebuggerCommand::kRun:
    case DebuggerCommand::kSwitchToDebugger:
    case DebuggerCommand::kGetHWND:
    case DebuggerCommand::kUnknown: break;
    }
    return ResumesProgram(request.command);
}
