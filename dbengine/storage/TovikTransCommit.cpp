// A stored table's part in a commit (TovikTrans.h), in the order of the
// steps of a commit of the whole database (TovikDatabase::Commit):
// - HasWorkToCommit: whether the table takes part at all.
// - NoteCommit: the journal notes what the commit will change, before
//   anything does; a table dropped in the transaction notes its files
//   instead (NoteSetAside).
// - SetCommitGate: where the table's files can wait, the journal's notes
//   are written when the first change would reach them.
// - SetAside: a dropped table's files are renamed aside.
// - Commit: the metadata, the rows and the deletions are written; what
//   they overwrite in the record file is held back.
// - NoteOverwrites: the journal notes the bytes the held-back writes will
//   replace.
// - FinishCommit: the held-back writes are made and the changed indexes
//   written.
// A table committed on its own, without a journal, does all of it in
// Commit, under its commit marker.
#include "dbengine/storage/TovikTrans.h"

#include <functional>

#include "dbengine/storage/TovikCommitJournal.h"
#include "dbengine/storage/TovikFileAccess.h"
#include "dbengine/storage/TovikIndex.h"
#include "dbengine/storage/TovikStatus.h"
#include "dbengine/storage/TovikStorage.h"
#include "dbengine/storage/TovikStream.h"
#include "dbengine/storage/TovikTableFiles.h"

bool TovikTrans::HasChangesToCommit() const
{
    return mChangedRows.count > 0 || mDeletedRows.count > 0;
}

bool TovikTrans::HasWorkToCommit() const
{
    if (HasChangesToCommit() || mNewTable || mDroppedIndexes.count > 0)
        return true;
    for (unsigned long n = 0; n < mIndexes.count; ++n)
        if (mIndexes.items[n]->IsChanged())
            return true;
    return !mStoredMetadataKnown || mStoredLastRowID != mLastRowIDUsed || mStoredLastColumnID != mLastColumnIDUsed;
}

void TovikTrans::NoteCommit(TovikCommitJournal& journal)
{
    mCommitLength = -1;
    if (FilesProblem().State() != kTEStateSuccess || !HasWorkToCommit())
        return;
    // Before any note: an index that must be loaded to take its changes
    // may be found damaged and built again.
    PrepareIndexChanges();
    if (mNewTable) {
        journal.NoteNewTable(mName);
    } else if (mStorage) {
        mCommitLength = mStorage->FileLength();
        journal.NoteLength(TableFileName(mName, kRecordSuffix), mCommitLength);
        if (HasChangesToCommit())
            journal.NoteDerived(TableFileName(mName, kMapSuffix));
        for (unsigned long n = 0; n < mIndexes.count; ++n) {
            const string file = IndexFileName(mIndexes.items[n]);
            if (mIndexes.items[n]->IsChanged() && !mFileAccess->ContainsFile(file))
                journal.NoteMade(file);
        }
        for (unsigned long n = 0; n < mDroppedIndexes.count; ++n) {
            const TovikIndex* dropped = mDroppedIndexes.items[n];
            for (const string& file : {IndexFileName(dropped), ::KeyCacheFileName(mName, dropped->GetName())})
                if (mFileAccess->ContainsFile(file))
                    journal.NoteDeleteAfter(file);
        }
    }
    if (mIndexes.count > 0 || mDroppedIndexes.count > 0)
        journal.NoteIndexes(mName);
}

void TovikTrans::NoteSetAside(TovikCommitJournal& journal)
{
    mAsideFiles.resize(0);
    SimpleVector<string> names;
    mFileAccess->FindFiles(mName + string("."), names);
    // Files written anew are left: whoever takes the name next deletes
    // them, and the table needs them back only when they are complete.
    for (unsigned long i = 0; i < names.count; ++i) {
        if (!IsOwnFile(names.items[i], nullptr) || EndsWith(names.items[i], kNewSuffix))
            continue;
        journal.NoteSetAside(names.items[i], names.items[i] + string(kAsideSuffix));
        mAsideFiles.push_back(names.items[i]);
    }
}

bool TovikTrans::SetCommitGate(const std::function<bool()>& gate)
{
    // A new table's first commit deletes and makes files, and indexes due
    // for repair are written whole, before any row.
    if (gate && (mNewTable || mIndexesStale))
        return false;
    return !mStorage || mStorage->SetGate(gate);
}

bool TovikTrans::SetAside()
{
    CloseStorage();
    bool ok = true;
    for (unsigned long i = 0; i < mAsideFiles.count; ++i)
        ok = mFileAccess->RenameFile(mAsideFiles.items[i], mAsideFiles.items[i] + string(kAsideSuffix)) && ok;
    return ok;
}

bool TovikTrans::Failed(TovikStatus* status, const char* what)
{
    if (status)
        *status = TovikStatus(kTEInternalSQLError, string("Unable to write ") + string(what) + string(" of table ") +
                                                       mName + string("."));
    return false;
}

bool TovikTrans::DeleteLeftoverFiles()
{
    SimpleVector<string> names;
    mFileAccess->FindFiles(mName + string("."), names);
    bool ok = true;
    for (unsigned long i = 0; i < names.count; ++i)
        if (IsOwnFile(names.items[i], nullptr) && !mFileAccess->DeleteFile(names.items[i]))
            ok = false;
    return ok;
}

