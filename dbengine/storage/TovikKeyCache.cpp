/*
 * Keeps a sorted copy of one column's Integer entries beside an index file, so that a search can
 * skip most of that file. Make walks the index file once, builds the whole cache in memory and
 * renames it into place. FindRows compares the stamp in the header with the index file's present
 * one, goes through the fence to the blocks that can hold the range, then looks up each entry
 * found in the index file and reads the tail there. Restamp must follow a write that keeps the
 * sorted entries true, and Discard must come before one that does not.
 */
#include "dbengine/storage/TovikKeyCache.h"

#include <string.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "Universal/ByteOrder.h"
#include "dbengine/storage/TovikFileAccess.h"
#include "dbengine/storage/TovikIndex.h"
#include "dbengine/storage/TovikIndexFileReader.h"
#include "dbengine/storage/TovikKeyLookup.h"
#include "dbengine/storage/TovikStorage.h"
#include "dbengine/storage/TovikStream.h"
#include "dbengine/storage/TovikTableFiles.h"

namespace {

const char kMagic[] = "TKey";
const uint32_t kVersion = 1;
// EncodeHeader writes 21 words and their check: 84 + 4 bytes. The header buffers have this size,
// so a new field there means a new size here.
const long kHeaderSize = 88;
const long kEntrySize = 12;
const long kOtherSize = 8;
// The most 12-byte entries that fit in 4096 bytes.
const long kBlockEntries = 341;
const long kBlockSize = kBlockEntries * kEntrySize;
const long kFenceEntrySize = 8;
// A search reads each entry it finds in the index file: past this many,
// reading the index file whole costs less.
const size_t kMostFound = 1024;

// The check of a part: a hash of its words (the last one padded with
// zeros), which no run of zero bytes gives as zero.
uint32_t Check(const unsigned char* bytes, size_t length)
{
    // The start is not zero and the multiplier is odd, so a zero word never turns the hash into
    // zero. A part of no bytes gives the start value itself.
    uint32_t hash = 2166136261u;
    size_t at = 0;
    for (; at + 4 <= length; at += 4) {
        uint32_t word;
        // Words are taken in the machine's own byte order, unlike the stored numbers, so a cache
        // carried to a machine of the other order fails its checks and is not used.
        memcpy(&word, bytes + at, 4);
        hash = (hash ^ word) * 16777619u;
    }
    if (at < length) {
        uint32_t word = 0;
        memcpy(&word, bytes + at, length - at);
        hash = (hash ^ word) * 16777619u;
    }
    return hash;
}

// The header, as numbers.
struct Header {
    // The four offsets below follow from the two counts alone. With 1000 keys and no others there
    // are 3 blocks: the fence lies at 88, its check at 112, the keys at 116, the others' check at
    // 12116, and the file is 12120 bytes long.
    uint32_t columnID = 0;
    TovikFileStamp stamp;
    long covered = 0;  // the index file's length the sorted entries cover
    long keys = 0;
    long others = 0;

