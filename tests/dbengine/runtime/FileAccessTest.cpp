// The database container's suite. Every case runs on each kind of container
// listed in kKinds: a plain folder of the host's file system reached by the
// engine's own items, the same folder reached through the core's folder
// items (as the plug-in is handed them), and a file holding a virtual volume
// whose root holds the database's files.
#include "dbengine/storage/TovikFileAccess.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "Common/Linux/FolderItemImpUnix.h"
#include "Universal/VirtualVolumes/VHFS.h"
#include "dbengine/StorageTesting.h"
#include "dbengine/storage/TovikCoreFolderItem.h"
#include "dbengine/storage/TovikFolderItem.h"
#include "dbengine/storage/TovikPlainFolderItem.h"
#include "dbengine/storage/TovikStream.h"
#include "dbengine/storage/UnixFolderItemImpVirtual.h"
#include "support/ProgramRun.h"

namespace {

// A kind of container: where its files live and how to reach them.
struct ContainerKind {
    const char* name;
    // The item naming a database inside `scratch`: an existing, empty one.
    TovikFolderItem* (*makeDatabase)(const std::string& scratch);
    // The files lie inside a volume, not in a folder of the host.
    bool inVolume;
};

TovikFolderItem* PlainFolderDatabase(const std::string& scratch)
{
    std::string path = scratch + "/db";
    mkdir(path.c_str(), 0700);
    return new TovikPlainFolderItem(string(path.c_str()));
}

TovikFolderItem* CoreFolderDatabase(const std::string& scratch)
{
    std::string path = scratch + "/db";
    mkdir(path.c_str(), 0700);
    return new TovikCoreFolderItem(new FolderItemImpUnix(string(path.c_str()), nullptr));
}

// The database's volume file, made empty by a container allowed to create it.
TovikFolderItem* VolumeFileDatabase(const std::string& scratch)
{
    std::string path = scratch + "/db";
    TovikCoreFolderItem* item = new TovikCoreFolderItem(new FolderItemImpUnix(string(path.c_str()), nullptr));
    TovikFileAccess made(item, true);
    EXPECT_NE(nullptr, made.GetVolume());
    return item;
}

const ContainerKind kKinds[] = {{"PlainFolder", PlainFolderDatabase, false},
                                {"CoreFolderItem", CoreFolderDatabase, false},
                                {"VirtualVolume", VolumeFileDatabase, true}};

std::vector<std::string> Names(const SimpleVector<string>& names)
{
    std::vector<std::string> list;
    for (unsigned long i = 0; i < names.count; ++i)
        list.push_back(Str(names.items[i]));
    return list;
}

class Container : public testing::TestWithParam<ContainerKind> {
protected:
    void SetUp() override
    {
        mItem.reset(GetParam().makeDatabase(mScratch.path()));
        mAccess.reset(new TovikFileAccess(mItem.get(), false));
        ASSERT_NE(nullptr, mAccess->GetFolder());
    }

    // Creates a file holding `bytes` through the container.
    void Put(const char* name, const std::string& bytes)
    {
        std::unique_ptr<TovikStream> stream(mAccess->OpenFile(string(name), true, false));
        ASSERT_NE(nullptr, stream);
        ASSERT_TRUE(stream->WriteData(bytes.data(), (long)bytes.size()));
    }

    std::string Get(const char* name)
    {
        std::unique_ptr<TovikStream> stream(mAccess->OpenFile(string(name), false, true));
        if (!stream)
            return "<none>";
        std::string bytes((size_t)stream->GetLength(), '\0');
        if (!stream->ReadData(&bytes[0], (long)bytes.size(), nullptr))
            return "<unreadable>";
        return bytes;
    }

    // Every child of the folder, in the folder's own order.
    std::vector<std::string> Children()
    {
        std::vector<std::string> names;
        TovikFolderItem* folder = mAccess->GetFolder();
        for (long i = 0; i < folder->GetChildCount(); ++i) {
            std::unique_ptr<TovikFolderItem> child(folder->GetChildByIndex(i, 64));
            names.push_back(Str(child->GetName()));
        }
        return names;
    }

