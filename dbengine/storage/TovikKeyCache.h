// The entries of an index file of one column sorted by their Integer value,
// in a file of their own beside it ("<table>.<index>.key", TovikTableFiles):
// a search of a range of values reads a few blocks of it and the entries it
// names, instead of every entry of the index file. It is only a cache: made
// from the index file, stamped with that file's identity and state, never
// read unless the index file is still the one it was made from and in the
// state it was stamped with, and made again when missing or stale. Nothing
// else ever reads it, and no format of the engine depends on it; a folder
// without it works as before, slower.
//
// The engine changes an index file only by appending records, tagging
// records deleted and rewriting a record with the values it holds, or by
// writing it whole under a new file (TovikIndex). So the entries in the
// first part of the file, as sorted when the cache was made, stay true but
// for tags, which a search reads for each entry it finds, and the records
// appended since (the tail) are read from the index file itself; the
// engine stamps the cache anew after each of its own writes to the index
// file (Restamp), and a write of any other kind (another program's, or a
// record rewritten with other values, which the engine says first with
// Discard) leaves the stamp behind, and the cache unused.
//
// A cache is made without waiting for the disk: each part carries a check,
// so a file that a power cut left torn or empty fails its checks and is not
// used. Only a file of a host folder can be stamped; in a volume file
// there is no cache.
//
// File (all numbers big-endian, 32 bits; 64-bit ones as two, high first):
//   header, 88 bytes: "TKey", version 1, the column's ID; the index file's
//     stamp (TovikFileStamp: device, inode, birth seconds and nanoseconds,
//     length, write seconds and nanoseconds, change seconds and
//     nanoseconds); the index file's length the sorted entries cover; how
//     many entries hold an Integer, how many anything else; a check of the
//     header's bytes before it.
//   for each block of entries, its first value and its check; a check of
//   these;
//   the entries holding an Integer, sorted by value, then by record start:
//     value, row ID, record start; 341 to a block (4092 bytes);
//   the other entries (row ID, record start), and their check.
#pragma once

#include "Universal/QZString.h"
#include "Universal/SimpleVector.h"

class TovikFileAccess;
struct TovikFileStamp;
struct TovikKeyRange;

class TovikKeyCache {
public:
    // An index file shorter than this is searched whole: no cache is made.
    static const long kSmallestIndexFile = 64 * 1024;

    // Makes the cache `cacheFile` of the index file `indexFile` (both of
    // `files`) for column `columnID`, replacing any; false when it could
    // not be made (a file in a volume, an index file that shows damage, a
    // write that failed).
    static bool Make(TovikFileAccess& files, const string& indexFile, const string& cacheFile,
                     unsigned long columnID);

    enum Search {
        kFound,     // `rowIDs` set
        kTooMany,   // more entries qualify than a search of the cache serves
        kUnusable,  // no cache, or one that is stale or damaged
    };
    // Sets `rowIDs` to the row of every entry of the index file whose value
    // of the column is not an Integer outside the range, as
    // TovikIndex::FindInFile finds them (in another order).
    static Search FindRows(TovikFileAccess& files, const string& indexFile, const string& cacheFile,
                           unsigned long columnID, const TovikKeyRange& range, SimpleVector<unsigned long>& rowIDs);

    enum Stamping {
        kStamped,    // the cache serves the index file as it is now
        kNotServed,  // there was no cache that served the file as it was
        kOutgrown,   // so much was appended that it should be made anew
    };
    // After the engine wrote the index file its own way (see above), which
    // had the stamp `before`: stamps the cache with the file as it is now
    // when it served the file as it was.
    static Stamping Restamp(TovikFileAccess& files, const string& indexFile, const string& cacheFile,
                            const TovikFileStamp& before);
    // Before a write to the index file of another kind: makes the cache
    // unusable, on the disk before the write; false when it could not.
    static bool Discard(TovikFileAccess& files, const string& cacheFile);
};
