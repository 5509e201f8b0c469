// Long values (BLOBs) of the older built-in database, kept in the table
// "sys$blob" of the same file. A value of up to 4000 bytes is one data
// chunk; a longer one is cut into 4000-byte data chunks named by chunk
// lists of up to 500 entries {id, length}, a full list being named by the
// first entry of the next. The value's id is the id of its single chunk or
// of its last list.
#pragma once

#include <stdint.h>

#include "Universal/Handles.h"

class qzdbDatabase;

enum : long {
    kBlobChunkBytes = 4000,
    kBlobListEntries = 500,
};

// Kinds of BLOB records.
enum : uint32_t {
    kBlobDataChunk = 0,
    kBlobChunkList = 1,
};

// False when a record cannot be written (those written stay).
bool writeBLOB(qzdbDatabase* database, uint32_t* id, const void* bytes, long length);
// The value in a new handle (release with QZ::DisposeHandle); nil when
// there is no value with that id, a chunk cannot be read, a list names a
// record twice (a loop of a damaged file), or the value would be longer
// than a handle holds.
QZ::Handle readBLOB(qzdbDatabase* database, uint32_t id);
// Marks the value's records deleted, lists and all their chunks; false when
// there is no value with that id.
bool deleteBLOB(qzdbDatabase* database, uint32_t id);

// Write one record of the store, drawing its id.
bool WriteBlobChunk(qzdbDatabase* database, uint32_t* id, const void* payload, long length);
bool WriteBlobList(qzdbDatabase* database, uint32_t* id, const void* payload, long length);
