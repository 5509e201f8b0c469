// Feeds arbitrary record files and row-position maps to the engine's
// storage: opening (loading or rebuilding the map), scans, reads by row ID,
// updates, deletions, appends and flushes, then opening again what was
// written; and the same bytes read as an index file, loaded and searched.
// Everything lives in memory made for the one input, so memory stays flat
// across inputs. A failed internal check is a finding: it aborts. So is
// damage the bytes show on their own (a record past the end of the file, a
// broken record header, a map reading "RMap" that puts a row where its
// record is not) that the storage does not report.
//
// Input: one option byte (bit 0: the table has a map; bit 1: the record
// bytes are the whole file, else they follow a zero metadata block), two
// bytes giving the map's length (big-endian, cut to what is there), the map,
// then the record file's bytes. The last four bytes also name a row ID,
// looked up first after one opening.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <map>
#include <vector>

#include "Universal/FailedAssertion.h"
#include "dbengine/MemoryFile.h"
#include "dbengine/storage/TovikIndex.h"
#include "dbengine/storage/TovikKeyLookup.h"
#include "dbengine/storage/TovikStorage.h"

namespace {

void AbortOnAlert(short, const char*, long, const char*, const char*)
{
    abort();
}

uint32_t Big(const uint8_t* at)
{
    return (uint32_t)at[0] << 24 | (uint32_t)at[1] << 16 | (uint32_t)at[2] << 8 | at[3];
}

bool IsTag(const uint8_t* at)
{
    return !memcmp(at, "RcSt", 4) || !memcmp(at, "Trsh", 4);
}

// True when the bytes alone show damage that the storage must report when
// it opens them and walks its records. What the engine's own crash handling
// explains is left out: under a map that is not "RMap", a record cut short
// at the end with no record tag after its start is an append that never
// finished.
bool ShowsDamage(const FileBytes& records, const FileBytes* map)
{
    const size_t length = records.size() < 256 ? 256 : records.size();
    const uint8_t* bytes = records.data();
    // The map as the storage loads it: "RMap", a count that fits, the
    // pairs and "MEnd".
    std::map<uint32_t, long> positions;
    bool clean = false;
    if (map && map->size() >= 12 && !memcmp(map->data(), "RMap", 4)) {
        const long count = (long)(int32_t)Big(map->data() + 4);
        clean = count >= 0 && (int64_t)count * 8 + 12 <= (int64_t)map->size() &&
                !memcmp(map->data() + 8 + 8 * (size_t)count, "MEnd", 4);
        for (long i = 0; clean && i < count; ++i) {
            const long position = (long)(int32_t)Big(map->data() + 12 + 8 * (size_t)i);
            positions[Big(map->data() + 8 + 8 * (size_t)i)] = position;
            if (position < 256 || (size_t)position + 12 > length)
                return true;
        }
    }
    size_t at = 256;
    while (at < records.size()) {
        const bool whole = at + 12 <= records.size();
        const long body = whole ? (long)(int32_t)Big(bytes + at + 8) : 0;
        if (whole && (!IsTag(bytes + at) || body <= 0))
            return true;  // a broken header
        if (!whole || at + 12 + (size_t)body > records.size()) {
            bool tagFollows = false;
            for (size_t i = at + 4; i + 4 <= records.size() && !tagFollows; ++i)
                tagFollows = IsTag(bytes + i);
            return clean || !map || tagFollows;
        }
        if (clean && !memcmp(bytes + at, "RcSt", 4)) {
            auto listed = positions.find(Big(bytes + at + 4));
            if (listed == positions.end() || (size_t)listed->second != at)
                return true;
        }
        at += 12 + (size_t)body;
    }
    return false;
}

// Reads every live record and some rows by ID; changes the last record
// found.
void Exercise(TovikStorage& storage, unsigned long probe)
{
    TovikRow values;
    unsigned long seen[8];
    int count = 0;
    if (storage.GoToFirstRecord()) {
        do {
            storage.ReadRecordValues(values);
            if (count < 8)
                seen[count++] = storage.GetRowID();
        } while (storage.NextRecord());
    }
    for (int i = 0; i < count; ++i)
        storage.GoToRowID(seen[i], i & 1);
    storage.GoToRowID(probe, false);
    storage.ReadRecordValues(values);
    storage.QtyRows();
    string metadata;
    storage.ReadMetadata(&metadata);

    TovikRow change;
    TovikValueWithID* text = new TovikValueWithID();
    text->SetText(string("a text long enough to move most records"), kTypeString);
    text->SetColumnID(probe & 0xFF);
    change.push_back(text);
    TovikValueWithID* number = new TovikValueWithID();
    number->SetInteger((long)probe);
    number->SetColumnID(1);
    change.push_back(number);
    if (count > 0 && storage.GoToRowID(seen[count - 1], false)) {
        storage.UpdateRecord(change);
        storage.DeleteRecord();
    }
    storage.AddNewRecord(probe, change);
    storage.FlushToDisk();
    DeleteRowValues(change);
    DeleteRowValues(values);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    gFailedAssertionSeam = AbortOnAlert;
    if (size < 3)
        return 0;
    bool withMap = data[0] & 1;
    bool wholeFile = data[0] & 2;
    size_t mapLength = ((size_t)data[1] << 8) | data[2];
    if (mapLength > size - 3)
        mapLength = size - 3;
    const uint8_t* map = data + 3;
    const uint8_t* records = map + mapLength;
    size_t recordLength = size - 3 - mapLength;
    unsigned long probe = 0;
    for (size_t i = size >= 4 ? size - 4 : 0; i < size; ++i)
        probe = (probe << 8) | data[i];

    MemoryDisk disk;
    FileBytes& file = disk.files["t.dat"];
    if (!wholeFile)
        file.assign(TovikStorage::kMetadataSize, 0);
    file.insert(file.end(), records, records + recordLength);
    if (withMap)
        disk.files["t.map"].assign(map, map + mapLength);

    const bool damaged = ShowsDamage(file, withMap ? &disk.files["t.map"] : nullptr);
    {
        // A row looked up first after opening, through the map where it
        // lies, on a copy of the files.
        MemoryDisk copy;
        copy.files = disk.files;
        TovikStorage storage(new MemoryFile(&copy, "t.dat"), withMap ? new MemoryFile(&copy, "t.map") : nullptr);
        TovikRow values;
        if (storage.GoToRowID(probe, true))
            storage.ReadRecordValues(values);
        storage.GoToRowID(probe ^ 1, false);
        DeleteRowValues(values);
    }
    for (int round = 0; round < 2; ++round) {
        TovikStorage storage(new MemoryFile(&disk, "t.dat"),
                             withMap ? new MemoryFile(&disk, "t.map") : nullptr);
        storage.LiveRowIDs();
        if (round == 0 && damaged && !storage.IsDamaged())
            abort();
        Exercise(storage, probe);
    }

    SimpleVector<unsigned long> columns;
    columns.push_back(1);
    TovikIndex index(columns);
    index.LoadFromFile(new MemoryFile(file.data(), file.size()));
    // Searched without loading, over every value the file names every row
    // the loaded index holds, and more where records repeat a row.
    TovikKeyRange everything, some;
    some.AtLeast(-(long)(probe & 0xFFFF));
    some.AtMost((long)(probe >> 16));
    SimpleVector<unsigned long> found;
    const bool whole = TovikIndex::FindInFile(new MemoryFile(file.data(), file.size()), 1, everything, found);
    if (whole && (long)found.count < index.QtyEntries())
        abort();
    // One value (searched another way) or a range: damage fails every
    // search alike, and what one finds, in file order, every value finds.
    const std::vector<unsigned long> all(found.items, found.items + found.count);
    TovikKeyRange one;
    one.EqualTo((long)(int32_t)probe);
    for (const TovikKeyRange* range : {&one, &some}) {
        if (TovikIndex::FindInFile(new MemoryFile(file.data(), file.size()), 1, *range, found) != whole)
            abort();
        size_t at = 0;
        for (unsigned long i = 0; whole && i < found.count; ++i, ++at) {
            while (at < all.size() && all[at] != found.items[i])
                ++at;
            if (at == all.size())
                abort();
        }
    }
    TovikValue value;
    index.GetColumnValue(probe, 1, value);
    index.SaveToFile(new MemoryFile(nullptr, 0));
    return 0;
}
