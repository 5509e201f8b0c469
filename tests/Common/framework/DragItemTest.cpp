// The DragItem class as compiled code uses it: items with their own
// flavours, typed data behind its four-character type, the rectangles
// AddItem commits; and the URI lists other applications drop, read into
// folder item paths.
#include "Common/framework/DragItem.h"

#include <gtest/gtest.h>

#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "Common/Linux/GTKDragHelper.h"
#include "support/EntryStrings.h"
#include "support/HeldObject.h"

namespace {

using S = ArgText;

TEST(DragItemTest, ItemsKeepTheirOwnFlavours)
{
    HeldObject held(&CreateNewDragItem(10, 20, 30, 40)->header);
    RuntimeObject* item = held;
    EXPECT_EQ(DragItemNextItem(item), 0) << "a new item has one item";
    EXPECT_EQ(DragItemTextAvailable(item), 0);
    EXPECT_EQ(TakeText(dragItemTextGetter(item, 0)), "");

    dragItemTextSetter(item, 0, S("first"));
    dragItemTextSetter(item, 0, S("first again"));
    DragItemAddItem(item, 1, 2, 3, 4);
    EXPECT_EQ(DragItemTextAvailable(item), 0) << "the new item starts empty";
    dragItemTextSetter(item, 0, S("second"));
    EXPECT_EQ(TakeText(dragItemTextGetter(item, 0)), "second");

    DragItemObject* drag = reinterpret_cast<DragItemObject*>(item);
    drag->mCurrentItem = 0;
    EXPECT_EQ(TakeText(dragItemTextGetter(item, 0)), "first again") << "setting twice replaces";
    EXPECT_EQ(DragItemNextItem(item), 1);
    EXPECT_EQ(TakeText(dragItemTextGetter(item, 0)), "second");
    EXPECT_EQ(DragItemNextItem(item), 0) << "no move past the last item";
    EXPECT_EQ(drag->mCurrentItem, 1);

    // The committed rectangle and the current one, in the outline's order.
    ASSERT_EQ(DragItemRectCount(drag), 2);
    const QZ::Rect first = DragItemRectAt(drag, 0), last = DragItemRectAt(drag, 1);
    EXPECT_EQ(first.left, 10);
    EXPECT_EQ(first.top, 20);
    EXPECT_EQ(first.right, 40);
    EXPECT_EQ(first.bottom, 60);
    EXPECT_EQ(last.left, 1);
    EXPECT_EQ(last.bottom, 6);
    // Nothing records where a drop went.
    for (auto getter : {dragItemDropLeft, dragItemDropTop, dragItemDropWidth, dragItemDropHeight})
        EXPECT_EQ(getter(item, 0), 0);
    EXPECT_EQ(dragItemGetHandle(item, 0), 0);
}

TEST(DragItemTest, TypedDataSitsBehindItsType)
{
    HeldObject item(&CreateNewDragItem(0, 0, 0, 0)->header);
    DragItemSetMacData(item, S("abcd"), S("xyz"));
    DragFlavourEntry* entry =
        GetDragItemEntry(reinterpret_cast<DragItemObject*>(item.object), kDragFlavourMacData, false, string());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(std::string(entry->text.CString()), "abcdxyz");
    EXPECT_EQ(TakeText(DragItemGetMacData(item, S("abcd"))), "xyz");
    EXPECT_EQ(TakeText(DragItemGetMacData(item, S("ABCD"))), "xyz") << "the type's case is ignored";
    EXPECT_EQ(DragItemMacDataAvailable(item, S("abcd")), 1);
    EXPECT_EQ(DragItemMacDataAvailable(item, S("wxyz")), 0);
    EXPECT_EQ(TakeText(DragItemGetMacData(item, S("wxyz"))), "");

    // Two types on one item, each replaced on its own; bytes stay bytes.
    DragItemSetPrivateMacData(item, S("wxyz"), S("other"));
    std::string binary("a\0\xff", 3);
    string bytes;
    bytes.ConstructFromBuffer(binary.data(), 3);
    DragItemSetMacData(item, S("abcd"), bytes.GetStringStorage());
    EXPECT_EQ(TakeText(DragItemGetMacData(item, S("abcd"))), binary);
    EXPECT_EQ(TakeText(DragItemGetMacData(item, S("wxyz"))), "other");
    EXPECT_EQ(DragItemPictureAvailable(item), 0);
    EXPECT_EQ(dragItemPictureGetter(item, 0), nullptr);
    EXPECT_EQ(dragItemFolderItemGetter(item, 0), nullptr);
}

std::vector<std::string> DroppedPaths(const std::string& text, bool* isList)
{
    std::vector<std::string> paths;
    string list;
    list.ConstructFromBuffer(text.data(), (long)text.size());
    *isList = ReadDroppedURIList(
        list,
        [](const string& path, void* data) {
            static_cast<std::vector<std::string>*>(data)->emplace_back(path.CString(), (size_t)path.Length());
        },
        &paths);
    return paths;
}

TEST(DroppedURIListTest, FileLinesBecomeDecodedPaths)
{
    const struct {
        std::string text;
        bool isList;
        std::vector<std::string> paths;
    } cases[] = {
        {"file:///tmp/a%20b\r\nfile:///tmp/c\r\n", true, {"/tmp/a b", "/tmp/c"}},
        {"file:/tmp/one", true, {"/tmp/one"}},
        {"FILE:///tmp/x%41y\r\n\r\nhttp://example.invalid/\r\n", true, {"/tmp/xAy"}},
        // The escape reader takes only two hexadecimal digits.
        {"file:///tmp/end%4\r\nfile:///tmp/m%-1n\r\nfile:///tmp/%zz\r\n", true,
         {"/tmp/end%4", "/tmp/m%-1n", "/tmp/%zz"}},
        // A NUL would cut the path short: the line is left out.
        {"file:///tmp/a%00b\r\nfile:///tmp/ok\r\n", true, {"/tmp/ok"}},
        // Lines ended by LF alone, as several programs send them, and a
        // last line with no end.
        {"file:///tmp/a%20b.txt\nfile:///tmp/c.txt\nfile:///tmp/d", true, {"/tmp/a b.txt", "/tmp/c.txt", "/tmp/d"}},
        {"file:///tmp/one\r\nfile:///tmp/two\nfile:///tmp/three\r\n", true, {"/tmp/one", "/tmp/two", "/tmp/three"}},
        // A CR alone ends no line.
        {"file:///tmp/a\rb\n", true, {"/tmp/a\rb"}},
        // A host part of localhost (in any case), or none, is this machine.
        {"file://localhost/home/me/notes.txt\r\n", true, {"/home/me/notes.txt"}},
        {"file://LocalHost/tmp/x\nfile:///tmp/y\n", true, {"/tmp/x", "/tmp/y"}},
        {"file://localhost//tmp/z\n", true, {"//tmp/z"}},
        // Another machine's file is none of this one's: the line is left
        // out, and a list that names no file here is text.
        {"file://fileserver/home/me/notes.txt\nfile:///tmp/mine\n", true, {"/tmp/mine"}},
        {"file://fileserver/home/me/notes.txt\r\n", false, {}},
        {"file://localhost.example.invalid/tmp/a\n", false, {}},
        {"file://localhost:8080/tmp/a\n", false, {}},
        {"file://localhost\nfile://\n", false, {}},
        {"file:\r\nfile:relative\r\n", false, {}},
        {"http://example.invalid/file:///tmp/a", false, {}},
        {"fil", false, {}},
        {"", false, {}},
    };
    for (const auto& c : cases) {
        bool isList = false;
        EXPECT_EQ(DroppedPaths(c.text, &isList), c.paths) << c.text;
        EXPECT_EQ(isList, c.isList) << c.text;
    }
    // This machine's own name is this machine.
    char name[256] = {};
    ASSERT_EQ(gethostname(name, sizeof name - 1), 0);
    bool isList = false;
    EXPECT_EQ(DroppedPaths(std::string("file://") + name + "/tmp/here\n", &isList),
              std::vector<std::string>{"/tmp/here"})
        << name;
    EXPECT_TRUE(isList);
}

}  // namespace
