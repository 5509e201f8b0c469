/*
 * Simulates a folder of files whose contents and names can be lost at a power cut. A change shows
 * in the present state at once and waits in a pending list; a sync moves a file's or the folder's
 * waiting changes into the durable state. One sequence counter runs through the file and folder
 * lists, so AfterCut can order them against each other when it builds what a cut would leave.
 * ForEachCutPoint replays a recorded history and hands the disk to a check at chosen moments, for
 * which CutsToTry proposes cuts.
 */
#include "support/PowerCutDisk.h"

#include <string.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iostream>

// The starting files count as durable, with nothing waiting. They take indexes in the image's
// order, so disks made from the same image number them alike, which Replayed relies on.
PowerCutDisk::PowerCutDisk(const Image& image)
{
    for (const auto& file : image) {
        File made;
        made.now = made.durable = file.second;
        made.name = file.first;
        mFolder[file.first] = mDurableFolder[file.first] = (long)mFiles.size();
        mFiles.push_back(made);
    }
}

// Writing past the end fills the gap with zeros: 4 bytes at offset 20 of a 10-byte file make it 24
// long, with 10 to 19 zero.
void PowerCutDisk::Put(Bytes& bytes, uint64_t offset, const unsigned char* data, size_t count)
{
    if (bytes.size() < offset + count)
        bytes.resize((size_t)(offset + count));
    if (count)
        memcpy(bytes.data() + offset, data, count);
}

void PowerCutDisk::Record(const Change& change)
{
    if (mKeepHistory)
        mHistory.push_back(change);
}

// Redoes a recorded change through the method that recorded it, so the present, durable and
// pending states evolve as they did the first time. Those methods record too, so a replaying disk
// has its history turned off. For kLength the offset field holds the new length.
void PowerCutDisk::Apply(const Change& change)
{
    switch (change.kind) {
    case Change::kWrite:
        Write(change.file, change.offset, change.bytes.data(), change.bytes.size());
        break;
    case Change::kLength:
        SetLength(change.file, change.offset);
        break;
    case Change::kCreate:
        Create(change.name);
        break;
    case Change::kRemove:
        Remove(change.name);
        break;
    case Change::kRename:
        Rename(change.name, change.to);
        break;
    case Change::kSyncFile:
        SyncFile(change.file);
        break;
    case Change::kSyncFolder:
        SyncFolder();
        break;
    case Change::kFailedSync:
        FailSync(change.file);
        break;
    }
}

long PowerCutDisk::Find(const std::string& name) const
{
    auto found = mFolder.find(name);
    return found == mFolder.end() ? -1 : found->second;
}

// The index returned stays valid for the life of the disk: mFiles only grows, even when a name is
// removed.
long PowerCutDisk::Create(const std::string& name)
{
    long file = Find(name);
    Record({Change::kCreate, file, name, std::string(), 0, Bytes()});
    if (file >= 0) {
        // Emptied in place: a change of the file's, not of the folder's.
        File& there = mFiles[(size_t)file];
        there.now.clear();
        // Waits as a cut to length 0, so a power cut before the file's sync can bring the old
        // contents back.
        there.pending.push_back({++mSequence, true, 0, Bytes()});
        return file;
    }
    file = (long)mFiles.size();
    // Record ran before the index was known and stored -1; the entry gets its index here.
    if (mKeepHistory)
        mHistory.back().file = file;
    File made;
    made.name = name;
    mFiles.push_back(made);
    mFolder[name] = file;
    mFolderPending.push_back({++mSequence, Change::kCreate, name, std::string(), file});
    return file;
}

// Only the name goes. The file stays in mFiles, so its index still works and a power cut before
// the folder's sync can bring the name back.
bool PowerCutDisk::Remove(const std::string& name)
{
    Record({Change::kRemove, -1, name, std::string(), 0, Bytes()});
    if (!mFolder.erase(name))
        return false;
    mFolderPending.push_back({++mSequence, Change::kRemove, name, std::string(), -1});
    return true;
}

bool PowerCutDisk::Rename(const std::string& from, const std::string& to)
{
    Record({Change::kRename, -1, from, to, 0, Bytes()});
    const long file = Find(from);
    if (file < 0)
        return false;
    mFolder.erase(from);
    // A file already named `to` loses its name here without a change of its own: the one pending
    // rename stands for both, and is kept or lost as a whole.
    mFolder[to] = file;
    mFiles[(size_t)file].name = to;
    mFolderPending.push_back({++mSequence, Change::kRename, from, to, file});
    return true;
}

