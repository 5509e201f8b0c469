#include "dbengine/storage/TovikCommitJournal.h"

#include <string.h>

#include <memory>

#include "Universal/ByteOrder.h"
#include "dbengine/storage/TovikFileAccess.h"
#include "dbengine/storage/TovikFolderItem.h"
#include "dbengine/storage/TovikStream.h"
#include "dbengine/storage/TovikTableFiles.h"

const char TovikCommitJournal::kFileName[] = "_journal";

namespace {

const char kJournalTag[] = "TJn2";
// Journals an earlier build left: records from offset 4, nothing sealed.
const char kUnsealedJournalTag[] = "TJnl";
const char kRecordEnd[] = "JEnd";
// The tag, then the seal: how far the journal had reached the disk when it
// was last written (4 bytes) and the check of tag and length (4).
const size_t kSealAt = 4;
const size_t kRecordsAt = 12;

enum Kind : unsigned char {
    kLength = 'L',
    kMade = 'M',
    kNewTable = 'N',
    kDerived = 'V',
    kIndexes = 'X',
    kDeleteAfter = 'D',
    kSetAside = 'A',
    kOverwrite = 'B',
    kCommitted = 'K',
};

uint32_t Check(const unsigned char* bytes, size_t length)
{
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < length; ++i)
        hash = (hash ^ bytes[i]) * 16777619u;
    return hash;
}

// One record read back.
struct Entry {
    unsigned char kind;
    string first, second;
    uint32_t number;
    std::vector<unsigned char> bytes;
};

// Reads the fields of one record from [at, end); false when they do not
// fit it.
class FieldReader {
public:
    FieldReader(const unsigned char* at, const unsigned char* end) : mAt(at), mEnd(end) {}
    bool Word(uint32_t* value)
    {
        if (mEnd - mAt < 4)
            return false;
        *value = nloadlong(mAt);
        mAt += 4;
        return true;
    }
    bool Bytes(std::vector<unsigned char>* bytes)
    {
        uint32_t length = 0;
        if (!Word(&length) || (uint32_t)(mEnd - mAt) < length)
            return false;
        bytes->assign(mAt, mAt + length);
        mAt += length;
        return true;
    }
    bool Name(string* name)
    {
        std::vector<unsigned char> bytes;
        if (!Bytes(&bytes))
            return false;
        *name = StringFromBytes(bytes.data(), (long)bytes.size(), kEncodingUTF8);
        return true;
    }
    bool AtEnd() const { return mAt == mEnd; }

private:
    const unsigned char* mAt;
    const unsigned char* mEnd;
};

// The record's length when a whole record that passes its check starts at
// `at`, else 0.
size_t WholeRecord(const std::vector<unsigned char>& bytes, size_t at)
{
    if (bytes.size() - at < 12)
        return 0;
    const uint32_t length = nloadlong(bytes.data() + at);
    if (length < 1 || length > bytes.size() - at - 12 ||
        memcmp(bytes.data() + at + 4 + length + 4, kRecordEnd, 4) != 0 ||
        Check(bytes.data() + at + 4, length) != nloadlong(bytes.data() + at + 4 + length))
        return 0;
    return 4 + (size_t)length + 8;
}

// Reads the record at `at`, known whole, into `entries`; false when its
// fields do not read.
bool ReadEntry(const std::vector<unsigned char>& bytes, size_t at, std::vector<Entry>& entries)
{
    const uint32_t length = nloadlong(bytes.data() + at);
    const unsigned char* fields = bytes.data() + at + 5;
    FieldReader in(fields, fields + length - 1);
    Entry entry;
    entry.kind = bytes[at + 4];
    entry.number = 0;
    bool read = true;
    switch (entry.kind) {
    case kLength:
        read = in.Name(&entry.first) && in.Word(&entry.number);
        break;
    case kSetAside:
        read = in.Name(&entry.first) && in.Name(&entry.second);
        break;
    case kOverwrite:
        read = in.Name(&entry.first) && in.Word(&entry.number) && in.Bytes(&entry.bytes);
        break;
    case kCommitted:
        break;
    default:
        read = in.Name(&entry.first);
        break;
    }
    if (!read || !in.AtEnd())
        return false;
    entries.push_back(std::move(entry));
    return true;
}

