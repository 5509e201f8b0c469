// One open database of the engine: its container, its table list (the
// schema first), the tables dropped in the open transaction, the texts that
// the clock functions return and the ESCAPE option. Every change is pending
// in the tables until Commit or Rollback; a transaction is in progress
// whenever anything is pending. The clock is refreshed before every
// statement, so CURRENT_DATE and its kin give the statement's start time for
// every row.
//
// A database is open once at a time: its container holds an advisory lock
// on the folder or volume file, and a second opening (by another process, or
// another in this one) gets no schema and a status saying the database is
// already open. A database this program may not write is refused the same
// way, with a status that says so. A database folder moved or deleted while
// open is lost: its files are reached by name, so from the first commit or
// rollback that finds it gone on, the database takes no statement and says
// why.
#pragma once

#include <functional>

#include "Universal/QZString.h"
#include "Universal/SimpleVector.h"
#include "dbengine/storage/TovikStatus.h"
#include "dbengine/storage/TovikTable.h"

class TovikFileAccess;
class TovikSchema;
class TovikTrans;

// 72000 "Error: The database volume is damaged.": what a database whose
// volume file shows damage (a folder that cannot be listed) reports,
// rather than files or tables not found.
TovikStatus DamagedVolumeStatus();
// The same, saying what is missing where the container knows it: "Error:
// The database volume is damaged: its blocks or its root folder cannot be
// read." or "...: N of the files its folders list are missing."
TovikStatus DamagedVolumeStatus(const TovikFileAccess& access);

// Why no database can be opened in the container, the statuses its
// openers (dbshell, Connect) report: the place is held by another opening
// (25000 "The database is already open elsewhere."), a file there that
// bears a database file's name is no regular file (72000 "The database
// file PATH is not a regular file."), the volume is damaged
// (DamagedVolumeStatus), this program may not
// write it (72000 "Unable to write the database PATH: REASON."), a volume
// file could not be made there (72000 "cannot create the volume file PATH:
// REASON"), or it is neither a folder nor a volume file (22023 "PATH is
// neither a database folder nor a volume file"). Success when the
// container has its folder.
TovikStatus ContainerProblem(const TovikFileAccess& access);
// The place as those statuses name it: its path in the host's file system,
// or "The item" for one that has none (an item of a virtual volume).
string DatabasePlaceName(const string& hostPath);

class TovikDatabase {
public:
    // A database without files: only the clock and the escape text.
    TovikDatabase();
    // Takes the container and makes the schema at the head of the table
    // list; the other tables are loaded by the opener (LoadAllTables). A
    // new database's schema is committed at once; when that fails, the
    // database has no tables and OpenStatus says why.
    explicit TovikDatabase(TovikFileAccess* fileAccess);
    // Deletes the tables from the last to the first, then the container.
    virtual ~TovikDatabase();
    TovikDatabase(const TovikDatabase&) = delete;
    TovikDatabase& operator=(const TovikDatabase&) = delete;

    // The schema has at least one column and one row (pending rows count).
    bool IsValid() const;
    // Why the database cannot be used: its place held by another opening
    // or not to be written (ContainerProblem), its last commit not to be
    // undone, its volume damaged, or (Lost) its folder gone; success while
    // it can be used.
    const TovikStatus& OpenStatus() const { return mOpenStatus; }
    // True when the database cannot be used (OpenStatus), after checking
    // that its folder is still where it was opened.
    bool Lost();
    bool TransactionInProgress() const;
    // Commits every table (the schema first), then deletes the files of the
    // tables dropped: all of it or nothing, through the commit journal
    // (TovikCommitJournal.h), which the opening uses to undo a commit cut
    // short. No table's file changes before the journal that undoes the
    // change is on the disk. False, with the status set, when a write
    // failed (the journal's too): the database then holds what it held
    // before the commit, reloaded, and the pending changes are gone, as a
    // rollback leaves them; the transaction may be made again.
    bool Commit(TovikStatus* status = nullptr);
    // Discards every pending change and reloads the tables from the schema
    // (none, once the database is lost).
    void Rollback();

    // Refreshes the clock texts from the current local date and time.
    void UpdateClock();
    // The same from given fields: the date is the unpadded year, "-", the
    // month and "-" the day in two digits; the time hour, minute and second
    // in two digits joined by ":"; the timestamp the date, a blank and the
    // time.
    void SetClock(long year, long month, long day, long hour, long minute, long second);

    const string& CurrentDate() const { return mCurrentDate; }
    const string& CurrentTime() const { return mCurrentTime; }
    const string& CurrentTimestamp() const { return mCurrentTimestamp; }

    // "SCHEMADA" followed by the committed schema record file.
    string GetSchemaData(TovikStatus* status);
    // Replaces the schema by such a block and reloads every table. The new
    // schema file is written whole beside the old one and then renamed over
    // it, so the old schema stays until the new one is complete.
    void ReplaceSchemaData(const string& data, TovikStatus* status);

    // Loads every table the schema describes; a new, empty database first
    // gets two small tables with rows (Movies and Actors), so that an
    // application bound to a fresh data source has something to show.
    void FillSampleDatabase();

    TovikSchema* Schema() const;
    TovikFileAccess* FileAccess() const { return mFileAccess; }

    // The open tables, owned, in load or creation order; element 0 is the
    // schema when there is one.
    SimpleVector<TovikTable*> tables;
    // Tables dropped since the last commit or rollback, owned; their files
    // still exist.
    SimpleVector<TovikTrans*> dropped;
    // The ESCAPE option; its first character, when there is one, escapes
    // string literals and cursor updates.
    string escape;
    // That character, 0 for none.
    unsigned char EscapeCharacter() const { return escape.IsEmpty() ? 0 : (unsigned char)escape.CString()[0]; }

private:
    void DeleteTables();
    // The commit's steps through the journal; `journaled` says whether there
    // was anything to journal (else nothing was done), `undoable` after a
    // failure whether the journal can undo the commit now (not when its
    // mark may stand).
    bool WriteCommit(TovikStatus* status, bool* journaled, bool* undoable);
    // Sets the gate of every table's files for its step of the commit
    // (TovikTrans::SetCommitGate), or removes it; true when every table's
    // files can wait.
    bool SetCommitGates(const std::function<bool()>& gate);
    // After a failed commit: the files back as committed (when `undoable`),
    // the tables loaded again from them.
    void RestoreCommitted(TovikStatus* status, bool undoable);
    // Commits table by table, without a journal: a commit with nothing to
    // write, or a database without files.
    bool CommitTables(TovikStatus* status);

    string mCurrentDate;
    string mCurrentTime;
    string mCurrentTimestamp;
    TovikFileAccess* mFileAccess;  // owned
    TovikStatus mOpenStatus;
};
