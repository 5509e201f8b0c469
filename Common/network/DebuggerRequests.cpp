/*
 * Turns one debugger line, already split into command word and payload, into a typed request, and
 * gives the words for commands and their replies. A single constant table ties each word to its
 * command, the shape of its payload and its reply word, so parsing and both lookups rest on the
 * same rows. ParseDebuggerRequest finds the row, and the row's shape decides how many fields
 * SplitFields must find and how each is decoded. Only the form of a payload is checked here: an
 * address or object reference passes through as a plain number. Nothing is kept between calls.
 */
#include "Common/network/DebuggerRequests.h"

#include <string.h>

#include "Common/network/DebuggerConnection.h"

namespace {

// What a command's payload holds.
enum class Payload {
    kNone,         // nothing (whatever comes is not looked at)
    kAddress,      // hex32
    kTwoNumbers,   // hex32, hex32
    kNumberReal,   // hex32, hex64
    kNumberText,   // hex32, tstr
    kGetterCall,   // hex32 object, entry-point name, hex32 selector
};

// One protocol command. The payload kind drives the switch in ParseDebuggerRequest, so a new kind
// needs a case there, or its commands are all refused.
struct CommandRow {
    const char* word;
    DebuggerCommand command;
    Payload payload;
    // The word of the runtime's answer; none for a command answered by
    // nothing.
    const char* reply;
};

// Searched from the top, first match wins, so each word and each command should appear once.
const CommandRow kCommands[] = {
    {"RUN", DebuggerCommand::kRun, Payload::kNone, nullptr},
    {"QUIT", DebuggerCommand::kQuit, Payload::kNone, nullptr},
    {"BR", DebuggerCommand::kSetBreakpoint, Payload::kAddress, nullptr},
    {"BRC", DebuggerCommand::kClearBreakpoint, Payload::kAddress, nullptr},
    {"BRLA", DebuggerCommand::kAllocateBreakpoints, Payload::kAddress, nullptr},
    {"STEP", DebuggerCommand::kStep, Payload::kNone, nullptr},
    {"STEPOVER", DebuggerCommand::kStepOver, Payload::kNone, nullptr},
    {"STEPOUT", DebuggerCommand::kStepOut, Payload::kNone, nullptr},
    {"DW", DebuggerCommand::kReadWord, Payload::kAddress, "VAL32"},
    {"DL", DebuggerCommand::kReadDouble, Payload::kAddress, "VAL64"},
    {"DS", DebuggerCommand::kReadString, Payload::kAddress, "VALS"},
    {"DO", DebuggerCommand::kReadObject, Payload::kAddress, "VALO"},
    {"DV", DebuggerCommand::kReadVariant, Payload::kAddress, "VALV"},
    {"DOC", DebuggerCommand::kObjectClass, Payload::kAddress, "VALOC"},
    {"SB", DebuggerCommand::kWriteByte, Payload::kTwoNumbers, nullptr},
    {"SW", DebuggerCommand::kWriteWord, Payload::kTwoNumbers, nullptr},
    {"SL", DebuggerCommand::kWriteDouble, Payload::kNumberReal, nullptr},
    {"SS", DebuggerCommand::kWriteString, Payload::kNumberText, nullptr},
    {"PID", DebuggerCommand::kProcessID, Payload::kNone, "PID"},
    {"TOC", DebuggerCommand::kGlobalBase, Payload::kNone, "TOC"},
    {"SC", DebuggerCommand::kStackCrawl, Payload::kNone, "SC"},
    {"OWLS", DebuggerCommand::kWatchObject, Payload::kAddress, nullptr},
    {"OWLR", DebuggerCommand::kUnwatchObject, Payload::kAddress, nullptr},
    {"DABB", DebuggerCommand::kArrayBounds, Payload::kAddress, "VALABB"},
    {"AWLS", DebuggerCommand::kWatchArray, Payload::kAddress, nullptr},
    {"AWLR", DebuggerCommand::kUnwatchArray, Payload::kAddress, nullptr},
    {"DPVB", DebuggerCommand::kCallBooleanGetter, Payload::kGetterCall, "VALPVB"},
    {"DPVI", DebuggerCommand::kCallIntegerGetter, Payload::kGetterCall, "VALPVI"},
    {"DPVF", DebuggerCommand::kCallSingleGetter, Payload::kGetterCall, "VALPVF"},
    {"DPVD", DebuggerCommand::kCallDoubleGetter, Payload::kGetterCall, "VALPVD"},
    {"DPVO", DebuggerCommand::kCallObjectGetter, Payload::kGetterCall, "VALPVO"},
    {"DPVV", DebuggerCommand::kCallVariantGetter, Payload::kGetterCall, "VALPVV"},
    {"DPVS", DebuggerCommand::kCallStringGetter, Payload::kGetterCall, "VALPVS"},
    {"SwitchToDebugger", DebuggerCommand::kSwitchToDebugger, Payload::kNone, nullptr},
    {"GetHWND", DebuggerCommand::kGetHWND, Payload::kNone, nullptr},
    {"DB", DebuggerCommand::kReadByte, Payload::kAddress, "VAL8"},
};

// The largest field count asked of SplitFields, reached by the getter calls. It sizes the arrays
// in Fields, so a payload kind with more fields must raise it.
const long kMostFields = 3;

// A payload's fields: the pieces between single blanks, after trailing
// blanks and tabs are dropped. Each must be 1 to `longest` bytes of
// printable ASCII other than the blank.
struct Fields {
    // These point into the payload's own buffer; the payload must stay alive and unchanged while
    // the fields are in use.
    const unsigned char* start[kMostFields];
    long length[kMostFields];
    long count;
};

// Bounds are exclusive: 0x21 to 0x7E pass, while control characters, DEL and every non-ASCII byte
// fail.
bool Printable(unsigned char c)
{
    return c > 0x20 && c < 0x7F;
}

// Succeeds only with exactly `wanted` fields, which may not exceed kMostFields. For "1A2B FF" and
// two wanted, the first field starts at 0 with length 4, the second at 5 with length 2, and the
// scan ends at 7, the payload's length.
bool SplitFields(const string& payload, long wanted, Fields& fields)
{
    const unsigned char* bytes = payload.PString() + 1;
    long length = payload.Length();
    while (length > 0 && (bytes[length - 1] == ' ' || bytes[length - 1] == '\t')) --length;
    fields.count = 0;
    long at = 0;
    for (;;) {
        // Tested before a field is stored, so surplus fields fail here instead of running past the
        // arrays.
        if (fields.count == wanted) return false;
        long end = at;
        while (end < length && bytes[end] != ' ') {
            if (!Printable(bytes[end])) return false;
            ++end;
        }
        // An empty field means an empty payload, a leading blank or two blanks in a row.
        if (end == at) return false;
        fields.start[fields.count] = bytes + at;
        fields.length[fields.count] = end - at;
        ++fields.count;
        if (end == length) return fields.count == wanted;
        at = end + 1;
    }
}

string FieldText(const Fields& fields, long k)
{
    return StringFromBytes(fields.start[k], fields.length[k], kEncodingASCII);
}

// A number of `bytes` bytes, at most two digits per byte.
bool ReadNumber(const Fields& fields, long k, void* out, unsigned bytes)
{
    // Eight digits fit 4 bytes, nine are refused; without this test dehex would silently drop the
    // leading ones. Fewer digits are fine: "1F" gives 31.
    if (fields.length[k] > (long)bytes * 2) return false;
    DebuggerConnection::dehex(FieldText(fields, k), out, bytes);
    return true;
}

// A transferred string: at most eight digits of encoding, a colon, digits.
bool ReadTransferString(const Fields& fields, long k, string& out)
{
    // SplitFields has already ensured the field isn't empty. Only the code before the colon is
    // measured here; the text after it may be empty, as in "8:".
    const void* colon = memchr(fields.start[k], ':', (size_t)fields.length[k]);
    if (!colon) return false;
    const long codeLength = (long)((const unsigned char*)colon - fields.start[k]);
    if (codeLength < 1 || codeLength > 8) return false;
    out = DebuggerConnection::TransferDecodeString(FieldText(fields, k));
    return true;
}

}  // namespace