bool TovikTrans::Commit(TovikStatus* status, TovikCommitJournal* journal)
{
    RepairIndexes();
    // Files that cannot be used are not written; changes meant for them are
    // reported lost.
    if (!CheckFiles()) {
        const bool changes = HasChangesToCommit();
        Rollback();
        if (changes && status)
            *status = FilesProblem();
        return !changes;
    }
    // Indexes are made ready to take their changes before any row is
    // written: one built again is built from the committed rows.
    PrepareIndexChanges();
    // Nothing to write: the files are left alone.
    if (!HasWorkToCommit()) {
        ForgetCache();
        return true;
    }
    bool ok = true;
    if (mNewTable) {
        // Files a former table of this name left behind are not this table's.
        if (!DeleteLeftoverFiles())
            ok = Failed(status, "the files");
        mNewTable = false;
        OpenStorage(true);
        if (!mStorage)
            ok = Failed(status, "the record file");
    }
    // In a commit of the whole database, what lies in the file now is held
    // until the journal keeps a copy of what will replace it; the journal
    // also rebuilds the indexes of a commit it undoes, so no marker is
    // needed.
    if (journal && mStorage && mCommitLength >= 0)
        mStorage->HoldOverwrites(mCommitLength);
    const long movedBefore = mStorage ? mStorage->MovedRecords() : 0;
    const string marker = mName + string(kCommitMarkerSuffix);
    bool marked = false;
    if (!journal && mStorage && mIndexes.count > 0 && HasChangesToCommit()) {
        // Flushed before the first row is written: a crash from here on
        // leaves it, and the indexes are rebuilt.
        TovikStream* stream = mFileAccess->OpenFile(marker, true, false);
        marked = stream && stream->FlushToDisk();
        if (stream && !stream->Close())
            marked = false;
        delete stream;
        if (!marked)
            ok = Failed(status, "the commit marker");
    }
    // The row IDs are known now; written before the rows, so that a crash
    // among the rows never hands out their IDs again.
    if (ok && !SaveMetadata())
        ok = Failed(status, "the metadata");
    ForgetCache();
    for (unsigned long i = 0; i < mChangedRows.count; ++i) {
        TTChangedRow* row = mChangedRows.GetItem(mChangedRows.items[i]);
        if (!row || !mStorage || !ok)
            continue;
        if (row->update) {
            if (mStorage->GoToRowID(row->rowID, true) && !mStorage->UpdateRecord(row->values))
                ok = Failed(status, "a row");
        } else if (!mStorage->AddNewRecord(row->rowID, row->values)) {
            ok = Failed(status, "a row");
        }
    }
    for (unsigned long i = 0; i < mChangedRows.count; ++i)
        delete mChangedRows.GetItem(mChangedRows.items[i]);
    mChangedRows.Presize(kPreparedRows);
    for (unsigned long i = 0; ok && mStorage && i < mDeletedRows.count; ++i)
        if (mStorage->GoToRowID(mDeletedRows.items[i], true) && !mStorage->DeleteRecord())
            ok = Failed(status, "a deletion");
    mDeletedRows.Presize(kPreparedRows);
    // The journal deletes them once the commit is done.
    for (unsigned long i = 0; i < mDroppedIndexes.count; ++i) {
        const string file = IndexFileName(mDroppedIndexes.items[i]);
        if (!journal && ok && mFileAccess->ContainsFile(file) && !mFileAccess->DeleteFile(file))
            ok = Failed(status, "an index");
        // A cache left behind would serve no other file.
        const string cache = ::KeyCacheFileName(mName, mDroppedIndexes.items[i]->GetName());
        if (!journal && ok && mFileAccess->ContainsFile(cache))
            mFileAccess->DeleteFile(cache);
        delete mDroppedIndexes.items[i];
    }
    mDroppedIndexes.resize(0);
    // In a commit of the whole database, FinishCommit flushes, once the held
    // writes are made.
    if (ok && mStorage && !(journal && mCommitLength >= 0) && !mStorage->FlushToDisk())
        ok = Failed(status, "the rows");
    // Changes are written into an index file in place only where a crash
    // midway has the indexes rebuilt: under the journal or the marker. In a
    // commit of the whole database they wait for FinishCommit, after the
    // journal's last notes: only the writes to the record file, which
    // wait for the journal's notes (SetCommitGate), and the map's "Drty"
    // tag come first.
    mIndexesHeld = ok && journal != nullptr;
    if (ok && !journal && !CommitIndices(marked))
        ok = Failed(status, "an index");
    // Left in place after a failure, so that the next opening rebuilds the
    // indexes from whatever rows reached the file.
    if (ok && marked && !mFileAccess->DeleteFile(marker))
        ok = Failed(status, "the commit marker");
    ForgetCache();
    // What the files hold is no longer known, nor do the indexes in memory
    // match them: the table is used no more until it is loaded again.
    if (!ok)
        mWriteFailed = true;
    // The rows keep their order unless a record moved to the end of the
    // file, where the committed rows are listed from now on.
    if (!ok || !mStorage || mStorage->MovedRecords() != movedBefore)
        ForgetKeyLookups();
    return ok;
}

void TovikTrans::NoteOverwrites(TovikCommitJournal& journal) const
{
    if (!mStorage)
        return;
    const string file = TableFileName(mName, kRecordSuffix);
    for (const TovikStorage::HeldWrite& held : mStorage->HeldWrites())
        journal.NoteOverwrite(file, held.offset, mStorage->HeldBytesBefore(held), held.length);
}

bool TovikTrans::FinishCommit(TovikStatus* status)
{
    if (mStorage && mCommitLength >= 0) {
        mCommitLength = -1;
        const bool written = mStorage->WriteHeldWrites() && mStorage->FlushToDisk();
        ForgetCache();
        if (!written) {
            mWriteFailed = true;
            return Failed(status, "the rows");
        }
    }
    if (!mIndexesHeld)
        return true;
    mIndexesHeld = false;
    if (CommitIndices(true))
        return true;
    mWriteFailed = true;
    ForgetKeyLookups();
    return Failed(status, "an index");
}
