/*
 * Exercises raw pointer blocks and handles, where a handle is a pointer to a record whose first
 * field points at the data. Tests read and write the data through *handle and fetch it again after
 * a resize. The last test repeats the allocating calls while address space is exhausted, to see
 * that sizes and data pointers stay truthful.
 */
#include "Universal/Handles.h"

#include <gtest/gtest.h>

#include <string.h>

#include "Universal/MemoryAllocator.h"
#include "support/AddressSpaceExhaustion.h"

using namespace QZ;

TEST(Pointers, NewPtrClearZeroesAndBlockMoveHandlesOverlap)
{
    Ptr block = NewPtrClear(64);
    ASSERT_NE(nullptr, block);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(0, block[i]) << i;
    memcpy(block, "abcdefgh", 8);
    // The ranges overlap by four bytes, so a plain forward copy would reread bytes it had just
    // overwritten. Moving up gives "ababcdef"; moving back down restores "abcdef" and leaves the
    // old tail "ef".
    BlockMoveData(block, block + 2, 6);
    EXPECT_EQ(0, memcmp(block, "ababcdef", 8));
    BlockMoveData(block + 2, block, 6);
    EXPECT_EQ(0, memcmp(block, "abcdefef", 8));
    DisposePtr(block);
}

TEST(Handles, RecordComesFromTheSmallBlockAllocator)
{
    const int32_t before = gTotalAllocLen;
    Handle handle = NewHandle(100);
    // Only the 8-byte record is counted. The 100 data bytes do not show in gTotalAllocLen.
    EXPECT_EQ(before + 8, gTotalAllocLen);
    EXPECT_EQ(100, GetHandleSize(handle));
    EXPECT_NE(nullptr, *handle);
    DisposeHandle(handle);
    EXPECT_EQ(before, gTotalAllocLen);
    DisposeHandle(nullptr);
    EXPECT_EQ(0, GetHandleSize(nullptr));
}

TEST(Handles, ClearAndTempHandles)
{
    Handle clear = NewHandleClear(32);
    for (int i = 0; i < 32; ++i) ASSERT_EQ(0, (*clear)[i]);
    short error = 77;
    Handle temp = TempNewHandle(12, &error);
    EXPECT_EQ(12, GetHandleSize(temp));
    // Success leaves the caller's error variable alone, so 77 survives.
    EXPECT_EQ(77, error);
    DisposeHandle(clear);
    DisposeHandle(temp);
}

TEST(Handles, SetHandleSizeKeepsTheCommonPrefix)
{
    Handle handle = NewHandle(4);
    memcpy(*handle, "wxyz", 4);
    Ptr before = *handle;
    SetHandleSize(handle, 4);  // same size: nothing happens
    EXPECT_EQ(before, *handle);
    SetHandleSize(handle, 10);
    EXPECT_EQ(10, GetHandleSize(handle));
    EXPECT_EQ(0, memcmp(*handle, "wxyz", 4));
    SetHandleSize(handle, 2);
    EXPECT_EQ(2, GetHandleSize(handle));
    EXPECT_EQ(0, memcmp(*handle, "wx", 2));
    SetHandleSize(nullptr, 5);
    DisposeHandle(handle);
}

TEST(Handles, HandToHandCopiesIntoANewHandle)
{
    Handle original = NewHandle(3);
    memcpy(*original, "abc", 3);
    Handle variable = original;
    EXPECT_EQ(1, HandToHand(&variable));
    EXPECT_NE(original, variable);
    EXPECT_NE(*original, *variable);
    EXPECT_EQ(3, GetHandleSize(variable));
    EXPECT_EQ(0, memcmp(*variable, "abc", 3));
    EXPECT_EQ(0, memcmp(*original, "abc", 3));

    // With zero bytes or a null handle there is nothing to copy: the result is 0 and the variable
    // keeps its value. Here same still equals empty, so only empty is disposed below.
    Handle empty = NewHandle(0);
    Handle same = empty;
    EXPECT_EQ(0, HandToHand(&same));
    EXPECT_EQ(empty, same);
    Handle none = nullptr;
    EXPECT_EQ(0, HandToHand(&none));
    EXPECT_EQ(nullptr, none);
    HLock(original);
    HUnlock(original);
    EXPECT_EQ(0, memcmp(*original, "abc", 3));
    DisposeHandle(original);
    DisposeHandle(variable);
    DisposeHandle(empty);
}

TEST(Handles, WithoutMemoryNothingClaimsBytesItDoesNotHave)
{
    const long large = 64L << 20;
    Handle small = NewHandle(16);
    memcpy(*small, "0123456789abcdef", 16);
    Handle handle, copyVariable = small;
    Ptr pointer, clear;
    unsigned char copied;
    {
        // Results are only stored inside this scope and checked after it, when memory is available
        // again.
        AddressSpaceExhaustion exhaustion;
        pointer = NewPtr(large);
        clear = NewPtrClear(large);
        handle = NewHandle(large);
        SetHandleSize(small, large);
        copied = HandToHand(&copyVariable);  // may succeed: the copy is small
    }
    EXPECT_EQ(nullptr, pointer);
    EXPECT_EQ(nullptr, clear);
    // The record exists even though its data could not be allocated, so *handle can be read and
    // the handle still has to be disposed.
    EXPECT_EQ(nullptr, *handle);
    EXPECT_EQ(0, GetHandleSize(handle));
    EXPECT_EQ(16, GetHandleSize(small));  // old data and size are kept
    EXPECT_EQ(0, memcmp(*small, "0123456789abcdef", 16));
    // Without a copy, disposing copyVariable as well as small could release one handle twice.
    if (copied) DisposeHandle(copyVariable);
    DisposeHandle(handle);
    DisposeHandle(small);
}
