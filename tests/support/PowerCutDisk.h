// A disk as a power cut finds it, for tests of what a database keeps when
// the power goes. Files and the one folder that names them live in memory
// as the system sees them; beside that the disk keeps what has reached it:
// a file's bytes and length once the file was synced, the folder's names
// once the folder was. Every change made since waits apart, in order, and a
// cut decides what of it got there: nothing, all, the first changes with
// the last write torn, or a scattering of changes and parts of writes in
// any order. Writes tear at sector boundaries, as disks write whole
// sectors. The folder's changes (files made, deleted, renamed) reach the
// disk in the order they were made, as a file system's journal keeps them,
// but only as far as some point: a file synced whose name never reached
// the folder is lost with the cut.
//
// Every change is kept in a history, so that a test runs its work once and
// then rebuilds the disk as it stood after any change, to cut it there.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

class PowerCutDisk {
public:
    typedef std::vector<unsigned char> Bytes;
    // File names and their bytes.
    typedef std::map<std::string, Bytes> Image;

    static const size_t kSectorSize = 512;

    struct Change {
        enum Kind { kWrite, kLength, kCreate, kRemove, kRename, kSyncFile, kSyncFolder, kFailedSync } kind;
        long file;        // kWrite, kLength, kSyncFile, kFailedSync, kCreate (the file made)
        std::string name;  // kCreate, kRemove, kRename (from)
        std::string to;    // kRename
        uint64_t offset;   // kWrite; the new length for kLength
        Bytes bytes;       // kWrite
    };

    enum CutKind {
        kLoseAll,    // nothing that waited reached the disk
        kKeepAll,    // everything did (what a killed program leaves)
        kKeepFirst,  // the first `keep` changes did, the last write of them torn at `torn` sectors when >= 0
        kScatter,    // some: the folder's up to a point, of the files' any writes and sectors (from `seed`)
        kHole,       // all but one sector, the `keep`th of those written (counted over the files in order)
    };
    struct Cut {
        CutKind kind;
        size_t keep;
        long torn;
        unsigned seed;
    };

    PowerCutDisk() {}
    // A disk holding the files, every byte and name on the disk.
    explicit PowerCutDisk(const Image& image);

    // ---- The system's view ----
    // The file of that name, or -1.
    long Find(const std::string& name) const;
    // Makes the file, or empties the one of that name.
    long Create(const std::string& name);
    bool Remove(const std::string& name);
    // Replaces a file of the new name.
    bool Rename(const std::string& from, const std::string& to);
    // The names, sorted.
    std::vector<std::string> Names() const;
    void Write(long file, uint64_t offset, const void* bytes, size_t count);
    void SetLength(long file, uint64_t length);
    // Bytes read (fewer at the end).
    size_t Read(long file, uint64_t offset, void* bytes, size_t count) const;
    uint64_t Length(long file) const;
    void SyncFile(long file);
    void SyncFolder();
    // A sync of the file that failed: the system gave up writing back what
    // waited, which never reaches the disk (though it reads as written),
    // and a later sync has nothing of it to wait for.
    void FailSync(long file);
    // The name a file had last, for reports.
    std::string NameOf(long file) const;

    // ---- History ----
    const std::vector<Change>& History() const { return mHistory; }
    // A disk that replays a history need not keep one of its own.
    void KeepHistory(bool keep) { mKeepHistory = keep; }
    // Makes one change of a history, as it was made.
    void Apply(const Change& change);
    // The disk `history` made from `start`, as it stood after its first
    // `point` changes (keeping no history of its own).
    static PowerCutDisk Replayed(const std::vector<Change>& history, const Image& start, size_t point);

    // Syncs that had something to wait for.
    unsigned long FileSyncs() const { return mFileSyncs; }
    unsigned long FolderSyncs() const { return mFolderSyncs; }
    // Changes made since the last sync of their file or of the folder.
    size_t Waiting() const;
    // Sectors changed since the last sync of their file, counted as a cut
    // that drops one of them meets them: in the files the folder names,
    // below each file's length.
    size_t WaitingSectors() const;

    // ---- The cut ----
    // The files as the disk holds them after a cut now.
    Image AfterCut(const Cut& cut) const;
    // The cuts a test makes at a moment (`point` varies them): everything
    // that waited lost, all of it kept, the first of it with the last write
    // torn, and a scattering; one when nothing waits.
    std::vector<Cut> CutsToTry(size_t point) const;
    // Every file as the system sees it now.
    Image Now() const;

private:
    struct Pending {
        unsigned long sequence;
        bool cut;  // a length change, else a write
        uint64_t offset;
        Bytes bytes;
    };
    struct FolderChange {
        unsigned long sequence;
        Change::Kind kind;
        std::string name, to;
        long file;
    };
    struct File {
        Bytes now;
        Bytes durable;
        std::vector<Pending> pending;
        std::string name;
    };

    void Record(const Change& change);
    // The file's length with its first `changes` waiting changes made.
    static uint64_t LengthAfter(const File& file, size_t changes);
    // The waiting changes that touch each sector: the writes over it, and
    // the length changes at or below it, in order.
    static std::map<uint64_t, std::vector<size_t>> Touching(const File& file);
    static void Put(Bytes& bytes, uint64_t offset, const unsigned char* data, size_t count);

    std::vector<File> mFiles;  // by number
    std::map<std::string, long> mFolder;
    std::map<std::string, long> mDurableFolder;
    std::vector<FolderChange> mFolderPending;
    unsigned long mSequence = 0;
    unsigned long mFileSyncs = 0;
    unsigned long mFolderSyncs = 0;
    std::vector<Change> mHistory;
    bool mKeepHistory = true;
};

// How many moments a test cut at, of how many there were.
struct CutCoverage {
    size_t covered;
    size_t points;
};

// Prints how many moments and cuts a test covered and records it with the
// test's result.
void ReportCutCoverage(const CutCoverage& coverage, size_t cuts);

// Rebuilds the disk that `history` made from `start` as it stood at each
// moment chosen (before the first change, and after each one) and hands it
// to `check`, in order: every moment when the time allows, else moments
// evenly spread over the history, as many as `budgetSeconds` allows at the
// pace the first checks set. Stops when `check` returns false.
CutCoverage ForEachCutPoint(const std::vector<PowerCutDisk::Change>& history, const PowerCutDisk::Image& start,
                            double budgetSeconds,
                            const std::function<bool(const PowerCutDisk& disk, size_t point)>& check);
