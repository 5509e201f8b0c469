// What the tests of Unix folder items share: a scratch folder with helpers
// to make items, files, folders and links in it, and conversions between
// the runtime's strings and the test's.
#pragma once

#include "Common/Linux/FolderItemImpUnix.h"
#include "Common/files/FolderItemObject.h"

#include "support/AlertRecorder.h"
#include "support/ProgramRun.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>

inline string S(const std::string& text)
{
    return StringFromBytes(text.data(), (long)text.size(), kEncodingASCII);
}

inline std::string T(const string& text)
{
    return std::string((const char*)text.PString() + 1, (size_t)text.Length());
}

inline std::string PathOf(FolderItemImp* item)
{
    return item ? T(item->GetAbsolutePath()) : std::string("(nil)");
}

// The path of a FolderItem object's item, "(nil)" for nil; releases the
// object.
inline std::string TakePath(RuntimeObject* object)
{
    const std::string path = PathOf(FolderItemGetImp(object));
    RuntimeUnlockObject(object);
    return path;
}

typedef std::unique_ptr<FolderItemImp> ItemPtr;

class UnixFolderItemTest : public ::testing::Test {
protected:
    // The scratch folder's path, without a trailing "/".
    std::string Root() const { return mFolder.path(); }
    std::string At(const std::string& relative) const { return Root() + "/" + relative; }

    // An item made by the path constructor.
    ItemPtr Item(const std::string& path, bool* failed = nullptr)
    {
        return ItemPtr(new FolderItemImpUnix(S(path), failed));
    }
    FolderItemImpUnix* Unix(const ItemPtr& item) { return static_cast<FolderItemImpUnix*>(item.get()); }

    void MakeFolder(const std::string& relative) { ASSERT_EQ(mkdir(At(relative).c_str(), 0755), 0) << relative; }
    void MakeFile(const std::string& relative, const std::string& bytes = "", bool executable = false)
    {
        ASSERT_TRUE(WriteTestFile(At(relative), bytes, executable)) << relative;
    }
    void MakeLink(const std::string& relative, const std::string& target)
    {
        ASSERT_EQ(symlink(target.c_str(), At(relative).c_str()), 0) << relative;
    }
    bool Present(const std::string& relative) const
    {
        struct stat status;
        return lstat(At(relative).c_str(), &status) == 0;
    }
    mode_t ModeOf(const std::string& relative) const
    {
        struct stat status;
        return lstat(At(relative).c_str(), &status) == 0 ? status.st_mode : 0;
    }

    ScratchFolder mFolder;
};