    // Rounded up, since the last block may be short: 1000 keys make blocks of 341, 341 and 318.
    long Blocks() const { return (keys + kBlockEntries - 1) / kBlockEntries; }
    long FenceStart() const { return kHeaderSize; }
    long KeysStart() const { return kHeaderSize + Blocks() * kFenceEntrySize + 4; }
    long OthersStart() const { return KeysStart() + keys * kEntrySize; }
    long FileLength() const { return OthersStart() + others * kOtherSize + 4; }
};

void PutWord(unsigned char*& out, uint32_t word)
{
    nstorelong(out, word);
    out += 4;
}

void PutWide(unsigned char*& out, uint64_t value)
{
    PutWord(out, (uint32_t)(value >> 32));
    PutWord(out, (uint32_t)value);
}

uint32_t TakeWord(const unsigned char*& in)
{
    const uint32_t word = nloadlong(in);
    in += 4;
    return word;
}

uint64_t TakeWide(const unsigned char*& in)
{
    // Taken in a statement of its own: the operands of | may be evaluated in either order, which
    // could swap the two halves.
    const uint64_t high = TakeWord(in);
    return high << 32 | TakeWord(in);
}

// The order of the fields must stay the one in which ReadHeader takes them; a change to either
// needs a new kVersion, or caches made earlier would be misread.
void EncodeHeader(const Header& header, unsigned char* bytes)
{
    unsigned char* out = bytes;
    memcpy(out, kMagic, 4);
    out += 4;
    PutWord(out, kVersion);
    PutWord(out, header.columnID);
    const TovikFileStamp& stamp = header.stamp;
    PutWide(out, stamp.device);
    PutWide(out, stamp.inode);
    PutWide(out, (uint64_t)stamp.bornSeconds);
    PutWord(out, stamp.bornNanoseconds);
    PutWide(out, (uint64_t)stamp.length);
    PutWide(out, (uint64_t)stamp.writtenSeconds);
    PutWord(out, stamp.writtenNanoseconds);
    PutWide(out, (uint64_t)stamp.changedSeconds);
    PutWord(out, stamp.changedNanoseconds);
    PutWord(out, (uint32_t)header.covered);
    PutWord(out, (uint32_t)header.keys);
    PutWord(out, (uint32_t)header.others);
    PutWord(out, Check(bytes, (size_t)(out - bytes)));
}

// Reads the header at the start of the cache file; false when it is not a
// whole one of this version, or the file is not as long as it says.
bool ReadHeader(TovikStream& cache, Header* header)
{
    unsigned char bytes[kHeaderSize];
    if (!cache.SeekFromStart(0) || !cache.ReadData(bytes, kHeaderSize, nullptr) || memcmp(bytes, kMagic, 4) != 0 ||
        nloadlong(bytes + kHeaderSize - 4) != Check(bytes, kHeaderSize - 4))
        return false;
    const unsigned char* in = bytes + 4;
    if (TakeWord(in) != kVersion)
        return false;
    header->columnID = TakeWord(in);
    TovikFileStamp& stamp = header->stamp;
    stamp.device = TakeWide(in);
    stamp.inode = TakeWide(in);
    stamp.bornSeconds = (int64_t)TakeWide(in);
    stamp.bornNanoseconds = TakeWord(in);
    stamp.length = (int64_t)TakeWide(in);
    stamp.writtenSeconds = (int64_t)TakeWide(in);
    stamp.writtenNanoseconds = TakeWord(in);
    stamp.changedSeconds = (int64_t)TakeWide(in);
    stamp.changedNanoseconds = TakeWord(in);
    // Through int32_t, so that a stored number with its top bit set comes out negative and fails
    // the tests below, instead of passing as a huge count.
    header->covered = (long)(int32_t)TakeWord(in);
    header->keys = (long)(int32_t)TakeWord(in);
    header->others = (long)(int32_t)TakeWord(in);
    // Tested before FileLength multiplies the counts, which keeps keys * 12 below
    // kMaxStreamLength.
    const long limit = kMaxStreamLength / kEntrySize;
    // `covered` equals the stamp's length just after Make and falls behind it as Restamp moves the
    // stamp on, but it can never be the larger.
    return header->covered >= TovikStorage::kMetadataSize && header->covered <= stamp.length &&
           header->keys >= 0 && header->keys < limit && header->others >= 0 && header->others < limit &&
           header->FileLength() == cache.GetLength();
}

// `length` bytes from `at`, whose check (stored after them, or given) must
// hold.
bool ReadChecked(TovikStream& cache, long at, long length, std::vector<unsigned char>& bytes, const uint32_t* check)
{
    bytes.resize((size_t)length + 4);
    // The fence and the other entries have their check right behind them, so 4 more bytes are
    // read. A block's check lies in the fence, and the caller passes it in.
    const long wanted = check ? length : length + 4;
    if (!cache.SeekFromStart(at) || !cache.ReadData(bytes.data(), wanted, nullptr))
        return false;
    const uint32_t stored = check ? *check : nloadlong(bytes.data() + length);
    return Check(bytes.data(), (size_t)length) == stored;
}

// Too much was appended to the index file since the sorted entries were
// made for a search of the cache to read it all each time: past a part of
// what they cover, a few thousand entries at a million.
bool Outgrown(const Header& header, long length)
{
    // With 16,000,000 bytes covered, a tail of up to 62,500 + 65,536 = 128,036 bytes is still
    // served.
    return length - header.covered > header.covered / 256 + 64 * 1024;
}

struct KeyEntry {
    int32_t key;
    uint32_t rowID;
    uint32_t start;
};

}  // namespace

