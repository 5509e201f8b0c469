#include "dbengine/storage/TovikDatabase.h"

#include <string.h>
#include <time.h>

#include <functional>
#include <memory>
#include <vector>

#include "Universal/ValueStrings.h"
#include "dbengine/storage/TovikCommitJournal.h"
#include "dbengine/storage/TovikFileAccess.h"
#include "dbengine/storage/TovikSchema.h"
#include "dbengine/storage/TovikStorage.h"
#include "dbengine/storage/TovikStream.h"
#include "dbengine/storage/TovikTableFiles.h"

namespace {

const char kSchemaDataPrefix[] = "SCHEMADA";
const long kSchemaDataPrefixLength = 8;
const long kShortestSchemaData = 128;

string SchemaFile(const char* suffix)
{
    return string(kSchemaTableName) + string(suffix);
}

void Report(TovikStatus* status, const char* state, const char* message)
{
    if (status)
        *status = TovikStatus(state, message ? string(message) : string());
}

// Makes an empty record file for every table the schema records in the file
// `schemaFile` describe that has none yet (a schema taken from another
// database): a table the schema describes always has its files, and one
// without is damage. False when one could not be made.
bool MakeDescribedTables(TovikFileAccess& files, const string& schemaFile)
{
    TovikStream* stream = files.OpenFile(schemaFile, false, true);
    if (!stream)
        return false;
    std::unique_ptr<TovikStorage> records(new TovikStorage(stream, nullptr, false));
    SimpleVector<string> names;
    for (bool more = records->GoToFirstRecord(); more; more = records->NextRecord()) {
        TovikRow values;
        records->ReadRecordValues(values);
        for (unsigned long i = 0; i < values.count; ++i) {
            const TovikValueWithID* value = values.items[i];
            if (value->ColumnID() != TovikSchema::kTableNameColumn || value->IsNull())
                continue;
            const string name = value->GetString();
            bool known = name.Compare(string(kSchemaTableName)) == 0;
            for (unsigned long n = 0; n < names.count && !known; ++n)
                known = names.items[n].Compare(name) == 0;
            if (!known)
                names.push_back(name);
        }
        DeleteRowValues(values);
    }
    bool made = true;
    for (unsigned long n = 0; n < names.count; ++n) {
        const string file = TableFileName(names.items[n], kRecordSuffix);
        // A name no file can bear is the loading's to report.
        if (files.CanHoldName(file) && !files.ContainsFile(file) && !files.CreateFile(file))
            made = false;
    }
    return made;
}

}  // namespace

TovikStatus DamagedVolumeStatus()
{
    return TovikStatus(kTEInternalSQLError, string("Error: The database volume is damaged."));
}

TovikStatus DamagedVolumeStatus(const TovikFileAccess& access)
{
    string what;
    if (access.VolumeUnreadable()) {
        what = string("its blocks or its root folder cannot be read");
    } else if (const unsigned long missing = access.MissingVolumeFiles()) {
        what = missing == 1 ? string("1 of the files its folders list is missing")
                            : ultoa(missing) + string(" of the files its folders list are missing");
    }
    if (what.IsEmpty())
        return DamagedVolumeStatus();
    return TovikStatus(kTEInternalSQLError, string("Error: The database volume is damaged: ") + what + string("."));
}

string DatabasePlaceName(const string& hostPath)
{
    return hostPath.IsEmpty() ? string("The item") : hostPath;
}

