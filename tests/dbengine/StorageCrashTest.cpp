// Crashes simulated at every write a table's files receive: a workload of
// appends, updates in place, moving updates and deletions, with flushes as
// commit points, runs over files that journal their store writes. The files
// are then rebuilt as they stood after each write (and with appends cut
// short), reopened and checked: every row reads as it stood at the last
// flush or as a later operation left it, no row is listed twice, the map
// finds what the scan finds, and rows appended after the crash stay
// reachable.
#include <gtest/gtest.h>

#include <algorithm>

#include "dbengine/StorageTesting.h"
#include "support/TimeBudget.h"

namespace {

const char kAbsent[] = "<absent>";

// The table as the workload has left it: each row's values, described.
struct Snapshot {
    size_t events;  // journal length when it was taken
    std::map<unsigned long, std::string> rows;
};

class Workload {
public:
    explicit Workload(MemoryDisk& disk) : mDisk(disk) {}

    void Run()
    {
        {
            auto storage = OpenTable(mDisk);
            mStorage = storage.get();
            Take();
            for (unsigned long id = 1; id <= 12; ++id)
                Append(id);
            Commit();
            unsigned seed = 7;
            for (int step = 0; step < 150; ++step) {
                seed = seed * 1103515245u + 12345u;
                unsigned long id = 1 + (seed >> 8) % mNextID;
                switch ((seed >> 4) % 6) {
                case 0:
                    Append(mNextID);
                    break;
                case 1:
                    Update(id, {{1, Int((long)(seed & 0xFFFF))}});
                    break;
                case 2:
                    Update(id, {{2, Text(std::string((seed >> 3) % 40 + 1, 'x').c_str())}});
                    break;
                case 3:
                    Update(id, {{2, Text("s")}, {3, Dbl(step / 4.0)}});
                    break;
                case 4:
                    Delete(id);
                    break;
                default:
                    Commit();
                }
            }
            mStorage = nullptr;
        }
        Take();  // closing flushes: a commit
        mCommits.push_back(mSnapshots.size() - 1);
    }

    const std::vector<Snapshot>& Snapshots() const { return mSnapshots; }
    // The snapshot of the last commit at or before the journal length.
    size_t LastCommit(size_t events) const
    {
        size_t last = 0;
        for (size_t commit : mCommits)
            if (mSnapshots[commit].events <= events)
                last = commit;
        return last;
    }
    // The first snapshot that the write at journal index events - 1 belongs to.
    size_t InFlight(size_t events) const
    {
        for (size_t i = 0; i < mSnapshots.size(); ++i)
            if (mSnapshots[i].events >= events)
                return i;
        return mSnapshots.size() - 1;
    }
    unsigned long NextID() const { return mNextID; }

private:
    void Take() { mSnapshots.push_back({mDisk.journal.size(), mRows}); }

    void Append(unsigned long id)
    {
        OwnedRow row{{1, Int((long)id)}, {2, Text("row")}, {3, Dbl(id / 2.0)}};
        ASSERT_TRUE(mStorage->AddNewRecord(id, row.values));
        mCells[id] = {
            {1, Describe(Int((long)id))}, {2, Describe(Text("row"))}, {3, Describe(Dbl(id / 2.0))}};
        Refresh(id);
        if (id >= mNextID)
            mNextID = id + 1;
    }

    void Update(unsigned long id, std::initializer_list<std::pair<unsigned long, TovikValue>> cells)
    {
        if (!mRows.count(id))
            return;
        ASSERT_TRUE(mStorage->GoToRowID(id, false));
        OwnedRow row(cells);
        ASSERT_TRUE(mStorage->UpdateRecord(row.values));
        for (const auto& cell : cells) {
            auto& stored = mCells[id];
            auto at = std::find_if(stored.begin(), stored.end(),
                                   [&](const std::pair<unsigned long, std::string>& c) {
                                       return c.first == cell.first;
                                   });
            if (at != stored.end())
                at->second = Describe(cell.second);
            else
                stored.push_back({cell.first, Describe(cell.second)});
        }
        Refresh(id);
    }

    void Delete(unsigned long id)
    {
        if (!mRows.count(id))
            return;
        ASSERT_TRUE(mStorage->GoToRowID(id, false));
        ASSERT_TRUE(mStorage->DeleteRecord());
        mRows.erase(id);
        mCells.erase(id);
        Take();
    }

    void Commit()
    {
        ASSERT_TRUE(mStorage->FlushToDisk());
        Take();
        mCommits.push_back(mSnapshots.size() - 1);
    }

    void Refresh(unsigned long id)
    {
        std::string text;
        for (const auto& cell : mCells[id])
            text += (text.empty() ? "" : "|") + std::to_string(cell.first) + ":" + cell.second;
        mRows[id] = text;
        Take();
    }