bool TovikKeyCache::Make(TovikFileAccess& files, const string& indexFile, const string& cacheFile,
                         unsigned long columnID)
{
    Header header;
    header.columnID = (uint32_t)columnID;
    // Stamped before the file is opened, and again after the walk: a write at any moment between
    // the two shows as a difference, and no cache is made.
    if (!files.FileStamp(indexFile, &header.stamp) || header.stamp.length < kSmallestIndexFile)
        return false;
    std::vector<KeyEntry> keys;
    std::vector<unsigned char> others;
    {
        std::unique_ptr<TovikStream> index(files.OpenFile(indexFile, false, true));
        if (!index || index->GetLength() != header.stamp.length)
            return false;
        TovikIndexFileReader reader(index.get());
        const long length = reader.Length();
        // No more records of the usual form, a body of 7 bytes with one Integer, fit in the file,
        // so the vector seldom has to grow.
        keys.reserve((size_t)(length / (TovikStorage::kHeaderSize + 7)));
        // Each step moves forward and none passes the end, because the reader refuses a body
        // length of 0 or less and one beyond the file.
        for (long at = TovikStorage::kMetadataSize; at < length;) {
            TovikIndexFileReader::Header record;
            bool entry = false, integer = false;
            long value = 0;
            if (!reader.ReadEntry(at, columnID, &record, &entry, &integer, &value))
                return false;
            // Deleted records and the placeholder are in neither list. An entry without an Integer
            // goes to `others`, which a search returns whatever the range.
            if (entry && integer) {
                keys.push_back(KeyEntry{(int32_t)value, (uint32_t)record.rowID, (uint32_t)at});
            } else if (entry) {
                // Kept in the form the file holds, and in order of record start, since the walk
                // goes forward.
                unsigned char pair[kOtherSize];
                nstorelong(pair, (uint32_t)record.rowID);
                nstorelong(pair + 4, (uint32_t)at);
                others.insert(others.end(), pair, pair + kOtherSize);
            }
            at = record.end;
        }
        header.covered = length;
    }
    // Record starts differ, so the order of equal values is fixed too.
    std::sort(keys.begin(), keys.end(), [](const KeyEntry& a, const KeyEntry& b) {
        return a.key < b.key || (a.key == b.key && a.start < b.start);
    });
    header.keys = (long)keys.size();
    header.others = (long)(others.size() / kOtherSize);
    // Nothing changed the index file while it was read.
    TovikFileStamp after;
    if (!files.FileStamp(indexFile, &after) || after != header.stamp)
        return false;

    // The cache is laid out whole in memory, because the fence comes first in the file but holds
    // the checks of the blocks after it.
    std::vector<unsigned char> bytes((size_t)header.FileLength());
    EncodeHeader(header, bytes.data());
    unsigned char* fence = bytes.data() + header.FenceStart();
    unsigned char* block = bytes.data() + header.KeysStart();
    for (long b = 0; b < header.Blocks(); ++b) {
        const long first = b * kBlockEntries;
        const long count = std::min(kBlockEntries, header.keys - first);
        unsigned char* out = block + first * kEntrySize;
        for (long e = first; e < first + count; ++e) {
            PutWord(out, (uint32_t)keys[(size_t)e].key);
            PutWord(out, keys[(size_t)e].rowID);
            PutWord(out, keys[(size_t)e].start);
        }
        PutWord(fence, (uint32_t)keys[(size_t)first].key);
        PutWord(fence, Check(block + first * kEntrySize, (size_t)(count * kEntrySize)));
    }
    // The loop has left `fence` just past its last entry, where its check belongs. Without keys
    // that is right after the header, and the check is of no bytes.
    nstorelong(fence, Check(bytes.data() + header.FenceStart(), (size_t)(header.Blocks() * kFenceEntrySize)));
    unsigned char* rest = bytes.data() + header.OthersStart();
    // An empty vector may give a null pointer, which memcpy must not get even for 0 bytes.
    if (!others.empty())
        memcpy(rest, others.data(), others.size());
    nstorelong(rest + others.size(), Check(rest, others.size()));

    // Written beside, then put in place: a cache is complete, or absent.
    const string fresh = cacheFile + string(kNewSuffix);
    // Whatever a Make that was cut short left under this name goes first.
    files.DeleteFile(fresh);
    TovikStream* stream = files.OpenFile(fresh, true, false);
    bool written = stream && stream->WriteData(bytes.data(), (long)bytes.size());
    // Closed even after a failed write, and before the rename; a failure to close also keeps the
    // file from being put in place.
    if (stream && !stream->Close())
        written = false;
    delete stream;
    if (written && files.RenameFile(fresh, cacheFile))
        return true;
    files.DeleteFile(fresh);
    return false;
}