    // The core item of the database's folder.
    FolderItemImp* CoreFolder()
    {
        TovikCoreFolderItem* folder = dynamic_cast<TovikCoreFolderItem*>(mAccess->GetFolder());
        return folder ? folder->Item() : nullptr;
    }

    // A file's bytes read past the container: from the host's folder, or
    // through a new item of the volume.
    std::string ReadDirect(const char* name)
    {
        if (!GetParam().inVolume)
            return ReadTestFile(mScratch.path() + "/db/" + name);
        std::unique_ptr<FolderItemImp> child(CoreFolder()->GetChildByName(string(name), 64));
        std::unique_ptr<RandomAccessMechanism> stream(child->OpenFile(true, false));
        if (!stream)
            return "<none>";
        std::string bytes((size_t)stream->GetLength(), '\0');
        int count = 0;
        if (!bytes.empty() && (!stream->ReadData(&bytes[0], (int)bytes.size(), &count) || count != (int)bytes.size()))
            return "<unreadable>";
        return bytes;
    }

    // A folder of the database holding one file.
    void MakeFolderHolding(const char* folder, const char* file, const std::string& bytes)
    {
        if (!GetParam().inVolume) {
            std::string path = mScratch.path() + "/db/" + folder;
            ASSERT_EQ(0, mkdir(path.c_str(), 0700));
            ASSERT_TRUE(WriteTestFile(path + "/" + file, bytes));
            return;
        }
        std::unique_ptr<FolderItemImp> made(CoreFolder()->GetChildByName(string(folder), 64));
        ASSERT_TRUE(made->CreateFolder());
        std::unique_ptr<FolderItemImp> inner(made->GetChildByName(string(file), 64));
        std::unique_ptr<RandomAccessMechanism> stream(inner->CreateFile(string("")));
        ASSERT_NE(nullptr, stream);
        ASSERT_TRUE(stream->WriteData(bytes.data(), (int)bytes.size()));
    }

    // The file inside a folder of the database.
    std::string ReadInside(const char* folder, const char* file)
    {
        if (!GetParam().inVolume)
            return ReadTestFile(mScratch.path() + "/db/" + folder + "/" + file);
        std::unique_ptr<FolderItemImp> above(CoreFolder()->GetChildByName(string(folder), 64));
        std::unique_ptr<FolderItemImp> inner(above->GetChildByName(string(file), 64));
        std::unique_ptr<RandomAccessMechanism> stream(inner->OpenFile(true, false));
        if (!stream)
            return "<none>";
        std::string bytes((size_t)stream->GetLength(), '\0');
        stream->ReadData(&bytes[0], (int)bytes.size(), nullptr);
        return bytes;
    }

    ScratchFolder mScratch;
    std::unique_ptr<TovikFolderItem> mItem;
    std::unique_ptr<TovikFileAccess> mAccess;
};

}  // namespace

TEST_P(Container, AnExistingFolderIsUsedAndNothingIsCreatedUntilAFileIsOpened)
{
    EXPECT_TRUE(Children().empty());
    EXPECT_FALSE(mAccess->ContainsFile(string("t.dat")));
    EXPECT_EQ(nullptr, mAccess->OpenFile(string("t.dat"), false, true));
    EXPECT_EQ(nullptr, mAccess->OpenFile(string("t.dat"), false, false));
    EXPECT_TRUE(Children().empty());

    Put("t.dat", "abc");
    EXPECT_TRUE(mAccess->ContainsFile(string("t.dat")));
    EXPECT_EQ("abc", Get("t.dat"));
    Put("t.dat", "X");
    EXPECT_EQ("Xbc", Get("t.dat")) << "an existing file is opened, not replaced";
    EXPECT_EQ(std::vector<std::string>{"t.dat"}, Children());

    ASSERT_TRUE(mAccess->CreateFile(string("t.dat")));
    EXPECT_EQ("", Get("t.dat")) << "CreateFile starts over";
    ASSERT_TRUE(mAccess->DeleteFile(string("t.dat")));
    EXPECT_FALSE(mAccess->ContainsFile(string("t.dat")));
    EXPECT_FALSE(mAccess->DeleteFile(string("t.dat")));
}

