#include "dbengine/storage/TovikTableFiles.h"

#include <string.h>

#include <initializer_list>

#include "dbengine/storage/TovikFileAccess.h"

const char kRecordSuffix[] = ".dat";
const char kMapSuffix[] = ".map";
const char kIndexSuffix[] = ".idx";
const char kKeyCacheSuffix[] = ".key";
// Telling an index's files from those of a table named with a period takes
// the one length.
static_assert(sizeof kIndexSuffix == sizeof kKeyCacheSuffix, "an index file and its key cache share a suffix length");
const char kNewSuffix[] = ".new";
const char kCommitMarkerSuffix[] = ".cmt";
const char kAsideSuffix[] = ".del";

bool EndsWith(const string& text, const char* suffix)
{
    const long n = (long)strlen(suffix);
    return text.Length() >= n && right(text, n).Compare(string(suffix)) == 0;
}

string TableFileName(const string& table, const char* suffix)
{
    return table + string(suffix);
}

string IndexFileName(const string& table, const string& index)
{
    return table + string(".") + index + string(kIndexSuffix);
}

string KeyCacheFileName(const string& table, const string& index)
{
    return table + string(".") + index + string(kKeyCacheSuffix);
}

bool IsTableFile(TovikFileAccess& files, const string& table, const string& file, string* indexName)
{
    if (indexName)
        *indexName = string();
    const string prefix = table + string(".");
    if (file.Length() <= prefix.Length() || left(file, prefix.Length()).Compare(prefix) != 0)
        return false;
    string rest = mid(file, prefix.Length());
    if (EndsWith(rest, kNewSuffix))
        rest = left(rest, rest.Length() - (long)strlen(kNewSuffix));
    for (const char* suffix : {kRecordSuffix, kMapSuffix, kCommitMarkerSuffix})
        if (rest.Compare(string(suffix + 1)) == 0)
            return true;
    // An index file, or its key cache (a suffix as long).
    const long indexSuffix = (long)strlen(kIndexSuffix);
    if (rest.Length() <= indexSuffix || (!EndsWith(rest, kIndexSuffix) && !EndsWith(rest, kKeyCacheSuffix)))
        return false;
    const string index = left(rest, rest.Length() - indexSuffix);
    // "n.x.i.idx" is the index i of a table "n.x" where that table has its
    // record file, not the index "x.i" of "n".
    const char* bytes = index.CString();
    for (long at = 0; at < index.Length(); ++at)
        if (bytes[at] == '.' && files.ContainsFile(prefix + left(index, at) + string(kRecordSuffix)))
            return false;
    if (indexName)
        *indexName = index;
    return true;
}
