// What an application writes inside a VirtualVolume outlives a power cut
// once it flushed or closed the stream: the volume file waits for the disk
// then (its syncs are watched here), as it does when the volume is made,
// together with the folder that names it. Reading alone waits for nothing.
#include "Common/files/FileStreams.h"
#include "Common/files/FolderItemEntryPoints.h"
#include "support/SyncedPaths.h"
#include "tests/Common/files/FileTesting.h"

#include <gtest/gtest.h>

namespace {

using namespace filetest;

TEST(VirtualVolumeSync, WhatAnApplicationFlushesOrClosesInsideAVolumeReachesTheDisk)
{
    ScratchFolder scratch;
    const std::string path = scratch / "volume";
    SyncedPaths synced;
    HeldObject volume(FolderItemCreateVirtualVolume(HeldObject(ItemAt(path))));
    ASSERT_NE(nullptr, volume.object);
    EXPECT_TRUE(synced.Synced(path)) << "the new volume file";
    EXPECT_TRUE(synced.Synced(scratch.path())) << "the folder naming it";

    HeldObject root(VirtVolRootGetter(volume, 0));
    const string name = Text("data");
    HeldObject item(FolderChild(root, name.GetStringStorage()));
    const struct {
        const char* what;
        RuntimeObject* (*open)(RuntimeObject* item);
        void (*use)(RuntimeObject* stream);
        bool syncs;
    } cases[] = {
        {"written, flushed", [](RuntimeObject* i) { return FolderItemCreateBinaryFile(i, nullptr); },
         [](RuntimeObject* s) {
             BinaryStreamWriteLong(s, 1);
             BinaryStreamFlush(s);
         },
         true},
        {"written, closed", [](RuntimeObject* i) { return FolderItemOpenBinaryFile(i, 1); },
         [](RuntimeObject* s) {
             BinaryStreamSetPosition(s, 0, 4);
             BinaryStreamWriteLong(s, 2);
             BinaryStreamClose(s);
         },
         true},
        {"read, flushed and closed", [](RuntimeObject* i) { return FolderItemOpenBinaryFile(i, 0); },
         [](RuntimeObject* s) {
             EXPECT_EQ(1, BinaryStreamReadLong(s));
             EXPECT_EQ(2, BinaryStreamReadLong(s));
             BinaryStreamFlush(s);
             BinaryStreamClose(s);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HeldObject stream(c.open(item));
        ASSERT_NE(nullptr, stream.object);
        synced.Clear();
        c.use(stream);
        EXPECT_EQ(0, BinaryStreamLastErrorGetter(stream, 0));
        EXPECT_EQ(c.syncs, synced.Synced(path));
    }
}

}  // namespace
