// Unix folder items: how paths are stored, names and parents, children,
// symbolic links, attributes, lengths and dates.
#include "UnixFolderItemFixture.h"

#include "Universal/DateImp/DateImp.h"

#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <limits.h>
#include <pwd.h>
#include <stdlib.h>
#include <time.h>

#include <set>
#include <vector>

namespace {

// The running program's folder with its final slash: "/opt/t/run" has its last slash at 6, so the
// first 7 characters, "/opt/t/", are kept. Empty if the link cannot be read.
std::string ExecutableFolder()
{
    std::vector<char> path(4096);
    const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
    if (n <= 0) return std::string();
    // readlink writes no terminating zero, so the text is built from the returned length.
    const std::string text(path.data(), (size_t)n);
    return text.substr(0, text.rfind('/') + 1);
}

TEST_F(UnixFolderItemTest, RelativeNamesLieInTheApplicationFolderWhateverTheWorkingDirectory)
{
    char* previous = getcwd(nullptr, 0);
    ASSERT_NE(previous, nullptr);
    // Moves away from the application folder, so an item that resolved its name against the
    // working directory would get a different path and fail below.
    ASSERT_EQ(chdir(Root().c_str()), 0);
    ItemPtr data = Item("data.txt");
    ItemPtr empty = Item("");
    ASSERT_EQ(chdir(previous), 0);
    free(previous);
    EXPECT_EQ(PathOf(data.get()), ExecutableFolder() + "data.txt");
    EXPECT_EQ(PathOf(empty.get()), ExecutableFolder()) << "the application folder itself";
}

TEST_F(UnixFolderItemTest, PathsNamesAndParents)
{
    MakeFolder("dir");
    MakeFile("dir/file", "x");
    MakeFile("file.txt");
    const std::string r = Root();
    // A path that names an existing folder gains a final slash when stored; a missing one keeps
    // the form it was given. The "/a" row therefore needs a machine with no folder of that name.
    const struct {
        std::string given, stored, name, parent;
    } cases[] = {
        {r + "/dir", r + "/dir/", "dir", r + "/"},
        {r + "/dir/", r + "/dir/", "dir", r + "/"},
        {r + "/dir/file", r + "/dir/file", "file", r + "/dir/"},
        {r + "/missing", r + "/missing", "missing", r + "/"},
        {r + "/missing/", r + "/missing/", "missing", r + "/"},
        // Never normalised.
        {r + "/dir/../file.txt", r + "/dir/../file.txt", "file.txt", r + "/dir/../"},
        {r + "//dir", r + "//dir/", "dir", r + "//"},
        {"/a", "/a", "a", "/"},
        {"/", "/", "", "(nil)"},
    };
    for (const auto& c : cases) {
        ItemPtr item = Item(c.given);
        EXPECT_EQ(PathOf(item.get()), c.stored) << c.given;
        EXPECT_EQ(T(item->GetName()), c.name) << c.given;
        EXPECT_EQ(item->GetName().GetEncoding(), kEncodingASCII);
        EXPECT_EQ(T(item->GetDisplayName()), c.name) << c.given;
        // The root has no parent: GetParent gives null there, which PathOf writes as "(nil)".
        ItemPtr parent(item->GetParent());
        EXPECT_EQ(PathOf(parent.get()), c.parent) << c.given;
        // None of these questions may record an error, not even for the missing paths.
        EXPECT_EQ(item->mLastErrorCode, 0) << c.given;
    }
}

TEST_F(UnixFolderItemTest, TheErrorFlagReportsFailuresOtherThanAMissingFile)
{
    MakeFile("file");
    // The flag is both input and output. Where a change is expected it starts at the opposite
    // value, and the third row would catch an item that simply cleared the flag on success.
    const struct {
        std::string relative;
        bool preset, expected;
    } cases[] = {
        {"missing", true, false},    // ENOENT clears it
        {"file/below", false, true},  // ENOTDIR sets it
        {"file", true, true},         // a successful status leaves it alone
        {"file", false, false},
    };
    for (const auto& c : cases) {
        bool failed = c.preset;
        Item(At(c.relative), &failed);
        EXPECT_EQ(failed, c.expected) << c.relative;
    }
}

TEST_F(UnixFolderItemTest, ChildrenByIndexAndByName)
{
    MakeFolder("dir");
    for (const char* name : {"a", "b", ".hidden"}) MakeFile(std::string("dir/") + name);
    MakeFolder("dir/sub");
    ItemPtr dir = Item(At("dir"));
    ASSERT_EQ(dir->GetChildCount(), 4) << "hidden entries count, . and .. do not";
    // Directory order is not fixed, so the names are gathered in a set. Four indices must yield
    // four different names, which also rules out an entry given twice.
    std::set<std::string> names;
    for (int32_t i = 0; i < 4; ++i) {
        ItemPtr child(dir->GetChildByIndex(i, 64));
        ASSERT_NE(child, nullptr);
        names.insert(T(child->GetName()));
        EXPECT_EQ(PathOf(child.get()).substr(0, At("dir/").size()), At("dir/"));
    }
    EXPECT_EQ(names, (std::set<std::string>{"a", "b", ".hidden", "sub"}));
    // 4 is the first index past the end. The negative ones must be refused as well, not treated as
    // the start of the list.
    for (int32_t index : {4, 5, -1, INT32_MIN}) EXPECT_EQ(dir->GetChildByIndex(index, 0), nullptr) << index;

    // A folder path stored without its "/" still joins with one.
    FolderItemImpUnix bare(S(At("dir")), FolderItemImpUnix::kPathAsGiven);
    ItemPtr first(bare.GetChildByIndex(0, 0));
    ASSERT_NE(first, nullptr);
    // Index 0 may be any of the entries, so existence is what can be checked. Joined without a
    // slash, "dir" and "a" would give "dira", which does not exist.
    EXPECT_TRUE(first->Exists()) << PathOf(first.get());
    ItemPtr named(bare.GetChildByName(S("a"), 0));
    EXPECT_EQ(PathOf(named.get()), At("dir/a"));

    ItemPtr self(dir->GetChildByName(S("."), 0));
    EXPECT_EQ(PathOf(self.get()), At("dir/"));
    // The parent's own stored path comes back, not "dir/../", although paths given as text keep
    // their dots.
    ItemPtr up(dir->GetChildByName(S(".."), 0));
    ItemPtr parent(dir->GetParent());
    EXPECT_EQ(PathOf(up.get()), PathOf(parent.get()));
    // A name that is not there yet still gives an item, so null is kept for a refused name or a
    // parent that is no existing folder.
    ItemPtr missing(dir->GetChildByName(S("new"), 0));
    EXPECT_EQ(PathOf(missing.get()), At("dir/new"));
    EXPECT_FALSE(missing->Exists());

    ItemPtr file = Item(At("dir/a"));
    EXPECT_EQ(file->GetChildByName(S("x"), 0), nullptr) << "a file has no children";
    EXPECT_EQ(file->GetChildCount(), 0) << "a file cannot be listed";
    ItemPtr gone = Item(At("nothing"));
    EXPECT_EQ(gone->GetChildByName(S("x"), 0), nullptr);
}

TEST_F(UnixFolderItemTest, AChildNameNeverReachesOutsideItsFolder)
{
    MakeFolder("dir");
    // The file really exists, so "../secret" is refused for its form and not because nothing is
    // found.
    MakeFile("secret");
    ItemPtr dir = Item(At("dir"));
    // The last name is built with a length of 3 to keep its zero byte. A C call would stop there
    // and see just "a", a different name from the one asked for.
    for (const std::string& name : {std::string("../secret"), std::string("a/b"), std::string("/etc/passwd"), std::string("a\0b", 3)})
        EXPECT_EQ(dir->GetChildByName(S(name), 0), nullptr) << name;
    ItemPtr dots(dir->GetChildByName(S("..."), 0));
    EXPECT_EQ(PathOf(dots.get()), At("dir/...")) << "an ordinary name";
}

TEST_F(UnixFolderItemTest, SymbolicLinksAreSeenAndResolved)
{
    MakeFile("target", "data");
    MakeFolder("dir");
    MakeFolder("x");
    MakeLink("link", "target");
    MakeLink("dangling", "nothing here");
    MakeLink("absolute", At("target"));
    MakeLink("dirlink", "dir");
    // A relative target is joined to the folder holding the link, and the dots stay: "x/" and
    // "../y" give "x/../y".
    MakeLink("x/link", "../y");

    // Existence follows the link, so a dangling one is an alias that does not exist. The resolved
    // path is stored like any other, which is why the link to a folder ends in a slash.
    const struct {
        std::string relative;
        bool exists;
        std::string resolved;
    } cases[] = {
        {"link", true, At("target")},
        {"dangling", false, At("nothing here")},
        {"absolute", true, At("target")},
        {"dirlink", true, At("dir/")},
        {"x/link", false, At("x/../y")},
    };
    for (const auto& c : cases) {
        ItemPtr item = Item(At(c.relative));
        EXPECT_TRUE(item->IsAlias()) << c.relative;
        EXPECT_EQ(item->Exists(), c.exists) << c.relative;
        ItemPtr resolved(item->ResolveAlias(64));
        EXPECT_EQ(PathOf(resolved.get()), c.resolved) << c.relative;
    }
    ItemPtr plain = Item(At("target"));
    EXPECT_FALSE(plain->IsAlias());
    // Null says there was nothing to resolve; the item itself is not handed back.
    EXPECT_EQ(plain->ResolveAlias(64), nullptr);

    // Children by index are resolved only when asked.
    ItemPtr x = Item(At("x"));
    // The folder holds one entry, so index 0 is the link in both calls and only the second
    // argument makes the answers differ.
    ItemPtr unresolved(x->GetChildByIndex(0, 0)), resolved(x->GetChildByIndex(0, 64));
    EXPECT_EQ(PathOf(unresolved.get()), At("x/link"));
    EXPECT_EQ(PathOf(resolved.get()), At("x/../y"));
}

TEST_F(UnixFolderItemTest, PermissionsOwnersAndVisibility)
{
    MakeFile("file", "12345");
    MakeFile(".hidden");
    ASSERT_EQ(chmod(At("file").c_str(), 0640), 0);
    ItemPtr file = Item(At("file"));
    EXPECT_EQ(file->GetPermissions(), (int32_t)(S_IFREG | 0640)) << "the whole mode";
    // The file-type bits that GetPermissions returns are accepted here too, so a value that was
    // read can be written back.
    EXPECT_TRUE(file->SetPermissions(S_IFREG | 0604));
    EXPECT_EQ(ModeOf("file") & 07777, 0604u);

    struct stat status;
    ASSERT_EQ(stat(At("file").c_str(), &status), 0);
    EXPECT_EQ(T(file->GetOwner()), getpwuid(status.st_uid)->pw_name);
    EXPECT_EQ(T(file->GetGroup()), getgrgid(status.st_gid)->gr_name);
    // Giving a file to another user needs root, so an ordinary run skips this part.
    if (geteuid() == 0) {
        EXPECT_TRUE(file->SetOwner(S("nobody")));
        EXPECT_TRUE(file->SetGroup(S(getgrgid(getpwnam("nobody")->pw_gid)->gr_name)));
        ASSERT_EQ(stat(At("file").c_str(), &status), 0);
        EXPECT_EQ(status.st_uid, getpwnam("nobody")->pw_uid);
        EXPECT_EQ(status.st_gid, getpwnam("nobody")->pw_gid);
        EXPECT_EQ(T(file->GetOwner()), "nobody");
    }
    // Read again because the root part above may have changed both ids; this is the state that the
    // failed calls must leave alone.
    ASSERT_EQ(stat(At("file").c_str(), &status), 0);
    EXPECT_FALSE(file->SetOwner(S("no-such-user-here")));
    EXPECT_FALSE(file->SetGroup(S("no-such-group-here")));
    struct stat after;
    ASSERT_EQ(stat(At("file").c_str(), &after), 0);
    EXPECT_EQ(after.st_uid, status.st_uid);
    EXPECT_EQ(after.st_gid, status.st_gid);

    ItemPtr missing = Item(At("missing"));
    EXPECT_EQ(missing->GetPermissions(), 0);
    EXPECT_EQ(T(missing->GetOwner()), "");
    EXPECT_EQ(missing->mLastErrorCode, 0) << "these record nothing";
    // True even for a missing file, so this answer cannot stand in for Exists.
    EXPECT_TRUE(missing->IsCurrentlyReadable());

    EXPECT_TRUE(file->GetVisible());
    ItemPtr hidden = Item(At(".hidden"));
    // Visibility comes from the leading dot of the name.
    EXPECT_FALSE(hidden->GetVisible());
    EXPECT_FALSE(file->GetLocked());
    // Locking and setting a creation date are not carried out for these items; the setters say so
    // by returning false.
    EXPECT_FALSE(file->SetLocked(true));
    EXPECT_FALSE(file->SetCreationDate(0));
}

// The length is a 32-bit value: a file longer than the largest one has no
// length it can give, and reads -1 with EOVERFLOW, never another length.
TEST_F(UnixFolderItemTest, LengthsAboveTheLargestIntegerReadAsMinusOne)
{
    MakeFile("small", "12345");
    ItemPtr small = Item(At("small"));
    EXPECT_EQ(small->GetLength(), 5);

    // Cut to 32 bits, 5 << 30 (5368709120) would read as 1073741824, a believable length, and 3 <<
    // 30 as a negative one. The last row shows that the largest value itself is still a valid
    // length without an error.
    const struct {
        const char* name;
        off_t size;
        int32_t length;
        int32_t error;
    } sparse[] = {{"three", (off_t)3 << 30, -1, EOVERFLOW},
                  {"five", (off_t)5 << 30, -1, EOVERFLOW},
                  {"past the edge", (off_t)INT32_MAX + 1, -1, EOVERFLOW},
                  {"edge", (off_t)INT32_MAX, INT32_MAX, 0}};
    for (const auto& s : sparse) {
        const int file = open(At(s.name).c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(file, 0);
        ASSERT_EQ(ftruncate(file, s.size), 0) << "sparse files";
        close(file);
        ItemPtr item = Item(At(s.name));
        EXPECT_EQ(item->GetLength(), s.length) << s.name;
        EXPECT_EQ(item->mLastErrorCode, s.error) << s.name;
    }

    ItemPtr missing = Item(At("missing"));
    // A missing file reads 0 where an overlong one reads -1, so the error code is what tells a
    // missing file from an empty one.
    EXPECT_EQ(missing->GetLength(), 0);
    EXPECT_EQ(missing->mLastErrorCode, ENOENT);
}

// Seconds from 1904-01-01 00:00 to the local wall-clock time of `t`, worked
// out independently of the runtime's calendar (days from the civil date).
double LocalSecondsSince1904(time_t t)
{
    tm local;
    localtime_r(&t, &local);
    // Counts years from March, so that a leap day falls at the end of its year; January and
    // February belong to the year before. 1904-01-01 becomes year 1903, era 4, year of era 303,
    // day 306, in all 695361. The starting point cancels out when two results are subtracted.
    auto days = [](long y, long m, long d) {
        y -= m <= 2;
        const long era = y / 400, yoe = y - era * 400;
        const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
        return era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy;
    };
    // tm_year counts from 1900 and tm_mon from 0. For 2024-01-01 the difference is 739191 - 695361
    // = 43830 days.
    const long day = days(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) - days(1904, 1, 1);
    return day * 86400.0 + local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

TEST_F(UnixFolderItemTest, DatesFollowTheLocalTimeOfTheirOwnMomentInAnyZone)
{
    MakeFile("file");
    ItemPtr file = Item(At("file"));
    const char* previous = getenv("TZ");
    // Copied before the loop, because setenv may invalidate the pointer getenv returned.
    const std::string saved = previous ? previous : "";
    // Zones with and without daylight saving; the moments lie in winter and
    // in summer, so a conversion by today's offset is wrong for one of them.
    const char* zones[] = {"UTC0", "JST-9", "EST5EDT,M3.2.0,M11.1.0", "CET-1CEST,M3.5.0,M10.5.0/3",
                           "<+0530>-5:30", "AEST-10AEDT,M10.1.0,M4.1.0/3"};
    const time_t moments[] = {1610712000 /* 2021-01-15 12:00 UTC */, 1626350400 /* 2021-07-15 12:00 UTC */,
                              636267967 /* 1990-03-01 05:06:07 UTC */, 4102444800 /* 2100-01-01 */};
    // In these strings the number is what must be added to local time to reach UTC, so "JST-9"
    // lies nine hours ahead of it.
    for (const char* zone : zones) {
        setenv("TZ", zone, 1);
        // localtime_r need not look at TZ again by itself, so each change is followed by tzset.
        tzset();
        for (time_t moment : moments) {
            // Sets the modification time, the second entry, and leaves the access time as it is.
            const timespec times[2] = {{0, UTIME_OMIT}, {moment, 0}};
            ASSERT_EQ(utimensat(AT_FDCWD, At("file").c_str(), times, 0), 0);
            const double date = file->GetModificationDate();
            EXPECT_EQ(date, LocalSecondsSince1904(moment)) << zone << " " << moment;

            // The fraction must be dropped, not rounded: 61.75 seconds later is stored as 61 and
            // would be 62 if rounded.
            EXPECT_TRUE(file->SetModificationDate(date + 61.75));
            struct stat status;
            ASSERT_EQ(stat(At("file").c_str(), &status), 0);
            EXPECT_EQ(status.st_mtime, moment + 61) << zone << " " << moment;
            EXPECT_EQ(file->GetModificationDate(), date + 61) << "to the second";
        }
    }
    // The environment is shared by the whole process, so later tests would otherwise run in the
    // last zone. A variable that was not set is removed, not left behind empty.
    if (previous)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();

    const double now = DateImp::CurrentTotalSeconds();
    // Setting the modification date in the loop also updated the status-change time, which is why
    // it is recent. The comparison comes after the zone is restored, so both values use the same
    // one.
    EXPECT_NEAR(file->GetCreationDate(), now, 30) << "the status-change time";
    ItemPtr missing = Item(At("missing"));
    EXPECT_EQ(missing->GetModificationDate(), 0);
    EXPECT_EQ(missing->mLastErrorCode, ENOENT);
    EXPECT_FALSE(missing->SetModificationDate(now));
}

TEST_F(UnixFolderItemTest, AssignmentCopiesThePathAndRefusesVirtualItems)
{
    // A bare item that differs in calling itself virtual, which is the property the assignment
    // refuses.
    class VirtualItem : public FolderItemImp {
    public:
        VirtualItem() : FolderItemImp(string()) {}
        bool IsVirtual() const override { return true; }
    };
    ItemPtr a = Item(At("a")), b = Item(At("b"));
    *a = *b;
    EXPECT_EQ(PathOf(a.get()), At("b"));
    VirtualItem inside;
    AlertRecorder alerts;
    *a = inside;
    EXPECT_TRUE(alerts.firedOnce("../Common/FolderItemImpUnix", 0, "not other.IsVirtual()"));
    // The refused assignment leaves the path from the earlier one in place.
    EXPECT_EQ(PathOf(a.get()), At("b"));
    ItemPtr clone(b->Clone());
    EXPECT_EQ(PathOf(clone.get()), At("b"));
}

}  // namespace