// Where the journal's seal says it had reached the disk, or where its
// records begin when nothing is sealed: a seal cut short, or failing its
// check, was being rewritten when the power went (in a volume it may
// straddle two sectors), and seals nothing.
size_t SealedLength(const std::vector<unsigned char>& bytes)
{
    if (bytes.size() < kRecordsAt || Check(bytes.data(), kSealAt + 4) != nloadlong(bytes.data() + kSealAt + 4))
        return kRecordsAt;
    const uint32_t sealed = nloadlong(bytes.data() + kSealAt);
    return sealed < kRecordsAt ? kRecordsAt : (size_t)sealed;
}

// The records of a journal, in order; false for a journal that shows
// damage. The records the seal covers had reached the disk before the
// journal was written again: every one of them must be whole and end
// where the seal says. After them comes what the last write added, which
// a power cut may have kept in part, in any of its sectors: a record
// there that is not whole, and everything after it, was never followed by
// what it describes.
bool ReadEntries(const std::vector<unsigned char>& bytes, std::vector<Entry>& entries)
{
    if (bytes.size() < 4)
        return true;
    size_t at = kRecordsAt;
    size_t sealed = at;
    if (memcmp(bytes.data(), kJournalTag, 4) == 0)
        sealed = SealedLength(bytes);
    else if (memcmp(bytes.data(), kUnsealedJournalTag, 4) == 0)
        at = sealed = 4;
    else
        return true;
    if (sealed > bytes.size())
        return false;
    while (at < bytes.size()) {
        const size_t size = WholeRecord(bytes, at);
        if (size == 0 || (at < sealed && at + size > sealed))
            return at >= sealed;
        if (!ReadEntry(bytes, at, entries))
            return false;
        at += size;
    }
    return at >= sealed;
}

bool ReadWhole(TovikFileAccess& files, std::vector<unsigned char>& bytes)
{
    std::unique_ptr<TovikStream> stream(files.OpenFile(string(TovikCommitJournal::kFileName), false, true));
    if (!stream)
        return false;
    const long length = stream->GetLength();
    if (length < 0)
        return false;
    bytes.resize((size_t)length);
    if (length == 0)
        return true;
    // In a volume, a power cut may leave a file longer than the blocks that
    // reached the disk, and the volume tells that from no other failure:
    // what ends before its length there is a tail cut short. In a folder a
    // read that fails is not.
    long read = 0;
    if (!stream->SeekFromStart(0))
        return false;
    if (!stream->ReadData(bytes.data(), length, &read) && stream->LastError() != 0 && !files.GetFolder()->IsVirtual())
        return false;
    bytes.resize((size_t)read);
    return true;
}

bool DeleteIfThere(TovikFileAccess& files, const string& file)
{
    return !files.ContainsFile(file) || files.DeleteFile(file);
}

// Puts the commit's changes back, latest first for the bytes it overwrote.
bool Undo(TovikFileAccess& files, const std::vector<Entry>& entries)
{
    bool ok = true;
    for (size_t i = entries.size(); i-- > 0;) {
        const Entry& entry = entries[i];
        if (entry.kind != kOverwrite)
            continue;
        std::unique_ptr<TovikStream> stream(files.OpenFile(entry.first, false, false));
        ok = stream && stream->SeekFromStart((long)entry.number) &&
             stream->WriteData(entry.bytes.data(), (long)entry.bytes.size()) && stream->FlushToDisk() && ok;
    }
    for (const Entry& entry : entries) {
        if (entry.kind != kLength)
            continue;
        std::unique_ptr<TovikStream> stream(files.OpenFile(entry.first, false, false));
        ok = stream && (stream->GetLength() <= (long)entry.number || stream->SetLength((long)entry.number)) &&
             stream->FlushToDisk() && ok;
    }
    // A file a dropped table set aside is the dropped table's own while it
    // has not been set aside yet, and the new table's once it has: the
    // setting aside decides.
    auto setAside = [&](const string& file) {
        for (const Entry& entry : entries)
            if (entry.kind == kSetAside && entry.first.Compare(file) == 0)
                return true;
        return false;
    };
    for (const Entry& entry : entries) {
        if (entry.kind == kMade || entry.kind == kDerived) {
            ok = DeleteIfThere(files, entry.first) && ok;
        } else if (entry.kind == kNewTable) {
            SimpleVector<string> names;
            files.FindFiles(entry.first + string("."), names);
            for (unsigned long n = 0; n < names.count; ++n)
                if (IsTableFile(files, entry.first, names.items[n], nullptr) && !setAside(names.items[n]))
                    ok = files.DeleteFile(names.items[n]) && ok;
        }
    }
    for (const Entry& entry : entries) {
        if (entry.kind == kSetAside && files.ContainsFile(entry.second))
            ok = DeleteIfThere(files, entry.first) && files.RenameFile(entry.second, entry.first) && ok;
    }
    for (const Entry& entry : entries) {
        if (entry.kind == kIndexes && files.ContainsFile(TableFileName(entry.first, kRecordSuffix)))
            ok = files.CreateFile(TableFileName(entry.first, kCommitMarkerSuffix)) && ok;
    }
    return ok;
}

