// A program using a volume stopped at any moment: the volume file is rebuilt
// as it stood after each write it received (and with that write cut short),
// then opened. It must be a valid volume listing every file that was closed
// or flushed before the stop, each with a content it really had from then
// on; what was never flushed may be missing, but nothing appears that never
// existed. New files made after the stop must take no block of the old ones,
// and everything reads the same once the volume has been closed and opened
// again.
#include "Universal/VirtualVolumes/VFSCore.h"
#include "Universal/VirtualVolumes/VFile.h"
#include "Universal/VirtualVolumes/VHFS.h"
#include "VolumeFixtures.h"
#include "support/TimeBudget.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace {

const VFileType kData = 0x44415441;  // "DATA"

// Name -> content of every file in the root that opens.
std::map<std::string, std::string> Listing(VHFSVolume* volume)
{
    std::map<std::string, std::string> files;
    SimpleVector<VFileRef> children;
    if (!volume->GetChildren(volume->GetRoot(), children)) return {{"(no listing)", ""}};
    for (unsigned long i = 0; i < children.count; ++i) {
        VFile* file = volume->OpenFile(children.items[i]);
        std::string bytes;
        if (file) {
            bytes.resize((size_t)file->GetLength());
            int count = 0;
            if (!bytes.empty()) file->ReadData(&bytes[0], (int)bytes.size(), &count);
            bytes.resize((size_t)count);
            delete file;
        }
        files[T(children.items[i].name)] = file ? bytes : "(does not open)";
    }
    return files;
}

// "name:length:hash" of each file, for messages of a readable size.
std::string Summary(const std::map<std::string, std::string>& files)
{
    std::string text;
    for (const auto& file : files)
        text += file.first + ":" + std::to_string(file.second.size()) + ":" +
                std::to_string(std::hash<std::string>()(file.second) % 100000) + " ";
    return text;
}

// The files as the writer left them after one operation.
struct Checkpoint {
    size_t events;
    std::map<std::string, std::string> files;
    std::set<std::string> synced;  // closed or flushed by the operation
};

class Workload {
public:
    Workload()
    {
        MemoryVolumeFile* stream = new MemoryVolumeFile(mBytes);
        stream->journal = &events;
        mVolume.reset(VHFSVolume::Create(stream, true));
    }

    void Run()
    {
        Write("base", Pattern(2500, 1), true);
        mVolume->mBlockStore->FlushToDisk();  // a stored map from here on
        checkpoints.clear();
        Take({"base"});
        Write("f0", Pattern(3000, 2), true);
        // Flushed, then grown and changed in the middle: every state after
        // the flush may be what a stop leaves.
        VFile* f1 = Create("f1");
        Append(f1, "f1", Pattern(100, 3));
        f1->FlushToDisk();
        Take({"f1"});
        Append(f1, "f1", Pattern(2500, 4));
        ASSERT_TRUE(f1->SeekFromStart(0));
        ASSERT_TRUE(f1->WriteData("0123456789", 10));
        mFiles["f1"].replace(0, 10, "0123456789");
        Take({});
        Close(f1, "f1");
        // Its blocks go to the next files.
        ASSERT_TRUE(mVolume->DeleteFile(Ref("f0")));
        mFiles.erase("f0");
        Take({});
        Write("f2", Pattern(5000, 5), true);
        for (int i = 3; i < 9; ++i) Write("f" + std::to_string(i), Pattern(200 + 150 * (size_t)i, (unsigned)i), true);
        VFile* more = mVolume->OpenFile(Ref("f1"));
        ASSERT_TRUE(more->SeekFromStart(more->GetLength()));
        Append(more, "f1", Pattern(4000, 6));
        Close(more, "f1");
    }

    std::vector<VolumeFileEvent> events;
    std::vector<Checkpoint> checkpoints;

private:
    VFileRef Ref(const std::string& name)
    {
        SimpleVector<VFileRef> children;
        mVolume->GetChildren(mVolume->GetRoot(), children);
        for (unsigned long i = 0; i < children.count; ++i)
            if (T(children.items[i].name) == name) return children.items[i];
        return VFileRef{0, string(), 0};
    }
    VFile* Create(const std::string& name)
    {
        const VFileRef ref = mVolume->CreateFile(mVolume->GetRoot(), string(name.c_str()), kData);
        mFiles[name] = std::string();
        Take({});
        return mVolume->OpenFile(ref);
    }
    void Append(VFile* file, const std::string& name, const std::string& bytes)
    {
        ASSERT_TRUE(file->WriteData(bytes.data(), (int)bytes.size()));
        mFiles[name] += bytes;
        Take({});
    }
    void Close(VFile* file, const std::string& name)
    {
        delete file;
        Take({name});
    }
    void Write(const std::string& name, const std::string& bytes, bool close)
    {
        VFile* file = Create(name);
        Append(file, name, bytes);
        if (close) Close(file, name);
    }
    void Take(std::set<std::string> synced) { checkpoints.push_back({events.size(), mFiles, synced}); }

    std::string mBytes;
    std::unique_ptr<VHFSVolume> mVolume;
    std::map<std::string, std::string> mFiles;
};