TovikKeyCache::Search TovikKeyCache::FindRows(TovikFileAccess& files, const string& indexFile,
                                              const string& cacheFile, unsigned long columnID,
                                              const TovikKeyRange& range, SimpleVector<unsigned long>& rowIDs)
{
    // Rows are added from the index file's loop on, so a kUnusable returned late can leave some of
    // them here; only kFound makes the list whole.
    rowIDs.count = 0;
    TovikFileStamp now;
    if (!files.FileStamp(indexFile, &now) || now.length < kSmallestIndexFile)
        return kUnusable;
    std::unique_ptr<TovikStream> cache(files.OpenFile(cacheFile, false, true));
    Header header;
    if (!cache || !ReadHeader(*cache, &header) || header.columnID != columnID || header.stamp != now ||
        Outgrown(header, (long)now.length))
        return kUnusable;
    // The entries found: (row ID, record start).
    std::vector<std::pair<unsigned long, long>> found;
    std::vector<unsigned char> bytes;
    // An empty range skips only the sorted entries: the others qualify for any range and are still
    // gathered below.
    if (!range.IsEmpty() && header.keys > 0) {
        std::vector<unsigned char> fence;
        if (!ReadChecked(*cache, header.FenceStart(), header.Blocks() * kFenceEntrySize, fence, nullptr))
            return kUnusable;
        const long blocks = header.Blocks();
        auto firstKey = [&fence](long b) { return (long)(int32_t)nloadlong(fence.data() + b * kFenceEntrySize); };
        // The first block whose first value is not below the range; values
        // equal to the range's low end may begin in the block before it.
        long low = 0, high = blocks;
        // With first values 10, 50, 50, 90 and the range 50 to 60, `low` ends at 1. The scan then
        // starts at block 0, whose last entries may be 50 as well, and stops before the block that
        // starts with 90.
        while (low < high) {
            const long middle = low + (high - low) / 2;
            if (firstKey(middle) < range.low)
                low = middle + 1;
            else
                high = middle;
        }
        for (long b = low > 0 ? low - 1 : 0; b < blocks && firstKey(b) <= range.high; ++b) {
            const long first = b * kBlockEntries;
            const long count = std::min(kBlockEntries, header.keys - first);
            const uint32_t check = nloadlong(fence.data() + b * kFenceEntrySize + 4);
            if (!ReadChecked(*cache, header.KeysStart() + first * kEntrySize, count * kEntrySize, bytes, &check))
                return kUnusable;
            for (long e = 0; e < count; ++e) {
                const unsigned char* entry = bytes.data() + e * kEntrySize;
                const long key = (long)(int32_t)nloadlong(entry);
                // The first and last blocks read may reach beyond the range, so each value is
                // tested.
                if (key >= range.low && key <= range.high)
                    found.push_back(std::make_pair(nloadlong(entry + 4), (long)nloadlong(entry + 8)));
            }
            // Tested after each block, so a wide range stops with at most 1024 + 341 entries
            // gathered.
            if (found.size() > kMostFound)
                return kTooMany;
        }
    }
    if (header.others > 0) {
        // The header's count is enough to give up before these are read.
        if ((size_t)header.others + found.size() > kMostFound)
            return kTooMany;
        if (!ReadChecked(*cache, header.OthersStart(), header.others * kOtherSize, bytes, nullptr))
            return kUnusable;
        for (long o = 0; o < header.others; ++o)
            found.push_back(std::make_pair(nloadlong(bytes.data() + o * kOtherSize),
                                           (long)nloadlong(bytes.data() + o * kOtherSize + 4)));
    }
    cache.reset();
    std::unique_ptr<TovikStream> index(files.OpenFile(indexFile, false, true));
    if (!index)
        return kUnusable;
    // An entry tagged deleted since is passed over; a record that is not
    // the entry's shows an index file other than the one the cache knew.
    for (const std::pair<unsigned long, long>& entry : found) {
        // The tag and the row ID, the first 8 bytes of a record.
        unsigned char record[8];
        if (entry.second < TovikStorage::kMetadataSize || entry.second >= header.covered ||
            !index->SeekFromStart(entry.second) || !index->ReadData(record, sizeof record, nullptr))
            return kUnusable;
        if (memcmp(record, "Trsh", 4) == 0)
            continue;
        if (memcmp(record, "RcSt", 4) != 0 || nloadlong(record + 4) != entry.first)
            return kUnusable;
        rowIDs.push_back(entry.first);
    }
    // The records appended since are read where they lie.
    if (now.length > header.covered) {
        // FindInFile starts at `covered`, a record's start because Make's walk ended exactly
        // there. After release() nothing here closes the stream.
        SimpleVector<unsigned long> appended;
        if (!TovikIndex::FindInFile(index.release(), columnID, range, appended, header.covered))
            return kUnusable;
        for (unsigned long i = 0; i < appended.count; ++i)
            rowIDs.push_back(appended.items[i]);
    }
    return kFound;
}