std::vector<std::string> PowerCutDisk::Names() const
{
    std::vector<std::string> names;
    for (const auto& entry : mFolder)
        names.push_back(entry.first);
    return names;
}

void PowerCutDisk::Write(long file, uint64_t offset, const void* bytes, size_t count)
{
    const unsigned char* data = (const unsigned char*)bytes;
    if (mKeepHistory)
        Record({Change::kWrite, file, std::string(), std::string(), offset, Bytes(data, data + count)});
    File& into = mFiles[(size_t)file];
    Put(into.now, offset, data, count);
    into.pending.push_back({++mSequence, false, offset, Bytes(data, data + count)});
}

void PowerCutDisk::SetLength(long file, uint64_t length)
{
    Record({Change::kLength, file, std::string(), std::string(), length, Bytes()});
    File& cut = mFiles[(size_t)file];
    cut.now.resize((size_t)length);
    cut.pending.push_back({++mSequence, true, length, Bytes()});
}

size_t PowerCutDisk::Read(long file, uint64_t offset, void* bytes, size_t count) const
{
    const Bytes& now = mFiles[(size_t)file].now;
    // This also keeps the subtraction below from wrapping. With 100 bytes, 50 asked for at offset
    // 90 give 10.
    if (offset >= now.size())
        return 0;
    const size_t got = std::min(count, (size_t)(now.size() - offset));
    memcpy(bytes, now.data() + offset, got);
    return got;
}

uint64_t PowerCutDisk::Length(long file) const
{
    return mFiles[(size_t)file].now.size();
}

void PowerCutDisk::SyncFile(long file)
{
    Record({Change::kSyncFile, file, std::string(), std::string(), 0, Bytes()});
    File& synced = mFiles[(size_t)file];
    if (synced.pending.empty())
        return;
    ++mFileSyncs;
    // What waited reaches the disk (after a failed sync, the disk lacks
    // what that sync lost, though the system reads it).
    for (const Pending& change : synced.pending) {
        if (change.cut)
            synced.durable.resize((size_t)change.offset);
        else
            Put(synced.durable, change.offset, change.bytes.data(), change.bytes.size());
    }
    synced.pending.clear();
}

// Forgets the waiting changes without making them durable, while `now` keeps them: Read still
// returns bytes that a later sync will not write unless they are written again.
void PowerCutDisk::FailSync(long file)
{
    Record({Change::kFailedSync, file, std::string(), std::string(), 0, Bytes()});
    mFiles[(size_t)file].pending.clear();
}

void PowerCutDisk::SyncFolder()
{
    Record({Change::kSyncFolder, -1, std::string(), std::string(), 0, Bytes()});
    if (mFolderPending.empty())
        return;
    ++mFolderSyncs;
    mDurableFolder = mFolder;
    mFolderPending.clear();
}

std::string PowerCutDisk::NameOf(long file) const
{
    return file >= 0 && (size_t)file < mFiles.size() ? mFiles[(size_t)file].name : std::string();
}

size_t PowerCutDisk::Waiting() const
{
    size_t count = mFolderPending.size();
    for (const File& file : mFiles)
        count += file.pending.size();
    return count;
}

// Counts the sectors a kHole cut can leave out. AfterCut numbers them the same way, files in name
// order and only sectors below the final length, so the two must change together.
size_t PowerCutDisk::WaitingSectors() const
{
    size_t count = 0;
    for (const auto& entry : mFolder) {
        const File& file = mFiles[(size_t)entry.second];
        const uint64_t length = LengthAfter(file, file.pending.size());
        for (const auto& sector : Touching(file))
            count += sector.first < length;
    }
    return count;
}

// The length once the first `changes` pending ones are made. From 1000 durable bytes, a write of
// 200 at 900 gives 1100, and a cut to 300 after it gives 300.
uint64_t PowerCutDisk::LengthAfter(const File& file, size_t changes)
{
    uint64_t length = file.durable.size();
    for (size_t i = 0; i < changes; ++i) {
        const Pending& change = file.pending[i];
        length = change.cut ? change.offset : std::max<uint64_t>(length, change.offset + change.bytes.size());
    }
    return length;
}

