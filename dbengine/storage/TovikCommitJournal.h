// The journal of a commit of the whole database: what the commit will
// change in the tables' files, written to the file "_journal" beside them
// and flushed before the change is made, so that a commit cut short (a
// crash, a kill, a write that failed) is undone whole when the database is
// opened again, and one that reached its end is completed. A commit thus
// leaves the database as it was before it or as it is after it, whatever
// tables it spans. The tables' own files keep their formats; the journal
// exists only while a commit runs (no table's file has a name without a
// period, so it is never taken for one).
//
// A commit runs in steps, each flushed before the next begins:
// 1. the notes of what it will change: each file's length before the
//    commit, the files it will make, the derived files (row-position maps,
//    indexes) to rebuild if it is undone, the files to delete once it is
//    done, the files it sets aside;
// 2. the tables add their records (appends only) and write their maps and
//    indexes;
// 3. the bytes it will overwrite (tags, records rewritten in place,
//    metadata) are noted with what they held;
// 4. the overwrites are made;
// 5. the journal is marked committed: from here on the commit stands;
// 6. files dropped are deleted and the journal with them.
// Files flushed keep their bytes through a power cut, but a file's name
// only once its folder is flushed too: the folder is, with the journal's
// first notes (before any change they guard), and again before the mark
// (files the commit made or renamed). The deletions of step 6 need not
// wait: a journal found again after a cut is marked, and finishing it
// again deletes nothing a later commit made, since every commit flushes
// the folder before it changes a file.
//
// The journal: "TJn2", its seal, then records, each its length (4 bytes,
// big-endian, kind and fields), its kind (one byte), its fields, a check
// (the FNV-1a hash of kind and fields, 4 bytes) and "JEnd"; a name is its
// length (4) and bytes, a number 4 bytes big-endian. The seal (where the
// journal ended at its last flush, and the check of tag and that length)
// is rewritten with each later write, so it covers only records that had
// reached the disk. A record past the seal cut short, or failing its
// check, was being written when the commit stopped: it and the records
// after it were never followed by what they describe, and are passed over
// (a power cut keeps the sectors of a write that was not flushed in any
// order, so a whole record may follow a broken one). A record under the
// seal that is not whole, or a whole record whose fields do not read, is
// damage, and the database is not opened (the journal stays). A journal
// tagged "TJnl" has no seal: its records begin at offset 4.
#pragma once

#include <stdint.h>

#include <vector>

#include "Universal/QZString.h"
#include "Universal/SimpleVector.h"

class TovikFileAccess;

class TovikCommitJournal {
public:
    static const char kFileName[];

    explicit TovikCommitJournal(TovikFileAccess& files);
    // Closes the journal's file; it stays where a commit left it.
    ~TovikCommitJournal();
    TovikCommitJournal(const TovikCommitJournal&) = delete;
    TovikCommitJournal& operator=(const TovikCommitJournal&) = delete;

    // Notes, kept until Write. Undoing: the file is cut back to its length;
    // a file made, or a derived file, is deleted; a new table's files are
    // deleted; a file set aside takes its name back; the table's indexes
    // are rebuilt (its commit marker is made); a noted write is undone with
    // the bytes it replaced. Completing: the files noted for deletion, and
    // those set aside, are deleted.
    void NoteLength(const string& file, long length);
    void NoteMade(const string& file);
    void NoteNewTable(const string& table);
    void NoteDerived(const string& file);
    void NoteIndexes(const string& table);
    void NoteDeleteAfter(const string& file);
    void NoteSetAside(const string& file, const string& aside);
    void NoteOverwrite(const string& file, int64_t offset, const unsigned char* before, long length);

    // True when something was noted since the journal was made.
    bool HasNotes() const { return mNoted; }
    // Makes the journal's file (the first time) and writes the notes to it,
    // flushed, with the folder; false when that failed. A write that failed
    // may have left any part of its notes in the file: every later one
    // fails too, so no change ever passes for noted when it is not.
    bool Write();
    // True once a write has put notes on the disk: the changes they cover
    // may reach the tables' files, and an undo from the journal puts them
    // back. Until then, nothing may.
    bool OnDisk() const { return mSynced > 0; }
    // True when every note so far is on the disk (nothing waits to be
    // written).
    bool Current() const { return OnDisk() && mPending.empty() && !mFailed; }
    // Marks the commit done, once the folder is flushed: the commit point.
    // False when that failed: the mark, which may have reached the file
    // though not the disk, is cut off again, since a commit reported failed
    // must not stand (MarkMayStand when that failed too).
    bool MarkCommitted();
    // True when a mark that failed could not be cut off: whether the commit
    // stands is known only once the journal is read again.
    bool MarkMayStand() const { return mMarkMayStand; }
    // Deletes what the commit left to delete, then the journal; a journal
    // kept because something could not be deleted is completed at the next
    // opening.
    void Finish();
    // A journal that never reached the disk guards no change: whatever of
    // it this commit put in the file goes, with the file. (One that cannot
    // go is found by the next recovery, like any journal.)
    void Discard();

    // Undoes or completes the commit a journal in `files` records, then
    // deletes the journal. True when no journal is left (or there was none).
    static bool Recover(TovikFileAccess& files);

private:
    void Put(unsigned char kind, const string& first, const string* second, const uint32_t* number,
             const unsigned char* bytes = nullptr, long byteCount = 0);

    TovikFileAccess& mFiles;
    class TovikStream* mStream;  // null until the first Write
    std::vector<unsigned char> mPending;
    bool mNoted;
    bool mFailed;    // a write failed
    bool mMarkMayStand;
    size_t mSynced;  // the journal's length at its last flush that succeeded
    SimpleVector<string> mToDelete;
};
