// Run-time class records: creation with the superclass's tables copied in,
// and the list of every class created (classes live for the whole process).
#include "Common/kernel/RuntimeObject.h"

#include <new>

#include "Common/kernel/ExceptionRaising.h"
#include "Universal/ByteStrings.h"
#include "Universal/FailedAssertion.h"

namespace {

const char kFoundationFile[] = "../Common/Object Model/RuntimeObjectFoundation";

// Newest class first; each record links to the one created before it through previousClass, and
// the oldest holds null.
RuntimeClass* sClassListHead;

// Copies the superclass's first entries of one table; a subclass table
// smaller than its superclass's is reported and gets what fits.
template <class Entry>
void CopyBaseEntries(Entry* to, int32_t toCount, const Entry* from, int32_t fromCount, long line,
                     const char* condition)
{
    // The report does not end the copy: with 3 entries here and 5 in the superclass, the first 3
    // are still copied. The caller's line and condition identify which table was short.
    if (toCount < fromCount) DisplayRuntimeError(4, kFoundationFile, line, condition, nullptr);
    int32_t n = toCount < fromCount ? toCount : fromCount;
    if (n > 0) umemcpy(to, from, (long)n * (long)sizeof(Entry));
}

}  // namespace

// Builds the record and its five tables in one block, so the table pointers point into the
// record's own allocation and must never be freed separately.
extern "C" RuntimeClass* RuntimeNewClass(RuntimeClass* base, int32_t methods, int32_t interfaces,
                                         int32_t events, int32_t statics, int32_t properties)
{
    // Counts come from compiled code: negative or absurd ones cannot be laid
    // out and are treated like a failed allocation.
    long long size = (long long)sizeof(RuntimeClass) + 12LL * interfaces + 8LL * methods +
                     8LL * events + 8LL * statics + 16LL * properties;
    void* block = nullptr;
    // The size is summed in 64 bits, so large counts cannot wrap to a small total before this
    // test. A rejected count leaves block null and shares the failure path below.
    if (methods >= 0 && interfaces >= 0 && events >= 0 && statics >= 0 && properties >= 0 &&
        size <= 0x7FFFFFFFLL)
        block = ::operator new((size_t)size, std::nothrow);
    if (!block) {
        RaiseNilObjectException();
        return nullptr;
    }
    // Entries beyond those copied from the superclass stay zero until someone fills them in.
    umemzero(block, (long)size);

    RuntimeClass* out = static_cast<RuntimeClass*>(block);
    // Tables follow one another in the order interfaces, methods, events, statics, properties.
    // With 2 interfaces and 3 methods, methods start 24 bytes in and events 48. The strides 12, 8
    // and 16 must match the entry sizes, since CopyBaseEntries copies by sizeof.
    char* tables = reinterpret_cast<char*>(out->interfaces()) + 12L * interfaces;
    out->interfaceCount = interfaces;
    out->methodCount = methods;
    out->methodTable = reinterpret_cast<RuntimeTableEntry*>(tables);
    tables += 8L * methods;
    out->eventCount = events;
    out->eventTable = reinterpret_cast<RuntimeTableEntry*>(tables);
    tables += 8L * events;
    out->staticMethodCount = statics;
    out->staticMethodTable = reinterpret_cast<RuntimeTableEntry*>(tables);
    tables += 8L * statics;
    out->propertyCount = properties;
    out->propertyTable = reinterpret_cast<RuntimePropertyEntry*>(tables);

    // Inherited entries keep their superclass positions. This is a snapshot: entries set in the
    // superclass later do not reach this class.
    if (base) {
        CopyBaseEntries(out->methodTable, out->methodCount, base->methodTable, base->methodCount, 130,
                        "out->methodCount >= base->methodCount");
        CopyBaseEntries(out->interfaces(), out->interfaceCount, base->interfaces(), base->interfaceCount,
                        132, "out->interfaceCount >= base->interfaceCount");
        CopyBaseEntries(out->eventTable, out->eventCount, base->eventTable, base->eventCount, 134,
                        "out->eventCount >= base->eventCount");
        CopyBaseEntries(out->staticMethodTable, out->staticMethodCount, base->staticMethodTable,
                        base->staticMethodCount, 136, "out->staticMethodCount >= base->staticMethodCount");
        CopyBaseEntries(out->propertyTable, out->propertyCount, base->propertyTable, base->propertyCount,
                        138, "out->propertyCount >= base->propertyCount");
    }

    out->superclass = base;
    // Linked last, so a failed creation never enters the list and a listed class has its tables
    // laid out.
    out->previousClass = sClassListHead;
    sClassListHead = out;
    return out;
}

extern "C" RuntimeTableEntry* RuntimeNewVtable(int32_t count)
{
    void* table = nullptr;
    // The upper bound keeps count times 8 within 0x7FFFFFF8. Zero is accepted and still yields a
    // non-null pointer.
    if (count >= 0 && count <= 0x0FFFFFFF)
        table = ::operator new((size_t)count * sizeof(RuntimeTableEntry), std::nothrow);
    if (!table) RaiseNilObjectException();
    // Unlike a class record, the table is not zeroed: the caller must fill in every entry before
    // it is read.
    return static_cast<RuntimeTableEntry*>(table);
}

extern "C" RuntimeClass* RuntimeClassOf(RuntimeObject* object)
{
    return object ? object->objectClass : nullptr;
}

RuntimeClass* GetClassListHead()
{
    return sClassListHead;
}