// Maps the start of each changed sector to the indexes in `pending` that touch it, in rising
// order. A cut touches everything from its offset to the furthest extent of the file, since those
// bytes must read as zeros if the file grows again.
std::map<uint64_t, std::vector<size_t>> PowerCutDisk::Touching(const File& file)
{
    uint64_t extent = file.durable.size();
    for (const Pending& change : file.pending)
        extent = std::max<uint64_t>(extent, change.offset + change.bytes.size());
    std::map<uint64_t, std::vector<size_t>> touching;
    for (size_t i = 0; i < file.pending.size(); ++i) {
        const Pending& change = file.pending[i];
        const uint64_t end = change.cut ? extent : change.offset + change.bytes.size();
        for (uint64_t at = change.offset / kSectorSize * kSectorSize; at < end; at += kSectorSize)
            touching[at].push_back(i);
    }
    return touching;
}

// Rebuilds the disk as it stood after the first `point` changes. The file indexes in the history
// fit only when `start` is the image the recording began with.
PowerCutDisk PowerCutDisk::Replayed(const std::vector<Change>& history, const Image& start, size_t point)
{
    PowerCutDisk disk(start);
    disk.KeepHistory(false);
    for (size_t c = 0; c < point && c < history.size(); ++c)
        disk.Apply(history[c]);
    return disk;
}

PowerCutDisk::Image PowerCutDisk::Now() const
{
    Image image;
    for (const auto& entry : mFolder)
        image[entry.first] = mFiles[(size_t)entry.second].now;
    return image;
}

namespace {

// A small generator of its own, the same on every machine.
class Dice {
public:
    explicit Dice(unsigned seed) : mState(seed * 2654435761u + 0x9E3779B9u) {}
    unsigned Next(unsigned below)
    {
        mState = mState * 1103515245u + 12345u;
        // The shift drops the low bits, which in a generator of this kind repeat with short
        // periods.
        return below ? (mState >> 8) % below : 0;
    }

private:
    unsigned mState;
};

}  // namespace