// A file that exists but will not open is left alone, even with creation
// allowed.
TEST_P(Container, AFileThatExistsButWillNotOpenIsNeverReplaced)
{
    MakeFolderHolding("t.dat", "inside", "kept");
    EXPECT_EQ(nullptr, mAccess->OpenFile(string("t.dat"), true, false));
    EXPECT_EQ("kept", ReadInside("t.dat", "inside"));
}

TEST_P(Container, StreamsAreBigEndianDoublesIncluded)
{
    {
        std::unique_ptr<TovikStream> stream(mAccess->OpenFile(string("n"), true, false));
        ASSERT_NE(nullptr, stream);
        ASSERT_TRUE(stream->WriteDouble(1.0));
        ASSERT_TRUE(stream->WriteLong(0x01020304));
    }
    EXPECT_EQ(std::string("\x3F\xF0\0\0\0\0\0\0\x01\x02\x03\x04", 12), Get("n"));
    std::unique_ptr<TovikStream> stream(mAccess->OpenFile(string("n"), false, true));
    double number = 0;
    long word = 0;
    ASSERT_TRUE(stream->ReadDouble(number));
    ASSERT_TRUE(stream->ReadLong(word));
    EXPECT_EQ(1.0, number);
    EXPECT_EQ(0x01020304, word);
    EXPECT_FALSE(stream->WriteLong(5)) << "opened read-only";
    EXPECT_FALSE(stream->SetLength(0));
}

// A flush hands every write to the system, through any buffering the
// folder item's own streams do: the file holds them while still open.
TEST_P(Container, FlushedWritesReachTheFileBeforeItCloses)
{
    std::unique_ptr<TovikStream> stream(mAccess->OpenFile(string("f"), true, false));
    ASSERT_NE(nullptr, stream);
    ASSERT_TRUE(stream->WriteData("abcdef", 6));
    ASSERT_TRUE(stream->FlushToDisk());
    EXPECT_EQ("abcdef", ReadDirect("f"));
    ASSERT_TRUE(stream->SetLength(2));
    ASSERT_TRUE(stream->SeekFromStart(4));
    ASSERT_TRUE(stream->WriteData("Z", 1));
    ASSERT_TRUE(stream->FlushToDisk());
    EXPECT_EQ(std::string("ab\0\0Z", 5), ReadDirect("f"));
}

TEST_P(Container, FindFilesMatchesThePrefixIgnoringCaseInTheFolderOrder)
{
    for (const char* name : {"customers.dat", "Orders.dat", "Customers.map", "Customers"})
        Put(name, "");
    std::vector<std::string> expected;
    for (const std::string& name : Children())
        if (name != "Orders.dat" && name != "Customers")
            expected.push_back(name);

    SimpleVector<string> names;
    names.push_back(string("stale"));
    mAccess->FindFiles(string("Customers."), names);
    EXPECT_EQ(expected, Names(names));
    mAccess->FindFiles(string(""), names);
    EXPECT_EQ(Children(), Names(names));
    mAccess->FindFiles(string("none"), names);
    EXPECT_TRUE(Names(names).empty());
}

// Table and index names become file names: a name that could reach outside
// the folder is refused by every operation.
TEST_P(Container, NamesThatWouldLeaveTheFolderAreRefused)
{
    Put("victim", "safe");
    const string bad[] = {string(""),
                          string("."),
                          string(".."),
                          string("/"),
                          string("../out"),
                          string("a/b"),
                          StringFromBytes("a\0b", 3, kEncodingUnknown)};
    for (const string& name : bad) {
        SCOPED_TRACE(Str(name));
        EXPECT_FALSE(TovikFileAccess::IsValidFileName(name));
        EXPECT_EQ(nullptr, mAccess->OpenFile(name, true, false));
        EXPECT_FALSE(mAccess->ContainsFile(name));
        EXPECT_FALSE(mAccess->CreateFile(name));
        EXPECT_FALSE(mAccess->DeleteFile(name));
    }
    std::unique_ptr<TovikStream> upward(mAccess->OpenFile(string("../db/victim"), true, false));
    EXPECT_EQ(nullptr, upward);
    EXPECT_EQ("safe", Get("victim"));
    EXPECT_EQ(std::vector<std::string>{"victim"}, Children());
    EXPECT_TRUE(TovikFileAccess::IsValidFileName(string("..a")));
    EXPECT_TRUE(TovikFileAccess::IsValidFileName(string("t.idx.dat")));
}