// Deletes what a finished commit left to delete.
bool Complete(TovikFileAccess& files, const std::vector<Entry>& entries)
{
    bool ok = true;
    for (const Entry& entry : entries) {
        if (entry.kind == kDeleteAfter)
            ok = DeleteIfThere(files, entry.first) && ok;
        else if (entry.kind == kSetAside)
            ok = DeleteIfThere(files, entry.second) && ok;
    }
    return ok;
}

// Inside a volume a file is deleted block by block, and its blocks may go
// to the next file made: a power cut may bring part of a deleted journal
// back, its end or its commit mark gone, or leave its records in the
// blocks of the next journal, where they would pass for its own. Before
// the journal goes there, its beginning is cleared, alone and flushed (a
// journal without it says nothing, whatever else of it comes back), then
// the rest, flushed before any block of it can go to another file. (A
// folder deletes a file at once, and a new file there reads as zeros where
// its bytes did not reach the disk.)
bool ClearForDeletion(TovikFileAccess& files, TovikStream* journal)
{
    if (!files.GetFolder() || !files.GetFolder()->IsVirtual())
        return true;
    const long length = journal ? journal->GetLength() : -1;
    if (length < 0)
        return false;
    const std::vector<unsigned char> zeros((size_t)length);
    const long tag = length < 4 ? length : 4;
    return journal->SeekFromStart(0) && (tag == 0 || journal->WriteData(zeros.data(), tag)) &&
           journal->FlushToDisk() && (length == tag || journal->WriteData(zeros.data(), length - tag)) &&
           journal->FlushToDisk();
}

bool DeleteJournal(TovikFileAccess& files)
{
    const string name(TovikCommitJournal::kFileName);
    std::unique_ptr<TovikStream> journal(files.OpenFile(name, false, false));
    const bool cleared = ClearForDeletion(files, journal.get());
    journal.reset();
    return cleared && files.DeleteFile(name);
}

}  // namespace

TovikCommitJournal::TovikCommitJournal(TovikFileAccess& files)
    : mFiles(files), mStream(nullptr), mNoted(false), mFailed(false), mMarkMayStand(false), mSynced(0)
{
}

TovikCommitJournal::~TovikCommitJournal()
{
    delete mStream;
}

void TovikCommitJournal::Put(unsigned char kind, const string& first, const string* second, const uint32_t* number,
                             const unsigned char* bytes, long byteCount)
{
    // The record is sized first and its fields written straight into the
    // pending bytes: a commit notes one overwrite per row it changes.
    const bool named = kind != kCommitted;
    const size_t fieldsLength = 1 + (named ? 4 + (size_t)first.Length() : 0) +
                                (second ? 4 + (size_t)second->Length() : 0) + (number ? 4 : 0) +
                                (bytes ? 4 + (size_t)byteCount : 0);
    const size_t at = mPending.size();
    mPending.resize(at + 4 + fieldsLength + 8);
    unsigned char* out = mPending.data() + at;
    nstorelong(out, (uint32_t)fieldsLength);
    unsigned char* const fields = out + 4;
    out = fields;
    *out++ = kind;
    auto putName = [&out](const string& name) {
        nstorelong(out, (uint32_t)name.Length());
        memcpy(out + 4, name.CString(), (size_t)name.Length());
        out += 4 + name.Length();
    };
    if (named)
        putName(first);
    if (second)
        putName(*second);
    if (number) {
        nstorelong(out, *number);
        out += 4;
    }
    if (bytes) {
        nstorelong(out, (uint32_t)byteCount);
        memcpy(out + 4, bytes, (size_t)byteCount);
        out += 4 + byteCount;
    }
    nstorelong(out, Check(fields, fieldsLength));
    memcpy(out + 4, kRecordEnd, 4);
    mNoted = true;
}

void TovikCommitJournal::NoteLength(const string& file, long length)
{
    const uint32_t value = (uint32_t)length;
    Put(kLength, file, nullptr, &value, nullptr);
}

void TovikCommitJournal::NoteMade(const string& file)
{
    Put(kMade, file, nullptr, nullptr);
}

void TovikCommitJournal::NoteNewTable(const string& table)
{
    Put(kNewTable, table, nullptr, nullptr);
}