const char* DebuggerCommandWord(DebuggerCommand command)
{
    for (const CommandRow& row : kCommands) {
        if (row.command == command) return row.word;
    }
    // An unlisted command yields an empty word here, but a null pointer from DebuggerReplyWord,
    // where null also stands for a command without an answer.
    return "";
}

const char* DebuggerReplyWord(DebuggerCommand command)
{
    for (const CommandRow& row : kCommands) {
        if (row.command == command) return row.reply;
    }
    return nullptr;
}

bool ResumesProgram(DebuggerCommand command)
{
    return command == DebuggerCommand::kRun || command == DebuggerCommand::kStep ||
           command == DebuggerCommand::kStepOver || command == DebuggerCommand::kStepOut;
}

// False means a known command with a malformed payload. The request may then be partly filled:
// "SW" with "10 123456789" leaves the command and number set, but not the value.
bool ParseDebuggerRequest(const string& command, const string& payload, DebuggerRequest& request)
{
    request = DebuggerRequest();
    const CommandRow* row = nullptr;
    for (const CommandRow& candidate : kCommands) {
        // Words are compared byte by byte without regard to case.
        const size_t length = strlen(candidate.word);
        // Comparing lengths first keeps "DO" from matching "DOC".
        if ((size_t)command.Length() == length && strncasecmp(command.CString(), candidate.word, length) == 0) {
            row = &candidate;
            break;
        }
    }
    // An unknown word is not an error: the caller gets true and a request still in its default
    // state.
    if (!row) return true;
    request.command = row->command;
    Fields fields;
    switch (row->payload) {
    case Payload::kNone:
        return true;
    case Payload::kAddress:
        return SplitFields(payload, 1, fields) && ReadNumber(fields, 0, &request.number, 4);
    case Payload::kTwoNumbers:
        return SplitFields(payload, 2, fields) && ReadNumber(fields, 0, &request.number, 4) &&
               ReadNumber(fields, 1, &request.value, 4);
    // The second field fills the eight bytes of `real` directly, as a bit pattern and not as a
    // number to convert.
    case Payload::kNumberReal:
        return SplitFields(payload, 2, fields) && ReadNumber(fields, 0, &request.number, 4) &&
               ReadNumber(fields, 1, &request.real, 8);
    case Payload::kNumberText:
        return SplitFields(payload, 2, fields) && ReadNumber(fields, 0, &request.number, 4) &&
               ReadTransferString(fields, 1, request.text);
    case Payload::kGetterCall:
        if (!SplitFields(payload, 3, fields) || fields.length[1] > kMaxGetterNameLength) return false;
        request.text = FieldText(fields, 1);
        return ReadNumber(fields, 0, &request.number, 4) && ReadNumber(fields, 2, &request.value, 4);
    }
    return false;
}