// A table's files kept through the container read back after reopening.
TEST_P(Container, HoldsATableAcrossReopening)
{
    for (int round = 0; round < 2; ++round) {
        TovikStream* records = mAccess->OpenFile(string("t.dat"), true, false);
        TovikStream* map = mAccess->OpenFile(string("t.map"), true, false);
        ASSERT_NE(nullptr, records);
        ASSERT_NE(nullptr, map);
        TovikStorage storage(records, map);
        OwnedRow row{{1, Int(round)}, {2, Dbl(0.5)}};
        ASSERT_TRUE(storage.AddNewRecord((unsigned long)round + 1, row.values));
        EXPECT_EQ(round == 0 ? "1=1:3:0|2:7:0.5\n" : "1=1:3:0|2:7:0.5\n2=1:3:1|2:7:0.5\n",
                  ScanRows(storage));
    }
    // One container holds the place at a time: the first goes first.
    mAccess.reset();
    mAccess.reset(new TovikFileAccess(mItem.get(), false));
    TovikStorage storage(mAccess->OpenFile(string("t.dat"), false, true),
                         mAccess->OpenFile(string("t.map"), false, true));
    EXPECT_TRUE(storage.GoToRowID(2, false));
    EXPECT_EQ("1:3:1|2:7:0.5", CurrentRow(storage));
}

INSTANTIATE_TEST_SUITE_P(Kinds,
                         Container,
                         testing::ValuesIn(kKinds),
                         [](const testing::TestParamInfo<ContainerKind>& info) {
                             return std::string(info.param.name);
                         });

// Setting up: only an existing folder makes a container here; without one
// every operation fails and nothing is created.
TEST(ContainerSetup, AMissingFolderIsNotADatabase)
{
    ScratchFolder scratch;
    TovikPlainFolderItem missing(string((scratch / "none").c_str()));
    TovikFileAccess access(&missing, false);
    EXPECT_EQ(nullptr, access.GetFolder());
    EXPECT_EQ(nullptr, access.OpenFile(string("t.dat"), true, false));
    EXPECT_FALSE(access.ContainsFile(string("t.dat")));
    EXPECT_FALSE(access.CreateFile(string("t.dat")));
    EXPECT_FALSE(access.DeleteFile(string("t.dat")));
    SimpleVector<string> names;
    names.push_back(string("stale"));
    access.FindFiles(string(""), names);
    EXPECT_EQ(0u, names.count);
    struct stat status;
    EXPECT_NE(0, stat((scratch / "none").c_str(), &status));

    TovikFileAccess none(nullptr, true);
    EXPECT_EQ(nullptr, none.GetFolder());
}

namespace {

TovikCoreFolderItem* HostItem(const std::string& path)
{
    return new TovikCoreFolderItem(new FolderItemImpUnix(string(path.c_str()), nullptr));
}

bool HostExists(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0;
}

}  // namespace

// A file item is a volume file: opened when it holds a volume (create or
// not), made when missing and creation is allowed, never made otherwise.
TEST(ContainerSetup, AVolumeFileIsOpenedOrMadeOnlyWhenAsked)
{
    ScratchFolder scratch;
    std::unique_ptr<TovikFolderItem> item(HostItem(scratch / "Data"));
    {
        TovikFileAccess none(item.get(), false);
        EXPECT_EQ(nullptr, none.GetFolder());
        EXPECT_FALSE(HostExists(scratch / "Data")) << "nothing is created without create";
    }
    {
        TovikFileAccess made(item.get(), true);
        ASSERT_NE(nullptr, made.GetVolume());
        ASSERT_NE(nullptr, made.GetFolder());
        EXPECT_TRUE(made.GetFolder()->IsVirtual());
        std::unique_ptr<TovikStream> stream(made.OpenFile(string("t.dat"), true, false));
        ASSERT_NE(nullptr, stream);
        ASSERT_TRUE(stream->WriteData("kept", 4));
    }
    EXPECT_FALSE(ReadTestFile(scratch / "Data").empty());
    TovikFileAccess opened(item.get(), false);
    ASSERT_NE(nullptr, opened.GetVolume()) << "a valid volume is opened without create";
    SimpleVector<string> names;
    opened.FindFiles(string(""), names);
    EXPECT_EQ(std::vector<std::string>{"t.dat"}, Names(names));
}