void TovikCommitJournal::NoteDerived(const string& file)
{
    Put(kDerived, file, nullptr, nullptr);
}

void TovikCommitJournal::NoteIndexes(const string& table)
{
    Put(kIndexes, table, nullptr, nullptr);
}

void TovikCommitJournal::NoteDeleteAfter(const string& file)
{
    Put(kDeleteAfter, file, nullptr, nullptr);
    mToDelete.push_back(file);
}

void TovikCommitJournal::NoteSetAside(const string& file, const string& aside)
{
    Put(kSetAside, file, &aside, nullptr);
    mToDelete.push_back(aside);
}

void TovikCommitJournal::NoteOverwrite(const string& file, int64_t offset, const unsigned char* before, long length)
{
    const uint32_t at = (uint32_t)offset;
    Put(kOverwrite, file, nullptr, &at, before, length);
}

bool TovikCommitJournal::Write()
{
    if (mFailed)
        return false;
    mFailed = true;
    const string name(kFileName);
    // The tag and a seal of `length` bytes.
    unsigned char seal[kRecordsAt];
    auto sealAt = [&seal](size_t length) {
        memcpy(seal, kJournalTag, 4);
        nstorelong(seal + kSealAt, (uint32_t)length);
        nstorelong(seal + kSealAt + 4, Check(seal, kSealAt + 4));
    };
    if (!mStream) {
        // One left by a commit whose end could not delete everything is
        // finished first.
        if (mFiles.ContainsFile(name) && !Recover(mFiles))
            return false;
        mStream = mFiles.OpenFile(name, true, false);
        sealAt(kRecordsAt);
        if (!mStream || !mStream->WriteData(seal, kRecordsAt))
            return false;
        mSynced = 0;
    }
    bool written = true;
    if (!mPending.empty()) {
        written = mStream->SeekFromStart(mStream->GetLength()) &&
                  mStream->WriteData(mPending.data(), (long)mPending.size());
        // The seal moves to what the last flush put on the disk, with this
        // write: a record before it that does not read is damage, not a
        // write the power cut short.
        if (written && mSynced > kRecordsAt) {
            sealAt(mSynced);
            written = mStream->SeekFromStart((long)kSealAt) && mStream->WriteData(seal + kSealAt, 8);
        }
    }
    mPending.clear();
    const long length = mStream->GetLength();
    // The journal's own name, and the names of files made or set aside so
    // far, reach the disk with its notes: a power cut after a change they
    // guard reached the disk finds them.
    if (!(written && mStream->FlushToDisk() && mFiles.SyncFolder()))
        return false;
    mSynced = length < 0 ? 0 : (size_t)length;
    mFailed = false;
    return true;
}

bool TovikCommitJournal::MarkCommitted()
{
    // Every file the commit made, renamed or set aside is in place on the
    // disk before the commit can stand.
    if (!mFiles.SyncFolder())
        return false;
    const size_t before = mSynced;
    Put(kCommitted, string(), nullptr, nullptr);
    if (Write())
        return true;
    // The seal still ends where the journal ended before the mark.
    mMarkMayStand = !(mStream && mStream->SetLength((long)before) && mStream->FlushToDisk());
    return false;
}

void TovikCommitJournal::Finish()
{
    bool ok = true;
    for (unsigned long i = 0; i < mToDelete.count; ++i)
        ok = DeleteIfThere(mFiles, mToDelete.items[i]) && ok;
    ok = ok && ClearForDeletion(mFiles, mStream);
    delete mStream;
    mStream = nullptr;
    if (ok)
        mFiles.DeleteFile(string(kFileName));
}

void TovikCommitJournal::Discard()
{
    if (OnDisk() || !mStream)
        return;
    delete mStream;
    mStream = nullptr;
    DeleteJournal(mFiles);
}

bool TovikCommitJournal::Recover(TovikFileAccess& files)
{
    const string name(kFileName);
    if (!files.GetFolder() || !files.ContainsFile(name))
        return true;
    std::vector<unsigned char> bytes;
    std::vector<Entry> entries;
    if (!ReadWhole(files, bytes))
        return false;
    // A journal whose beginning did not reach the file preceded every
    // change: there is nothing to undo. A damaged one is kept, and the
    // database not opened.
    if (!ReadEntries(bytes, entries))
        return false;
    bool committed = false;
    for (const Entry& entry : entries)
        committed = committed || entry.kind == kCommitted;
    if (!(committed ? Complete(files, entries) : Undo(files, entries)))
        return false;
    return DeleteJournal(files);
}