TovikKeyCache::Stamping TovikKeyCache::Restamp(TovikFileAccess& files, const string& indexFile,
                                               const string& cacheFile, const TovikFileStamp& before)
{
    TovikFileStamp now;
    if (!files.FileStamp(indexFile, &now) || !files.ContainsFile(cacheFile))
        return kNotServed;
    std::unique_ptr<TovikStream> cache(files.OpenFile(cacheFile, false, false));
    Header header;
    // The cache must carry the stamp from just before this write. Any other means that an earlier
    // change was not accounted for, and a new stamp would hide it.
    if (!cache || !ReadHeader(*cache, &header) || header.stamp != before || !now.SameFile(before) ||
        now.length < header.covered)
        return kNotServed;
    if (Outgrown(header, (long)now.length))
        return kOutgrown;
    // Not waited for: a stamp lost to a power cut leaves the cache unused.
    header.stamp = now;
    // Only the header is rewritten. `covered` stays, so what was appended counts as tail until the
    // cache is made anew.
    unsigned char bytes[kHeaderSize];
    EncodeHeader(header, bytes);
    const bool written = cache->SeekFromStart(0) && cache->WriteData(bytes, kHeaderSize);
    // Close stands first so that it runs even when the write failed.
    return cache->Close() && written ? kStamped : kNotServed;
}

bool TovikKeyCache::Discard(TovikFileAccess& files, const string& cacheFile)
{
    if (!files.ContainsFile(cacheFile))
        return true;
    std::unique_ptr<TovikStream> cache(files.OpenFile(cacheFile, false, false));
    // Zeros over the "TKey" tag are enough for ReadHeader to refuse the file.
    const unsigned char none[4] = {0, 0, 0, 0};
    bool discarded = cache && cache->SeekFromStart(0) && cache->WriteData(none, 4) && cache->FlushToDisk();
    if (cache && !cache->Close())
        discarded = false;
    // When the tag could not be overwritten, flushed and closed, deleting the file is the second
    // way.
    return discarded || files.DeleteFile(cacheFile);
}
