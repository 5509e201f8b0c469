// Record files for tests: byte listings written as hex with quoted ASCII,
// and storages over the files of a MemoryDisk.
#pragma once

#include <ctype.h>

#include <memory>
#include <string>

#include "dbengine/MemoryFile.h"
#include "dbengine/RowMaking.h"
#include "dbengine/storage/TovikStorage.h"

// "52 63 'St' 00" gives the bytes 52 63 53 74 00; blanks and line ends are
// ignored.
inline FileBytes Hex(const char* text)
{
    FileBytes bytes;
    for (const char* p = text; *p;) {
        if (isspace((unsigned char)*p)) {
            ++p;
        } else if (*p == '\'') {
            for (++p; *p && *p != '\''; ++p)
                bytes.push_back((unsigned char)*p);
            if (*p)
                ++p;
        } else {
            bytes.push_back((unsigned char)strtoul(std::string(p, 2).c_str(), nullptr, 16));
            p += 2;
        }
    }
    return bytes;
}

inline FileBytes Zeros(size_t count)
{
    return FileBytes(count, 0);
}

inline FileBytes operator+(FileBytes a, const FileBytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The storage of table "t" on the disk: "t.dat" and, unless `withMap` is
// false, "t.map".
inline std::unique_ptr<TovikStorage> OpenTable(MemoryDisk& disk, bool withMap = true)
{
    return std::unique_ptr<TovikStorage>(new TovikStorage(
        new MemoryFile(&disk, "t.dat"), withMap ? new MemoryFile(&disk, "t.map") : nullptr));
}

// The current record's values, described.
inline std::string CurrentRow(TovikStorage& storage)
{
    OwnedRow row;
    storage.ReadRecordValues(row.values);
    return Describe(row.values);
}

// Every live record from the first, as "rowID=values" lines.
inline std::string ScanRows(TovikStorage& storage)
{
    std::string text;
    if (!storage.GoToFirstRecord())
        return text;
    do {
        text += std::to_string(storage.GetRowID()) + "=" + CurrentRow(storage) + "\n";
    } while (storage.NextRecord());
    return text;
}