// A file that holds no volume is moved aside under the first free " old"
// name and never overwritten; a plain file is not taken as a volume without
// create.
TEST(ContainerSetup, AFileHoldingNoVolumeIsMovedAside)
{
    ScratchFolder scratch;
    ASSERT_TRUE(WriteTestFile(scratch / "Data", "text one"));
    std::unique_ptr<TovikFolderItem> item(HostItem(scratch / "Data"));
    {
        TovikFileAccess none(item.get(), false);
        EXPECT_EQ(nullptr, none.GetFolder());
        EXPECT_EQ("text one", ReadTestFile(scratch / "Data"));
    }
    struct Round {
        const char* text;
        const char* aside;
    };
    for (const Round& round : {Round{nullptr, "Data old"}, Round{"text two", "Data old 1"}}) {
        if (round.text)
            ASSERT_TRUE(WriteTestFile(scratch / "Data", round.text));
        TovikFileAccess made(item.get(), true);
        ASSERT_NE(nullptr, made.GetVolume()) << round.aside;
        EXPECT_EQ("Data", Str(item->GetName())) << "the item names its former place again";
    }
    EXPECT_EQ("text one", ReadTestFile(scratch / "Data old"));
    EXPECT_EQ("text two", ReadTestFile(scratch / "Data old 1"));
    TovikFileAccess reopened(item.get(), false);
    EXPECT_NE(nullptr, reopened.GetVolume()) << "Data is a volume file now";

    // With every " old" name taken, nothing is moved and nothing is made.
    ASSERT_TRUE(WriteTestFile(scratch / "Full", "full"));
    ASSERT_TRUE(WriteTestFile(scratch / "Full old", ""));
    for (int n = 1; n < 100; ++n)
        ASSERT_TRUE(WriteTestFile(scratch / ("Full old " + std::to_string(n)), ""));
    std::unique_ptr<TovikFolderItem> full(HostItem(scratch / "Full"));
    TovikFileAccess refused(full.get(), true);
    EXPECT_EQ(nullptr, refused.GetFolder());
    EXPECT_EQ("full", ReadTestFile(scratch / "Full"));
    EXPECT_FALSE(HostExists(scratch / "Full old 100"));
}

// The root of a volume the plug-in opened is used as the folder, and the
// container takes the volume over (deleting it with itself).
TEST(ContainerSetup, TheVolumeOfThePluginsOwnItemIsTakenOver)
{
    ScratchFolder scratch;
    std::unique_ptr<TovikFolderItem> file(HostItem(scratch / "Data"));
    { TovikFileAccess made(file.get(), true); }
    std::unique_ptr<TovikFolderItem> opener(file->Clone());
    RandomAccessMechanism* stream = opener->OpenVolumeStream();
    ASSERT_NE(nullptr, stream);
    stream->SetBigEndian();
    stream->swapDoubles = 1;
    VHFSVolume* volume = new VHFSVolume(stream, true);
    ASSERT_TRUE(volume->IsValid());
    std::unique_ptr<TovikFolderItem> root(
        new TovikCoreFolderItem(new UnixFolderItemImpVirtual(volume, volume->GetRoot())));
    EXPECT_EQ(volume, root->PluginVolume());
    TovikFileAccess access(root.get(), false);
    EXPECT_EQ(volume, access.GetVolume());
    ASSERT_NE(nullptr, access.GetFolder());
    EXPECT_TRUE(access.CreateFile(string("t.dat")));
    EXPECT_TRUE(access.ContainsFile(string("T.DAT")));
    root.reset();  // the caller's item goes before the container that owns the volume

    std::unique_ptr<TovikFolderItem> host(HostItem(scratch.path()));
    EXPECT_EQ(nullptr, host->PluginVolume()) << "a host folder has no volume";
    EXPECT_FALSE(host->IsVirtual());
}