TovikStatus ContainerProblem(const TovikFileAccess& access)
{
    // The container holds the lock; a second opening got none and has no
    // files.
    if (access.HeldElsewhere())
        return TovikStatus(kTEInvalidTransactionState, string("The database is already open elsewhere."));
    // Nothing in such a place is opened: a FIFO would be waited on.
    if (!access.NotAFilePath().IsEmpty())
        return TovikStatus(kTEInternalSQLError,
                           string("The database file ") + access.NotAFilePath() + string(" is not a regular file."));
    // Refused rather than opened for reading: it could take no commit, nor
    // undo one cut short.
    if (access.UnwritableError() != 0)
        return TovikStatus(kTEInternalSQLError, string("Unable to write the database ") + access.UnwritablePath() +
                                                    string(": ") + string(strerror(access.UnwritableError())) +
                                                    string("."));
    // A volume cut short, or damaged otherwise, is neither opened nor made
    // anew.
    if (access.VolumeDamaged())
        return DamagedVolumeStatus(access);
    if (access.GetFolder())
        return TovikStatus();
    const string place = DatabasePlaceName(access.HostPath());
    if (access.CreateError() != 0)
        return TovikStatus(kTEInternalSQLError, string("cannot create the volume file ") + place + string(": ") +
                                                    string(strerror(access.CreateError())));
    return TovikStatus(kTEInvalidParameter, place + string(" is neither a database folder nor a volume file"));
}

TovikDatabase::TovikDatabase() : mFileAccess(nullptr) {}

TovikDatabase::TovikDatabase(TovikFileAccess* fileAccess) : mFileAccess(fileAccess)
{
    // Another opening holds the place, or this program may not write it, or
    // the volume is damaged, or a file there is no regular file: no file
    // there is read or written. (A container without a folder for other
    // reasons is its opener's to report: this database then has a schema
    // without files, and no tables.)
    if (mFileAccess && (mFileAccess->HeldElsewhere() || mFileAccess->UnwritableError() != 0 ||
                        mFileAccess->VolumeDamaged() || !mFileAccess->NotAFilePath().IsEmpty())) {
        mOpenStatus = ContainerProblem(*mFileAccess);
        return;
    }
    // A commit cut short is undone, one that reached its end completed,
    // before any table reads its files.
    if (mFileAccess && !TovikCommitJournal::Recover(*mFileAccess)) {
        mOpenStatus =
            TovikStatus(kTEInternalSQLError, string("Unable to undo or finish the last commit of the database."));
        return;
    }
    TovikSchema* schema = new TovikSchema(mFileAccess);
    tables.push_back(schema);
    // A volume whose folder could not be listed would pass for one without
    // the database's files: it is damage, not an empty database.
    if (mFileAccess && mFileAccess->VolumeDamaged()) {
        mOpenStatus = DamagedVolumeStatus(*mFileAccess);
        DeleteTables();
        return;
    }
    // So is a schema whose record file is gone, or holds no row, beside
    // the database's other files: it is not made anew over them.
    if (mFileAccess && mFileAccess->GetFolder() && (!schema->HasStorage() || schema->QtyRows() == 0)) {
        mOpenStatus = schema->HasStorage()
                          ? TovikStatus(kTEInternalSQLError, string("Error: Damaged files of table ") +
                                                                 string(kSchemaTableName) + string("."))
                          : schema->FilesProblem();
        DeleteTables();
        return;
    }
    // Making a database commits what making it wrote (the schema's rows
    // that describe the schema), so a transaction in progress is always
    // the user's changes. A database that cannot keep them is not made.
    if (TransactionInProgress() && !Commit(&mOpenStatus))
        DeleteTables();
}

TovikDatabase::~TovikDatabase()
{
    DeleteTables();
    for (unsigned long i = 0; i < dropped.count; ++i)
        delete dropped.items[i];
    delete mFileAccess;
}

void TovikDatabase::DeleteTables()
{
    for (unsigned long i = tables.count; i-- > 0;)
        delete tables.items[i];
    tables.resize(0);
}

TovikSchema* TovikDatabase::Schema() const
{
    return tables.count > 0 ? dynamic_cast<TovikSchema*>(tables.items[0]) : nullptr;
}

bool TovikDatabase::IsValid() const
{
    const TovikSchema* schema = Schema();
    return schema && schema->QtyColumns() > 1 && schema->QtyRows() > 0;
}