// Checks the listing of a volume stopped after `complete` whole events,
// within the operation that ends at checkpoint `inflight`.
void CheckListing(const std::map<std::string, std::string>& listing, const std::vector<Checkpoint>& checkpoints,
                  size_t lastDone, size_t inflight)
{
    std::set<std::string> names;
    for (size_t j = 0; j <= inflight; ++j)
        for (const auto& file : checkpoints[j].files) names.insert(file.first);
    for (const auto& file : listing)
        EXPECT_TRUE(names.count(file.first)) << file.first << " never existed";
    for (const std::string& name : names) {
        // Back to where the file was last closed or flushed.
        size_t from = lastDone;
        bool synced = false;
        for (size_t j = lastDone + 1; j-- > 0;) {
            if (!checkpoints[j].files.count(name)) break;
            if (checkpoints[j].synced.count(name)) {
                from = j;
                synced = true;
                break;
            }
        }
        std::set<std::string> allowed;
        bool mayBeMissing = !synced;
        for (size_t j = from; j <= inflight; ++j) {
            auto at = checkpoints[j].files.find(name);
            if (at != checkpoints[j].files.end())
                allowed.insert(at->second);
            else if (j >= lastDone)
                mayBeMissing = true;
        }
        auto listed = listing.find(name);
        if (listed == listing.end()) {
            EXPECT_TRUE(mayBeMissing) << name << " was lost";
            continue;
        }
        EXPECT_TRUE(allowed.count(listed->second))
            << name << " reads " << listed->second.size() << " bytes it never held together";
    }
}

TEST(VolumeStopTest, AStopAtAnyWriteKeepsEveryClosedOrFlushedFile)
{
    Workload workload;
    workload.Run();
    ASSERT_FALSE(HasFailure());
    const std::vector<Checkpoint>& checkpoints = workload.checkpoints;
    const size_t first = checkpoints.front().events;
    const size_t last = workload.events.size();
    ASSERT_LT(first, last);
    // Every write where the machine is fast enough, else an evenly spread
    // sample.
    auto stoppedAt = [&](size_t count) {
        // A write reaches the file whole, or, when it spans pages of the
        // file, cut at a page's end (the system copies page by page).
        const VolumeFileEvent& event = workload.events[count - 1];
        const long pageEnd = (long)((event.offset / 4096 + 1) * 4096 - event.offset);
        for (long partial : {-1L, event.cut || pageEnd >= (long)event.data.size() ? -2L : pageEnd}) {
            if (partial == -2) continue;
            SCOPED_TRACE("stopped at write " + std::to_string(count) + " of " + std::to_string(last) +
                         (partial >= 0 ? ", cut after " + std::to_string(partial) + " bytes" : ""));
            const size_t complete = partial >= 0 ? count - 1 : count;
            size_t lastDone = 0, inflight = checkpoints.size() - 1;
            for (size_t j = 0; j < checkpoints.size(); ++j)
                if (checkpoints[j].events <= complete) lastDone = j;
            for (size_t j = checkpoints.size(); j-- > lastDone;)
                if (checkpoints[j].events >= count) inflight = j;

            std::string bytes = VolumeFileAfter(workload.events, count, partial);
            std::unique_ptr<VHFSVolume> volume(new VHFSVolume(new MemoryVolumeFile(bytes), true));
            ASSERT_TRUE(volume->IsValid());
            std::map<std::string, std::string> listing = Listing(volume.get());
            CheckListing(listing, checkpoints, lastDone, inflight);

            // New files take no block of the old ones, and everything reads
            // the same after closing and opening again.
            const VFileRef after = volume->CreateFile(volume->GetRoot(), string("after"), kData);
            VFile* file = volume->OpenFile(after);
            ASSERT_NE(file, nullptr);
            const std::string added = Pattern(6000, 99);
            ASSERT_TRUE(file->WriteData(added.data(), (int)added.size()));
            delete file;
            volume.reset();
            volume.reset(new VHFSVolume(new MemoryVolumeFile(bytes), true));
            ASSERT_TRUE(volume->IsValid());
            listing["after"] = added;
            EXPECT_EQ(Summary(Listing(volume.get())), Summary(listing));
            volume.reset();
            volume.reset(new VHFSVolume(new MemoryVolumeFile(bytes), true));
            EXPECT_EQ(Summary(Listing(volume.get())), Summary(listing)) << "after the volume was closed";
            if (HasFailure()) return;
        }
    };
    CoverWithinBudget("stopping points", EvenlySpreadOrder((long)first + 1, (long)last), kSweepSeconds, 3,
                      [&](long count) {
                          stoppedAt((size_t)count);
                          return !HasFailure();
                      });
}

// An older writer left the stored map as it was at its last flush while
// files were made after it: opening finds the blocks past the map and
// lists those files too.
TEST(VolumeStopTest, BlocksPastTheStoredMapAreFoundAtOpening)
{
    std::string bytes;
    std::unique_ptr<VHFSVolume> volume(VHFSVolume::Create(new MemoryVolumeFile(bytes), true));
    const VFileRef root = volume->GetRoot();
    volume->mBlockStore->FlushToDisk();
    const std::string storedSize = bytes.substr(40, 4);
    ASSERT_NE(BigLongAt(storedSize, 0), 0u);
    std::map<std::string, std::string> made;
    for (int i = 0; i < 21; ++i) {
        const std::string name = "closed" + std::to_string(i);
        VFile* file = volume->OpenFile(volume->CreateFile(root, string(name.c_str()), kData));
        made[name] = Pattern(300 + 97 * (size_t)i, (unsigned)i);
        ASSERT_TRUE(file->WriteData(made[name].data(), (int)made[name].size()));
        delete file;
    }
    std::string stopped = bytes;
    stopped.replace(40, 4, storedSize);
    volume.reset();
    volume.reset(new VHFSVolume(new MemoryVolumeFile(stopped), true));
    ASSERT_TRUE(volume->IsValid());
    EXPECT_EQ(Summary(Listing(volume.get())), Summary(made));
}

}  // namespace
