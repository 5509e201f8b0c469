// Feeds damaged database files of the older built-in engine to its block
// reader, record walks, searches, BLOB reads and changes, then to the
// engine's operations (its catalogue, listings, table cursors with their
// filter, values, row keys, updates, deletions, inserts, CREATE TABLE and
// ADD COLUMN): nothing may crash, loop, read outside a block, or put up the
// failed-assertion alert.
//
// Input: one option byte, the 64-byte file header, then blocks, each as a
// big-endian 16-bit count and that many bytes from the block's start (the
// rest of the block is zero). At most 16 blocks. Unless the option byte's
// top bit is set, the header's magic and version are made right, so that
// inputs reach the blocks.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "Common/database/olddb/RecordEncoding.h"
#include "tests/Common/database/DamagedEngineWork.h"
#include "tests/Common/database/olddb/DamagedFileWork.h"
#include "tests/fuzz/MemoryDatabaseFile.h"
#include "Universal/FailedAssertion.h"
#include "Universal/MemoryAllocator.h"

namespace {

// Damage is an error of the operation that meets it: any alert (which
// waits for a click in an application) is a fault, and ends the run so that
// the input is kept.
void CheckAlert(short, const char*, long, const char*, const char*)
{
    abort();
}

// The file and its journal, in two fixed buffers used again by every
// input (growing ones would churn the sanitizer's address space).
uint8_t gFileBytes[kMemoryStoreBytes];
uint8_t gJournalBytes[kMemoryStoreBytes];

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    gFailedAssertionSeam = CheckAlert;
    if (size < 1 + 64) return 0;
    uint8_t options = data[0];
    MemoryStore* store = new MemoryStore(gFileBytes);
    MemoryStore* journal = new MemoryStore(gJournalBytes);
    store->Resize(64);
    memcpy(store->bytes, data + 1, 64);
    if (!(options & 0x80)) {
        nstorelong(store->bytes, kOldDatabaseMagic);
        nstorelong(store->bytes + 4, kOldDatabaseVersion);
    }
    size_t at = 1 + 64;
    for (int block = 0; block < 16 && at + 2 <= size; ++block) {
        size_t count = ((size_t)data[at] << 8) | data[at + 1];
        at += 2;
        if (count > 8192) count = 8192;
        if (count > size - at) count = size - at;
        size_t start = store->size;
        store->Resize(start + 8192);
        memcpy(store->bytes + start, data + at, count);
        at += count;
    }
    const uint8_t* probe = data + 1;
    long probeLength = (long)(size - 1 < 12 ? size - 1 : 12);

    qzdbDatabase* database = new qzdbDatabase;
    if (database->Open(new MemoryDatabaseFile(store, journal))) {
        damaged::ExerciseDatabase(database, options, probe, probeLength, data, size);
        // The engine takes the database, reading its catalogue (or refusing
        // it, when it destroys the database itself).
        OldEngineHandle* handle = OldEngineFromDatabase(database);
        database = nullptr;
        if (handle) {
            damaged::ExerciseEngine(handle, options, data, size);
            OldEngineDispose(handle);
        }
    }
    delete database;
    delete store;
    delete journal;
    return 0;
}