// Leaves the disk itself unchanged, so many cuts can be tried at one moment. The names come from
// the durable folder plus the folder changes that survive: a file synced without a surviving name
// is not in the image.
PowerCutDisk::Image PowerCutDisk::AfterCut(const Cut& cut) const
{
    std::vector<unsigned long> order;
    for (const FolderChange& change : mFolderPending)
        order.push_back(change.sequence);
    for (const File& file : mFiles)
        for (const Pending& change : file.pending)
            order.push_back(change.sequence);
    std::sort(order.begin(), order.end());
    // The last change that reached the disk whole, for the cuts that keep
    // the first ones; the rest wait for the dice.
    unsigned long lastKept = 0;
    // Waiting sequences 3, 5 and 9 with keep 2 give lastKept 5; a keep beyond the count takes them
    // all. For kLoseAll it stays 0.
    if (cut.kind == kKeepAll)
        lastKept = ~0ul;
    else if (cut.kind == kKeepFirst && cut.keep > 0 && !order.empty())
        lastKept = order[std::min(cut.keep, order.size()) - 1];
    Dice dice(cut.seed);
    const bool bySector = cut.kind == kScatter || cut.kind == kHole;
    size_t sectorsSeen = 0;  // for kHole
    // The folder's changes: in order, up to a point.
    size_t folderKept = 0;
    if (cut.kind == kScatter) {
        // One more than the count, so that three changes can give 0 to 3 kept.
        folderKept = dice.Next((unsigned)mFolderPending.size() + 1);
    } else if (cut.kind == kHole) {
        folderKept = mFolderPending.size();
    } else {
        while (folderKept < mFolderPending.size() && mFolderPending[folderKept].sequence <= lastKept)
            ++folderKept;
    }
    std::map<std::string, long> folder = mDurableFolder;
    for (size_t i = 0; i < folderKept; ++i) {
        const FolderChange& change = mFolderPending[i];
        if (change.kind == Change::kCreate) {
            folder[change.name] = change.file;
        } else if (change.kind == Change::kRemove) {
            folder.erase(change.name);
        } else {
            auto from = folder.find(change.name);
            if (from == folder.end())
                continue;
            const long file = from->second;
            folder.erase(from);
            folder[change.to] = file;
        }
    }
    Image image;
    for (const auto& entry : folder) {
        const File& file = mFiles[(size_t)entry.second];
        if (!bySector) {
            // The changes up to the last kept, that one torn where asked.
            Bytes bytes = file.durable;
            for (const Pending& change : file.pending) {
                if (change.sequence > lastKept)
                    break;
                if (change.cut) {
                    bytes.resize((size_t)change.offset);
                    continue;
                }
                size_t count = change.bytes.size();
                if (change.sequence == lastKept && cut.torn >= 0) {
                    // `torn` counts sector boundaries from the start of the sector where the write
                    // begins. If sectors are 512 bytes, 1000 bytes at 700 with torn 1 give tearAt
                    // 1024, and 324 bytes survive; torn 0 gives 512, before the write, so none do.
                    const uint64_t tearAt = (change.offset / kSectorSize + (uint64_t)cut.torn) * kSectorSize;
                    count = tearAt <= change.offset ? 0 : (size_t)std::min<uint64_t>(count, tearAt - change.offset);
                }
                Put(bytes, change.offset, change.bytes.data(), count);
            }
            image[entry.first] = bytes;
            continue;
        }
        // The system writes a file's changed sectors back in any order, each
        // as it stood at the moment it went: every sector holds the changes
        // made to it up to a moment of its own. The length is the file's
        // as it stood at a moment of the file's own.
        const size_t changes = file.pending.size();
        // A hole keeps the full length, so that only its one sector differs. The dice are drawn in
        // a fixed order, the folder first, then each file's length and sectors, so a seed gives
        // the same image again for the same disk.
        const uint64_t length =
            LengthAfter(file, cut.kind == kHole ? changes : dice.Next((unsigned)changes + 1));
        const std::map<uint64_t, std::vector<size_t>> touching = Touching(file);
        Bytes bytes = file.durable;
        bytes.resize((size_t)length);
        for (const auto& sector : touching) {
            if (sector.first >= length)
                continue;
            // sectorsSeen rises only for kHole and only for sectors below the length, to match
            // WaitingSectors.
            const size_t kept = cut.kind == kScatter ? dice.Next((unsigned)sector.second.size() + 1)
                                : sectorsSeen++ == cut.keep ? 0
                                                            : sector.second.size();
            // `kept` counts the changes touching this sector, `until` the file's changes up to the
            // last of those. With touching indexes 0, 3 and 5 and kept 2, until is 4; changes 1
            // and 2 are gone through but do not reach this sector.
            const size_t until = kept ? sector.second[kept - 1] + 1 : 0;
            // The sector as the disk held it, then every change up to its
            // moment.
            Bytes content(kSectorSize, 0);
            if (sector.first < file.durable.size())
                memcpy(content.data(), file.durable.data() + sector.first,
                       (size_t)std::min<uint64_t>(kSectorSize, file.durable.size() - sector.first));
            for (size_t i = 0; i < until; ++i) {
                const Pending& change = file.pending[i];
                if (change.cut) {
                    // A cut zeroes the sector from its offset on, so that a later growth shows
                    // zeros and not the old bytes.
                    if (change.offset < sector.first + kSectorSize) {
                        const size_t from = change.offset > sector.first ? (size_t)(change.offset - sector.first) : 0;
                        memset(content.data() + from, 0, kSectorSize - from);
                    }
                    continue;
                }
                const uint64_t from = std::max(change.offset, sector.first);
                const uint64_t to = std::min<uint64_t>(change.offset + change.bytes.size(), sector.first + kSectorSize);
                if (from < to)
                    memcpy(content.data() + (from - sector.first), change.bytes.data() + (from - change.offset),
                           (size_t)(to - from));
            }
            memcpy(bytes.data() + sector.first, content.data(),
                   (size_t)std::min<uint64_t>(kSectorSize, length - sector.first));
        }
        image[entry.first] = bytes;
    }
    return image;
}

std::vector<PowerCutDisk::Cut> PowerCutDisk::CutsToTry(size_t point) const
{
    const size_t waiting = Waiting();
    // With nothing waiting every cut leaves the same image, so one is enough.
    if (waiting == 0)
        return {{kKeepAll, 0, -1, 0}};
    std::vector<Cut> cuts = {{kLoseAll, 0, -1, 0}, {kKeepAll, 0, -1, 0}};
    // Varies the kept count between 1 and `waiting` from point to point: point 2 with 5 waiting
    // gives 1 + 15838 % 5 = 4. The last kept change is torn at the first sector boundary after its
    // start.
    if (waiting > 1)
        cuts.push_back({kKeepFirst, 1 + (point * 7919) % waiting, 1, 0});
    // Scatterings are many ways: a few of them, and a sector missing.
    for (unsigned seed = 0; seed < 3; ++seed)
        cuts.push_back({kScatter, 0, -1, (unsigned)point * 3 + seed});
    // A sector missing: the first written, the last, and one more.
    const size_t sectors = WaitingSectors();
    if (sectors > 1) {
        cuts.push_back({kHole, 0, -1, 0});
        cuts.push_back({kHole, sectors - 1, -1, 0});
        // The third hole falls strictly between the other two: 5 sectors at point 2 give 1 + 15838
        // % 3 = 2.
        if (sectors > 2)
            cuts.push_back({kHole, 1 + (point * 7919) % (sectors - 2), -1, 0});
    }
    return cuts;
}