bool TovikDatabase::TransactionInProgress() const
{
    if (dropped.count > 0)
        return true;
    for (unsigned long i = 0; i < tables.count; ++i) {
        const TovikTrans* table = dynamic_cast<const TovikTrans*>(tables.items[i]);
        if (table && table->HasChangesToCommit())
            return true;
    }
    return false;
}

bool TovikDatabase::Lost()
{
    if (mOpenStatus.State() == kTEStateSuccess && mFileAccess && mFileAccess->FolderMoved())
        mOpenStatus = TovikStatus(kTEInternalSQLError, string("The database folder ") + mFileAccess->HostPath() +
                                                           string(" was moved or deleted while the database was "
                                                                  "open; open it where it is now."));
    return mOpenStatus.State() != kTEStateSuccess;
}

bool TovikDatabase::Commit(TovikStatus* status)
{
    // A folder made anew where the database's was would get its journal.
    // As after every commit that fails, the transaction is gone: nothing is
    // left pending (to be called discarded later).
    if (Lost()) {
        Rollback();
        if (status)
            *status = mOpenStatus;
        return false;
    }
    if (mFileAccess && mFileAccess->GetFolder()) {
        bool journaled = false, undoable = true;
        const bool ok = WriteCommit(status, &journaled, &undoable);
        if (journaled) {
            if (!ok)
                RestoreCommitted(status, undoable);
            return ok;
        }
    }
    return CommitTables(status);
}

bool TovikDatabase::SetCommitGates(const std::function<bool()>& gate)
{
    bool all = true;
    for (unsigned long i = 0; i < tables.count; ++i)
        if (TovikTrans* table = dynamic_cast<TovikTrans*>(tables.items[i]))
            all = table->SetCommitGate(gate) && all;
    return all;
}

bool TovikDatabase::WriteCommit(TovikStatus* status, bool* journaled, bool* undoable)
{
    TovikCommitJournal journal(*mFileAccess);
    for (unsigned long i = 0; i < tables.count; ++i)
        if (TovikTrans* table = dynamic_cast<TovikTrans*>(tables.items[i]))
            table->NoteCommit(journal);
    for (unsigned long d = 0; d < dropped.count; ++d)
        dropped.items[d]->NoteSetAside(journal);
    *journaled = journal.HasNotes();
    if (!*journaled)
        return true;
    // Nothing reaches a table's files before the journal that undoes it is
    // on the disk. Where every table's files can wait for it, the notes go
    // when the first change would reach a file (the gate), or with the
    // notes of the overwrites, in one write. Setting tables aside, or
    // finishing a journal left behind, comes first.
    const std::function<bool()> gate = [&journal]() { return journal.Current() || journal.Write(); };
    bool deferred = dropped.count == 0 && !mFileAccess->ContainsFile(string(TovikCommitJournal::kFileName));
    if (deferred && !SetCommitGates(gate)) {
        SetCommitGates(nullptr);
        deferred = false;
    }
    bool ok = deferred || journal.Write();
    for (unsigned long d = 0; ok && d < dropped.count; ++d)
        ok = dropped.items[d]->SetAside();
    // The schema first, as always.
    for (unsigned long i = 0; ok && i < tables.count; ++i)
        if (TovikTrans* table = dynamic_cast<TovikTrans*>(tables.items[i]))
            ok = table->Commit(status, &journal);
    for (unsigned long i = 0; ok && i < tables.count; ++i)
        if (TovikTrans* table = dynamic_cast<TovikTrans*>(tables.items[i]))
            table->NoteOverwrites(journal);
    ok = ok && journal.Write();
    // A journal that never reached the disk undoes nothing: what the tables
    // hold for their files then never reaches them (it goes with the
    // tables). One that did undoes whatever of it does.
    const std::function<bool()> refuse = []() { return false; };
    SetCommitGates(journal.OnDisk() ? nullptr : refuse);
    for (unsigned long i = 0; ok && i < tables.count; ++i)
        if (TovikTrans* table = dynamic_cast<TovikTrans*>(tables.items[i]))
            ok = table->FinishCommit(status);
    // The commit point: from here on the commit stands.
    ok = ok && journal.MarkCommitted();
    if (!ok) {
        journal.Discard();
        *undoable = !journal.MarkMayStand();
        if (status && status->State() == kTEStateSuccess)
            *status = TovikStatus(kTEInternalSQLError, string("Unable to write the commit of the database."));
        return false;
    }
    journal.Finish();
    for (unsigned long d = 0; d < dropped.count; ++d)
        delete dropped.items[d];
    dropped.resize(0);
    return true;
}

