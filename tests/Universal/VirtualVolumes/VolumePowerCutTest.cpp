// A folder of many children inside a volume, on a disk that keeps only what
// was synced (support/PowerCutDisk.h): children are deleted, moved to
// another folder or made, one after another, each operation followed by a
// flush of the volume. Past the first few dozen children a folder's count
// and the numbers it lists lie in different sectors, and a power cut keeps
// any of the sectors written since the last sync. After a cut at any
// moment, with what waited lost, kept, torn or scattered, the volume opens
// and lists every child that no operation had touched yet in its folder,
// every child whose operation was flushed where the operation left it, and
// the child under way in its old folder or nowhere (a deletion), in exactly
// one of the two (a move), or in its folder or nowhere (one being made): no
// child is lost, and none is listed twice. Nor does any folder list a child
// the volume file does not hold, which would be damage (a volume cut
// short): an object is on the disk before a folder lists it, and stays
// until none does. The moments are covered within a time budget.
#include <gtest/gtest.h>
#include <stdio.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Universal/VirtualVolumes/VFSCore.h"
#include "Universal/VirtualVolumes/VHFS.h"
#include "VolumeFixtures.h"
#include "support/PowerCutDisk.h"
#include "support/PowerCutVolumeStream.h"

namespace {

// Seconds the cuts may take.
const double kBudgetSeconds = 10;
const VFileType kData = 0x44415441;  // "DATA"
const int kChildren = 100;

std::string ChildName(int child)
{
    char name[8];
    snprintf(name, sizeof name, "f%03d", child);
    return name;
}

// The volume file on the disk, as every user of the folder layer hands it
// over.
RandomAccessMechanism* VolumeFileOn(PowerCutDisk& disk, long file)
{
    RandomAccessMechanism* stream = new PowerCutVolumeStream(disk, file);
    stream->SetBigEndian();
    stream->swapDoubles = 1;
    return stream;
}

VFileRef ChildNamed(VHFSVolume* volume, const VFileRef& folder, const std::string& name)
{
    SimpleVector<VFileRef> children;
    volume->GetChildren(folder, children);
    for (unsigned long i = 0; i < children.count; ++i)
        if (T(children.items[i].name) == name) return children.items[i];
    return VFileRef{0, string(), 0};
}

// How often each name is listed in the folder; false when it cannot be
// listed.
bool Listed(VHFSVolume* volume, const VFileRef& folder, std::map<std::string, int>* names)
{
    SimpleVector<VFileRef> children;
    if (folder.type != kFolderType || !volume->GetChildren(folder, children)) return false;
    for (unsigned long i = 0; i < children.count; ++i) ++(*names)[T(children.items[i].name)];
    return true;
}

// A child deleted, moved to the other folder or made in the large one; the
// disk's history before its first change and after the flush that followed
// it.
enum Kind { kDelete, kMove, kMake };
struct Operation {
    int child;
    Kind kind;
    size_t begins, ends;
};
// The children made by the script are numbered from kChildren on.
const int kMade = 3;

// What is wrong with the folders after a cut at `point`; empty when
// nothing is.
std::string Problem(const std::map<std::string, int>& big, const std::map<std::string, int>& other,
                    const std::vector<Operation>& operations, size_t point)
{
    std::map<std::string, const Operation*> touched;
    for (const Operation& operation : operations) touched[ChildName(operation.child)] = &operation;
    for (const auto& folder : {big, other})
        for (const auto& name : folder)
            if (name.first.size() != 4 || name.first[0] != 'f' || atoi(name.first.c_str() + 1) >= kChildren + kMade)
                return name.first + " was never made";
    std::string problem;
    for (int child = 0; child < kChildren + kMade; ++child) {
        const std::string name = ChildName(child);
        const auto inBig = big.find(name), inOther = other.find(name);
        const int there = inBig == big.end() ? 0 : inBig->second, moved = inOther == other.end() ? 0 : inOther->second;
        const auto found = touched.find(name);
        const Operation* operation = found == touched.end() ? nullptr : found->second;
        const bool made = operation && operation->kind == kMake;
        bool right;
        if (!operation || point <= operation->begins)
            right = there == (made ? 0 : 1) && moved == 0;
        else if (point >= operation->ends)
            right = there == (made ? 1 : 0) && moved == (operation->kind == kMove ? 1 : 0);
        else
            right = operation->kind == kMove ? there + moved == 1 : there <= 1 && moved == 0;
        if (!right)
            problem += name + " listed " + std::to_string(there) + " times in its folder and " +
                       std::to_string(moved) + " in the other; ";
    }
    return problem;
}

TEST(VolumePowerCut, NoChildOfALargeFolderIsLostOrListedTwiceWhateverACutKeeps)
{
    // The volume: two folders, one of them with many children, all of it
    // on the disk.
    PowerCutDisk made;
    {
        std::unique_ptr<VHFSVolume> volume(VHFSVolume::Create(VolumeFileOn(made, made.Create("volume")), true));
        ASSERT_TRUE(volume->IsValid());
        const VFileRef root = volume->GetRoot();
        const VFileRef big = volume->CreateDirectory(root, string("big"));
        ASSERT_EQ(kFolderType, big.type);
        ASSERT_EQ(kFolderType, volume->CreateDirectory(root, string("other")).type);
        for (int child = 0; child < kChildren; ++child)
            ASSERT_NE(0u, volume->CreateFile(big, string(ChildName(child).c_str()), kData).type);
    }
    const PowerCutDisk::Image start = made.Now();

    // Children listed past the count's sector and before it, the last one
    // listed, and children whose place the last one took before.
    // and children made where the last one was listed and where a freed
    // place was.
    const std::vector<std::pair<int, Kind>> script = {
        {60, kDelete}, {70, kMove},   {10, kDelete},           {99, kDelete}, {kChildren, kMake},
        {45, kMove},   {80, kDelete}, {5, kMove},              {98, kMove},   {kChildren + 1, kMake},
        {50, kDelete}, {97, kDelete}, {kChildren + 2, kMake}, {2, kDelete},  {75, kMove}};
    PowerCutDisk disk(start);
    std::vector<Operation> operations;
    {
        std::unique_ptr<VHFSVolume> volume(new VHFSVolume(VolumeFileOn(disk, disk.Find("volume")), true));
        ASSERT_TRUE(volume->IsValid());
        const VFileRef root = volume->GetRoot();
        const VFileRef big = ChildNamed(volume.get(), root, "big");
        const VFileRef other = ChildNamed(volume.get(), root, "other");
        for (const auto& step : script) {
            Operation operation = {step.first, step.second, disk.History().size(), 0};
            if (step.second == kMake) {
                ASSERT_NE(0u, volume->CreateFile(big, string(ChildName(step.first).c_str()), kData).type);
            } else {
                const VFileRef child = ChildNamed(volume.get(), big, ChildName(step.first));
                ASSERT_NE(0u, child.type) << ChildName(step.first);
                ASSERT_TRUE(step.second == kMove ? volume->MoveFile(child, other) : volume->DeleteFile(child))
                    << ChildName(step.first);
            }
            ASSERT_TRUE(volume->mBlockStore->FlushToDisk());
            operation.ends = disk.History().size();
            operations.push_back(operation);
        }
    }

    const size_t changes = disk.History().size();
    size_t cuts = 0;
    const CutCoverage coverage =
        ForEachCutPoint(disk.History(), start, kBudgetSeconds, [&](const PowerCutDisk& at, size_t point) {
            for (const PowerCutDisk::Cut& cut : at.CutsToTry(point)) {
                ++cuts;
                const PowerCutDisk::Bytes kept = at.AfterCut(cut)["volume"];
                std::string bytes(kept.begin(), kept.end());
                VHFSVolume volume(new MemoryVolumeFile(bytes), true);
                std::map<std::string, int> big, other;
                const VFileRef root = volume.GetRoot();
                std::string problem;
                if (!volume.IsValid() || !Listed(&volume, ChildNamed(&volume, root, "big"), &big) ||
                    !Listed(&volume, ChildNamed(&volume, root, "other"), &other))
                    problem = "the folders do not list";
                else if (volume.DamageSeen())
                    problem = "a folder lists a child the volume file does not hold";
                else
                    problem = Problem(big, other, operations, point);
                if (!problem.empty()) {
                    ADD_FAILURE() << "cut after change " << point << " of " << changes << ", kind " << cut.kind
                                  << " keep " << cut.keep << " seed " << cut.seed << ": " << problem;
                    return false;
                }
            }
            return true;
        });
    ReportCutCoverage(coverage, cuts);
}

}  // namespace
