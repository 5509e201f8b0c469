// A volume file cut short (truncated, as a copy that stopped or a full disk
// leaves it) at every 512-byte boundary: it opens with every file its
// folders list, each reading as what was written up to where the file was
// cut, or it says that files are missing (or, cut inside its first blocks,
// that it cannot be read at all); and opening, listing, reading and
// flushing it, and closing it, change no byte of it. A cut volume once had
// its block map written back and its last block cut off at opening, and a
// folder listing a file whose blocks were gone passed it over in silence: a
// database there was made anew.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Universal/VirtualVolumes/VFSCore.h"
#include "Universal/VirtualVolumes/VFile.h"
#include "Universal/VirtualVolumes/VHFS.h"
#include "VolumeFixtures.h"

namespace {

const VFileType kData = 0x44415441;  // "DATA"

// The files of the volume: their folder ("" for the root), name and bytes.
struct Made {
    const char* folder;
    const char* name;
    std::string bytes;
};

std::string ContentOf(VHFSVolume& volume, const VFileRef& ref)
{
    VFile* file = volume.OpenFile(ref);
    if (!file) return "(no stream)";
    std::string bytes((size_t)file->GetLength(), '\0');
    int count = 0;
    file->ReadData(&bytes[0], (int)bytes.size(), &count);
    delete file;
    return bytes.substr(0, (size_t)count);
}

TEST(VolumeCut, ACutVolumeListsEveryFileOrSaysFilesAreMissingAndReadingWritesNothing)
{
    const Made made[] = {{"", "small", Pattern(300, 1)},
                         {"", "long", Pattern(2500, 2)},  // three blocks
                         {"sub", "inner", Pattern(700, 3)},
                         {"", "last", Pattern(100, 4)}};
    std::string whole;
    {
        VHFSVolume* volume = VHFSVolume::Create(new MemoryVolumeFile(whole), true);
        const VFileRef root = volume->GetRoot();
        const VFileRef sub = volume->CreateDirectory(root, string("sub"));
        for (const Made& file : made) {
            const VFileRef ref = volume->CreateFile(*file.folder ? sub : root, string(file.name), kData);
            VFile* stream = volume->OpenFile(ref);
            ASSERT_NE(nullptr, stream) << file.name;
            ASSERT_TRUE(stream->WriteData(file.bytes.data(), (int)file.bytes.size()));
            ASSERT_TRUE(stream->Close());
            delete stream;
        }
        delete volume;
    }
    ASSERT_GT(whole.size(), 6000u);
    int damaged = 0, intact = 0;
    std::vector<size_t> cuts;
    for (size_t cut = 0; cut < whole.size(); cut += 512) cuts.push_back(cut);
    cuts.push_back(whole.size());
    for (const size_t cut : cuts) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        std::string bytes = whole.substr(0, cut);
        const std::string before = bytes;
        {
            VHFSVolume volume(new MemoryVolumeFile(bytes), true);
            // A file that begins as a volume does but whose first block is
            // not there is a damaged volume; one without its root folder
            // holds nothing (as one whose making stopped before the root
            // was written), which its user reports.
            if (!volume.IsValid() || volume.GetRoot().type != kFolderType) {
                if (!volume.IsValid()) {
                    EXPECT_EQ(cut >= 8, volume.DamageSeen());
                }
                ++damaged;
                continue;
            }
            std::map<std::string, VFileRef> listed;
            SimpleVector<VFileRef> children;
            EXPECT_TRUE(volume.GetChildren(volume.GetRoot(), children));
            for (unsigned long i = 0; i < children.count; ++i) listed["/" + T(children.items[i].name)] = children.items[i];
            const auto sub = listed.find("/sub");
            if (sub != listed.end() && volume.GetChildren(sub->second, children))
                for (unsigned long i = 0; i < children.count; ++i)
                    listed["sub/" + T(children.items[i].name)] = children.items[i];
            bool all = sub != listed.end();
            for (const Made& file : made) {
                const auto found = listed.find(std::string(*file.folder ? "sub/" : "/") + file.name);
                if (found == listed.end()) {
                    all = false;
                    continue;
                }
                // What was written, up to where the cut took the rest.
                const std::string content = ContentOf(volume, found->second);
                EXPECT_EQ(file.bytes.substr(0, content.size()), content) << file.name;
            }
            EXPECT_EQ(!all, volume.DamageSeen()) << "a file listed and gone is damage, and only that";
            EXPECT_EQ(!all, volume.mBlockStore->MissingFiles() > 0);
            (all ? intact : damaged)++;
            EXPECT_TRUE(volume.mBlockStore->FlushToDisk());
        }
        EXPECT_TRUE(before == bytes) << "reading changed the volume file";
    }
    EXPECT_GT(damaged, 0);
    EXPECT_GT(intact, 0) << "the whole volume opens whole";
}

}  // namespace