void TovikDatabase::RestoreCommitted(TovikStatus* status, bool undoable)
{
    // The tables' files close first: nothing they still hold may reach the
    // files after the journal has undone the commit.
    DeleteTables();
    for (unsigned long d = 0; d < dropped.count; ++d)
        delete dropped.items[d];
    dropped.resize(0);
    // A folder that went elsewhere keeps its journal there, for its next
    // opening: nothing is read again from where it was.
    if (Lost()) {
        if (status)
            *status = mOpenStatus;
        return;
    }
    const bool undone = undoable && TovikCommitJournal::Recover(*mFileAccess);
    TovikSchema* schema = new TovikSchema(mFileAccess);
    tables.push_back(schema);
    schema->LoadAllTables(tables);
    if (undone)
        return;
    for (unsigned long i = 0; i < tables.count; ++i)
        if (TovikTrans* table = dynamic_cast<TovikTrans*>(tables.items[i]))
            table->MarkUnwritten();
    if (status)
        *status = TovikStatus(kTEInternalSQLError,
                              string("Unable to write the commit of the database, nor to undo it; reopen it."));
}

bool TovikDatabase::CommitTables(TovikStatus* status)
{
    bool ok = true;
    // The schema first: once it no longer lists a dropped table, that
    // table's files are leftovers, deleted before any other table commits,
    // so that a new table of the same name starts on files of its own.
    for (unsigned long i = 0; i <= tables.count; ++i) {
        if (i == 1 || (i == tables.count && dropped.count > 0)) {
            for (unsigned long d = 0; d < dropped.count; ++d) {
                dropped.items[d]->DeleteStorage();
                delete dropped.items[d];
            }
            dropped.resize(0);
        }
        TovikTrans* table = i < tables.count ? dynamic_cast<TovikTrans*>(tables.items[i]) : nullptr;
        if (table && !table->Commit(ok ? status : nullptr))
            ok = false;
    }
    return ok;
}

void TovikDatabase::Rollback()
{
    for (unsigned long d = 0; d < dropped.count; ++d)
        tables.push_back(dropped.items[d]);
    dropped.resize(0);
    if (Lost()) {
        DeleteTables();
        return;
    }
    for (unsigned long i = 0; i < tables.count; ++i)
        if (TovikTrans* table = dynamic_cast<TovikTrans*>(tables.items[i]))
            table->Rollback();
    for (unsigned long i = tables.count; i-- > 1;)
        delete tables.items[i];
    if (tables.count > 1)
        tables.resize(1);
    if (TovikSchema* schema = Schema())
        schema->LoadAllTables(tables);
}

void TovikDatabase::UpdateClock()
{
    time_t now = time(nullptr);
    struct tm local;
    if (!localtime_r(&now, &local))
        return;
    SetClock(local.tm_year + 1900L, local.tm_mon + 1L, local.tm_mday, local.tm_hour,
             local.tm_min, local.tm_sec);
}

namespace {

string TwoDigits(long n)
{
    return n < 10 && n >= 0 ? string("0") + ultoa(n) : ultoa(n);
}

}  // namespace