    MemoryDisk& mDisk;
    TovikStorage* mStorage = nullptr;
    std::map<unsigned long, std::vector<std::pair<unsigned long, std::string>>> mCells;
    std::map<unsigned long, std::string> mRows;
    std::vector<Snapshot> mSnapshots;
    std::vector<size_t> mCommits;
    unsigned long mNextID = 1;
};

std::map<unsigned long, std::string> ScanMap(TovikStorage& storage, bool* duplicates)
{
    std::map<unsigned long, std::string> rows;
    *duplicates = false;
    if (!storage.GoToFirstRecord())
        return rows;
    do {
        if (rows.count(storage.GetRowID()))
            *duplicates = true;
        rows[storage.GetRowID()] = CurrentRow(storage);
    } while (storage.NextRecord());
    return rows;
}

// `complete` writes reached the store whole, the last of `touched` writes
// perhaps in part.
void CheckCrashImage(const Workload& workload,
                     const std::map<std::string, FileBytes>& files,
                     size_t complete,
                     size_t touched)
{
    const std::vector<Snapshot>& snapshots = workload.Snapshots();
    size_t from = workload.LastCommit(complete);
    size_t to = std::max(from, workload.InFlight(touched));
    MemoryDisk disk;
    disk.files = files;
    const unsigned long later = 1000;
    std::map<unsigned long, std::string> found;
    testing::internal::CaptureStderr();  // a record cut short is reported
    {
        auto storage = OpenTable(disk);
        bool duplicates = false;
        found = ScanMap(*storage, &duplicates);
        EXPECT_FALSE(duplicates) << "a row is listed twice";
        for (const auto& row : found) {
            EXPECT_TRUE(storage->GoToRowID(row.first, true)) << row.first;
            EXPECT_EQ(row.second, CurrentRow(*storage)) << row.first;
        }
        for (unsigned long id = 1; id < workload.NextID(); ++id) {
            std::string state = found.count(id) ? found[id] : kAbsent;
            bool acceptable = false;
            for (size_t t = from; t <= to && !acceptable; ++t) {
                auto at = snapshots[t].rows.find(id);
                acceptable = state == (at == snapshots[t].rows.end() ? kAbsent : at->second);
            }
            EXPECT_TRUE(acceptable)
                << "row " << id << " reads " << state << "; snapshots " << from << " to " << to
                << "; committed: "
                << (snapshots[from].rows.count(id) ? snapshots[from].rows.at(id) : kAbsent);
        }
        OwnedRow row{{1, Int(1000)}};
        EXPECT_TRUE(storage->AddNewRecord(later, row.values));
        EXPECT_TRUE(storage->FlushToDisk());
    }
    testing::internal::GetCapturedStderr();
    auto storage = OpenTable(disk);
    bool duplicates = false;
    std::map<unsigned long, std::string> after = ScanMap(*storage, &duplicates);
    EXPECT_EQ("1:3:1000", after[later]) << "an append after the crash is reachable";
    after.erase(later);
    EXPECT_EQ(found, after);
    EXPECT_TRUE(storage->GoToRowID(later, true));
}

}  // namespace

TEST(StorageCrash, EveryCommittedRowSurvivesACrashAtAnyWrite)
{
    MemoryDisk disk;
    Workload workload(disk);
    workload.Run();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_GT(disk.journal.size(), 100u);

    // Every write where the machine is fast enough, else an evenly spread
    // sample.
    auto crashedAfter = [&](size_t events) {
        SCOPED_TRACE("after " + std::to_string(events) + " writes");
        CheckCrashImage(workload, disk.After(events), events, events);
        if (events == disk.journal.size())
            return;
        const MemoryDisk::Event& next = disk.journal[events];
        // A write at the end of its file may stop anywhere: an append cut
        // short.
        std::map<std::string, size_t> lengths;  // each file's length before the write
        for (const auto& file : disk.After(events))
            lengths[file.first] = file.second.size();
        if (!next.cut && next.offset >= (int64_t)lengths[next.file] && next.data.size() > 1) {
            for (long partial : {1L, (long)next.data.size() / 2, (long)next.data.size() - 1}) {
                SCOPED_TRACE("with the next append cut to " + std::to_string(partial) + " bytes");
                CheckCrashImage(workload, disk.After(events + 1, partial), events, events + 1);
            }
        }
    };
    CoverWithinBudget("crash points", EvenlySpreadOrder(0, (long)disk.journal.size()), kSweepSeconds, 3,
                      [&](long events) {
                          crashedAfter((size_t)events);
                          return !HasFailure();
                      });
}
