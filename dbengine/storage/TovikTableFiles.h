// The names of a table's files in the database's container: the record
// file "<table>.dat", its row-position map "<table>.map", the marker of a
// commit in progress "<table>.cmt", one file per index
// "<table>.<index>.idx" and its key cache "<table>.<index>.key"
// (TovikKeyCache), and any of these written anew beside the old one
// ("<file>.new"). A table's files are exactly these names, so no table ever
// takes another's files for its own.
//
// Table names hold no period (the period parts the table from the index in
// an index file's name). Of a table whose name has one (which engines once
// accepted, as "n.x" beside "n"), the index files are told from those of
// the shorter name's table by its record file.
#pragma once

#include "Universal/QZString.h"

class TovikFileAccess;

extern const char kRecordSuffix[];       // ".dat"
extern const char kMapSuffix[];          // ".map"
extern const char kIndexSuffix[];        // ".idx"
extern const char kKeyCacheSuffix[];     // ".key"
extern const char kNewSuffix[];          // ".new"
extern const char kCommitMarkerSuffix[];  // ".cmt"
// A dropped table's file set aside while the commit that drops it runs.
extern const char kAsideSuffix[];  // ".del"

// True when `text` ends with `suffix`, compared without regard to case.
bool EndsWith(const string& text, const char* suffix);
// "<table><suffix>".
string TableFileName(const string& table, const char* suffix);
// "<table>.<index>.idx".
string IndexFileName(const string& table, const string& index);
// "<table>.<index>.key".
string KeyCacheFileName(const string& table, const string& index);
// True when `file` in the container is one of the table's own files;
// `indexName` (when given) gets the index's name for an index file or its
// key cache, the empty text for the others.
bool IsTableFile(TovikFileAccess& files, const string& table, const string& file, string* indexName);