void TovikDatabase::SetClock(long year, long month, long day, long hour, long minute,
                             long second)
{
    mCurrentDate = ultoa(year) + string("-") + TwoDigits(month) + string("-") + TwoDigits(day);
    mCurrentTime =
        TwoDigits(hour) + string(":") + TwoDigits(minute) + string(":") + TwoDigits(second);
    mCurrentTimestamp = mCurrentDate + string(" ") + mCurrentTime;
}

string TovikDatabase::GetSchemaData(TovikStatus* status)
{
    if (!Schema()) {
        Report(status, kTETableNotFound, "Schema table not found.");
        return string();
    }
    if (TransactionInProgress()) {
        Report(status, kTETransactionInProgress, "Can't get schema data while transaction is in progress.");
        return string();
    }
    if (!mFileAccess) {
        Report(status, kTETableNotFound, "Data files not available.");
        return string();
    }
    std::unique_ptr<TovikStream> file(mFileAccess->OpenFile(SchemaFile(".dat"), false, true));
    if (!file) {
        Report(status, kTETableNotFound, "Schema file not found.");
        return string();
    }
    const long length = file->GetLength() > 0 ? file->GetLength() : 0;
    std::vector<char> bytes((size_t)(kSchemaDataPrefixLength + length));
    memcpy(bytes.data(), kSchemaDataPrefix, kSchemaDataPrefixLength);
    long read = 0;
    if (length > 0 && (!file->SeekFromStart(0) || !file->ReadData(bytes.data() + kSchemaDataPrefixLength, length, &read) ||
                       read != length)) {
        Report(status, kTETableNotFound, "Schema file not found.");
        return string();
    }
    file->Close();
    const string data = StringFromBytes(bytes.data(), (long)bytes.size(), kEncodingUnknown);
    Report(status, kTEStateSuccess, nullptr);
    return data;
}

void TovikDatabase::ReplaceSchemaData(const string& data, TovikStatus* status)
{
    if (Lost()) {
        if (status)
            *status = mOpenStatus;
        return;
    }
    if (TransactionInProgress()) {
        Report(status, kTETransactionInProgress, "Can't replace schema while transaction is in progress.");
        return;
    }
    if (data.Length() < kShortestSchemaData ||
        left(data, kSchemaDataPrefixLength).Compare(string(kSchemaDataPrefix)) != 0) {
        Report(status, kTEInvalidParameter, "Invalid schema data.");
        return;
    }
    Report(status, kTEStateSuccess, nullptr);
    DeleteTables();
    if (mFileAccess) {
        // Written whole beside the old file: a failure or a crash before the
        // rename leaves the old schema (the new file is discarded when the
        // schema next opens).
        const string fresh = SchemaFile(".dat.new");
        mFileAccess->DeleteFile(fresh);
        std::unique_ptr<TovikStream> file(mFileAccess->OpenFile(fresh, true, false));
        const long length = data.Length() - kSchemaDataPrefixLength;
        bool written = file && file->WriteData(data.CString() + kSchemaDataPrefixLength, length) &&
                       file->SetLength(length) && file->FlushToDisk();
        if (file && !file->Close())
            written = false;
        file.reset();
        // The tables it describes have their files, on the disk, before it
        // is in place.
        written = written && MakeDescribedTables(*mFileAccess, fresh) && mFileAccess->SyncFolder();
        // The old map describes the old records: it goes before the new
        // records take their place, and is rebuilt from them.
        if (written && mFileAccess->ContainsFile(SchemaFile(".map")) && !mFileAccess->DeleteFile(SchemaFile(".map")))
            written = false;
        // The new name reaches the disk before the replacement is reported.
        if (!written || !mFileAccess->RenameFile(fresh, SchemaFile(".dat")) || !mFileAccess->SyncFolder()) {
            mFileAccess->DeleteFile(fresh);
            Report(status, kTETableNotFound, "Unable to write schema file.");
        }
    }
    TovikSchema* schema = new TovikSchema(mFileAccess);
    tables.push_back(schema);
    schema->LoadAllTables(tables);
}
