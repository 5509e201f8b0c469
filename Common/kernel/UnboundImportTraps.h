// Sites of an import that could not be bound (a name no entry point
// carries, a library function that cannot be found) would call whatever
// their chain links happen to encode once the user chose to go on after the
// report. They are bound instead to a small trap that reports
// "Function 'NAME' is not available" through the failed-assertion alert
// (source "../Common/loaderX86", line 0, condition "0") and returns 0, like
// the placeholder of an entry point that is not built yet.
#pragma once

#include <stddef.h>

class UnboundImportTraps {
public:
    // Room for at most `capacity` traps; memory is mapped on first use.
    explicit UnboundImportTraps(size_t capacity);
    UnboundImportTraps(const UnboundImportTraps&) = delete;
    UnboundImportTraps& operator=(const UnboundImportTraps&) = delete;

    // The address of a new trap reporting `name` (copied), or null when
    // there is no room or no memory.
    void* Add(const char* name);
    // Makes the traps executable; none can be added afterwards. The traps
    // live as long as the process.
    bool Seal();

private:
    size_t mCapacity;
    size_t mCount;
    unsigned char* mCode;
    size_t mMappedSize;
};

// What a trap calls: the report, then 0 in EAX and EDX.
extern "C" unsigned long long ReportUnboundImport(const char* name);