// Point p is the moment when the first p changes are made, so 0 is the start. The walk stops at
// the first false from `check`. Its disk is reused and moves on between calls, so a check must not
// keep a reference to it.
CutCoverage ForEachCutPoint(const std::vector<PowerCutDisk::Change>& history, const PowerCutDisk::Image& start,
                            double budgetSeconds,
                            const std::function<bool(const PowerCutDisk& disk, size_t point)>& check)
{
    typedef std::chrono::steady_clock Clock;
    const size_t points = history.size() + 1;
    const Clock::time_point begun = Clock::now();
    auto elapsed = [&]() { return std::chrono::duration<double>(Clock::now() - begun).count(); };
    CutCoverage coverage = {0, points};
    // The step between the moments checked, from the pace of the checks so
    // far and the time left: every moment where the machine is fast
    // enough, else moments spread over the history. The first pace comes
    // from a few moments spread over it, each on a disk rebuilt for it.
    const size_t kPaceSamples = 6;
    size_t step = 1;
    if (points > 4 * kPaceSamples) {
        for (size_t i = 0; i < kPaceSamples; ++i) {
            // The middles of six equal stretches: 120 points give 10, 30, 50, 70, 90 and 110.
            // These checks set the pace and are not added to coverage.covered.
            const size_t point = (2 * i + 1) * points / (2 * kPaceSamples);
            if (!check(PowerCutDisk::Replayed(history, start, point), point))
                return coverage;
        }
    }
    const double paced = elapsed();
    const size_t paceChecks = points > 4 * kPaceSamples ? kPaceSamples : 0;
    PowerCutDisk disk(start);
    disk.KeepHistory(false);
    size_t applied = 0, checks = 0;
    double checking = paced;  // seconds the checks took
    // The first moment and the last (every commit made) are always checked.
    size_t last = points;  // the last moment checked
    bool failed = false;
    // Moves the one disk forward, applying the skipped changes too, so points must not go down
    // from call to call.
    const auto checkAt = [&](size_t point) {
        while (applied < point)
            disk.Apply(history[applied++]);
        ++coverage.covered;
        last = point;
        failed = !check(disk, point);
        return !failed;
    };
    for (size_t point = 0; point < points; point += step) {
        // Room is left for the rebuilding and for a slower stretch.
        const double each = checking / (double)(checks + paceChecks ? checks + paceChecks : 1);
        const double left = budgetSeconds * 0.8 - elapsed();
        const double affordable = each > 0 ? left / each : (double)points;
        const size_t remaining = points - point;
        // With a budget of 10 s, 2 s gone and 0.15 s a check, 40 checks are affordable, and 100
        // remaining moments give a step of 2 + 1 = 3. When not even one fits, the step ends the
        // loop after this check.
        step = affordable >= (double)remaining ? 1
               : affordable >= 1                ? (size_t)((double)remaining / affordable) + 1
                                                : remaining;
        const double before = elapsed();
        ++checks;
        if (!checkAt(point))
            break;
        checking += elapsed() - before;
        // A machine slower than its checks so far showed stops at the
        // budget; the moments covered are still spread up to there.
        if (elapsed() > budgetSeconds * 1.5)
            break;
    }
    // Reached after a stop for time as well, so the final state is still checked; after a failure
    // no further check is made.
    if (!failed && last != points - 1)
        checkAt(points - 1);
    return coverage;
}

void ReportCutCoverage(const CutCoverage& coverage, size_t cuts)
{
    std::cout << "[ covered  ] " << coverage.covered << " of " << coverage.points << " moments, " << cuts
              << " cuts\n";
    ::testing::Test::RecordProperty("moments_covered",
                                    std::to_string(coverage.covered) + " of " + std::to_string(coverage.points));
}
