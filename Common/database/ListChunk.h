// An append-only list of variable-length byte chunks kept in two anonymous
// temporary files: one holds the chunks one after another, the other the
// start offset of each chunk (4 bytes per chunk, host order). What a chunk
// holds is the business of whoever writes it. The ORDER BY of the runtime's
// SQL layer and the ScrollableCursor keep their rows here, on disk.
#pragma once

#include <stdint.h>

class RandomAccessMechanism;

struct ListChunk {
    int32_t count;  // chunks added
    RandomAccessMechanism* offsets;
    RandomAccessMechanism* storage;
};

// An empty list, or nil when either file cannot be made.
ListChunk* newListChunk();
// The storage positioned at its end for the caller to write the new chunk
// there, or nil (count unchanged) when that cannot be done.
RandomAccessMechanism* addListChunk(ListChunk* list);
// Takes back the chunk just added, which could not be written whole.
void dropLastListChunk(ListChunk* list);
// The storage positioned at the start of chunk `index` (0-based), or nil
// when there is no such chunk or it cannot be reached.
RandomAccessMechanism* getListChunk(ListChunk* list, int32_t index);
// The bytes chunk `index` holds (up to the next chunk, or the storage's
// end), or -1 when there is no such chunk or it cannot be found.
long listChunkLength(ListChunk* list, int32_t index);
// Where chunk `index` starts in the storage and the bytes it holds, found
// with one read of the offsets; false when there is no such chunk or it
// cannot be found.
bool listChunkPlace(ListChunk* list, int32_t index, long* start, long* length);
// The storage, wherever it is positioned.
RandomAccessMechanism* getChunkStorage(ListChunk* list);
// 0 for nil.
int32_t listChunkCount(const ListChunk* list);
// Closes and removes both files; nil is ignored.
void disposeListChunk(ListChunk* list);
