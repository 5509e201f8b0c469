// The Screen and MDIWindow classes as compiled code sees them. What
// Screen(0) reports of the display is checked under X (WindowTest.cpp).
#include "Common/framework/FrameworkClasses.h"
#include "Common/framework/MDIWindow.h"
#include "Common/framework/Screen.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "ClassRows.h"

#include <gtest/gtest.h>

using namespace panetest;

namespace {

// Screen indexes run from 0 to getScreenCount() - 1, so with one screen both 1 and -1 lie outside
// the range and give null instead of an object.
TEST(ScreenTest, OneScreenOfNineReadOnlyProperties)
{
    EXPECT_EQ(getScreenCount(), 1);
    EXPECT_EQ(getScreen(1), nullptr);
    EXPECT_EQ(getScreen(-1), nullptr);
    ObjectDefinition* d = ScreenClass();
    EXPECT_EQ(d->className, string("Screen"));
    EXPECT_EQ(d->objectSize, 60);
    // Each row is the property name, its getter, its setter or "-" when read-only, and the number
    // handed to the accessor. For intGetter that number is a byte offset: four 32-bit fields from
    // 44 to 56 end exactly at the object size of 60, so moving a field breaks both checks.
    EXPECT_EQ(PropertyRows(d),
              (std::vector<std::string>{"Left screenLeftGetter - 0", "Top screenTopGetter - 0",
                                        "Width screenWidthGetter - 0", "Height screenHeightGetter - 0",
                                        "Depth screenDepthGetter - 0", "AvailableLeft intGetter - 44",
                                        "AvailableTop intGetter - 48", "AvailableWidth intGetter - 52",
                                        "AvailableHeight intGetter - 56"}));
    EXPECT_EQ(d->methods, nullptr);
    EXPECT_EQ(d->hooks, nullptr);
}

TEST(ScreenTest, AnMDIWindowOnlyKeepsItsProperties)
{
    ObjectDefinition* d = MDIWindowClass();
    EXPECT_EQ(d->className, string("MDIWindow"));
    EXPECT_EQ(d->objectSize, 56);
    // The position rows share one accessor pair, and the last number picks the value: 0 left, 1
    // top, 2 width, 3 height. The size limits are 16-bit fields two bytes apart, so their numbers
    // are offsets.
    EXPECT_EQ(PropertyRows(d),
              (std::vector<std::string>{
                  "Left MDIWindowPosGetter MDIWindowPosSetter 0", "Top MDIWindowPosGetter MDIWindowPosSetter 1",
                  "Width MDIWindowPosGetter MDIWindowPosSetter 2", "Height MDIWindowPosGetter MDIWindowPosSetter 3",
                  "MinWidth shortGetter shortSetter 32", "MinHeight shortGetter shortSetter 34",
                  "MaxWidth shortGetter shortSetter 36", "MaxHeight shortGetter shortSetter 38",
                  "Title MDIWindowTitleGetter MDIWindowTitleSetter 0",
                  "Visible MDIWindowVisibleGetter MDIWindowVisibleSetter 0", "Handle MDIWindowHandleGetter - 0"}));
    EXPECT_EQ(MethodRows(d), (std::vector<std::string>{"Maximize MDIWindowMaximize", "Minimize MDIWindowMinimize",
                                                        "Restore MDIWindowRestore"}));
    EXPECT_EQ(EventNames(d),
              (std::vector<std::string>{"Open", "Resized", "Moved", "Minimize", "Maximize", "Restore"}));

    RuntimeObject* mdi = CreateInstance(d);
    // The limits and visibility hold right after creation, before a setter has run, while the
    // bounds start as all zeros.
    EXPECT_EQ(shortGetter(mdi, 32), 64);
    EXPECT_EQ(shortGetter(mdi, 34), 64);
    EXPECT_EQ(shortGetter(mdi, 36), 32000);
    EXPECT_EQ(shortGetter(mdi, 38), 32000);
    EXPECT_EQ(MDIWindowVisibleGetter(mdi, 0), 1);
    EXPECT_EQ(MDIWindowHandleGetter(mdi, 0), 0);
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(MDIWindowPosGetter(mdi, i), 0) << i;

    // Left 100 and width 300 put the right edge at 400. Setting left to 150 later must carry that
    // edge to 450, or the width would shrink to 250.
    MDIWindowPosSetter(mdi, 0, 100);
    MDIWindowPosSetter(mdi, 2, 300);
    EXPECT_EQ(MDIWindowPosGetter(mdi, 2), 300);
    EXPECT_EQ(MDIWindowPosGetter(mdi, 0), 100) << "the width moves the right edge only";
    MDIWindowPosSetter(mdi, 1, 40);
    MDIWindowPosSetter(mdi, 3, 200);
    MDIWindowPosSetter(mdi, 0, 150);
    EXPECT_EQ(MDIWindowPosGetter(mdi, 0), 150);
    EXPECT_EQ(MDIWindowPosGetter(mdi, 2), 300) << "the left moves the whole rectangle";
    EXPECT_EQ(MDIWindowPosGetter(mdi, 1), 40);
    EXPECT_EQ(MDIWindowPosGetter(mdi, 3), 200);

    // The temporary string lives until the end of the full statement, so its storage is valid
    // throughout the call. A null stringStorage stands for empty text.
    MDIWindowTitleSetter(mdi, 0, string("Frame").GetStringStorage());
    EXPECT_EQ(MDIWindowTitleGetter(mdi, 0), nullptr) << "the empty string";
    // Any nonzero value is stored as 1, so 5 reads back as 1.
    MDIWindowVisibleSetter(mdi, 0, 5);
    EXPECT_EQ(MDIWindowVisibleGetter(mdi, 0), 1);
    MDIWindowVisibleSetter(mdi, 0, 0);
    EXPECT_EQ(MDIWindowVisibleGetter(mdi, 0), 0);
    MDIWindowMaximize(mdi);
    MDIWindowMinimize(mdi);
    MDIWindowRestore(mdi);
    EXPECT_EQ(MDIWindowPosGetter(mdi, 2), 300) << "the window methods change nothing";
    RuntimeUnlockObject(mdi);
}

}  // namespace
