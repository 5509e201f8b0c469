/*
 * Checks the helpers that reverse bytes, store and load numbers in network order, and read byte
 * strings as numbers. The expected values hold on a little-endian host, where converting to
 * network order means swapping. Results are mostly compared byte by byte, because a swapped double
 * is a bit pattern and not a useful number.
 */
#include "Universal/ByteOrder.h"
#include "Universal/BitStrings.h"

#include <gtest/gtest.h>

#include <string.h>

TEST(ByteOrder, SwapsReverseBytes)
{
    EXPECT_EQ(0x04030201u, SwapEndianLong(0x01020304u));
    EXPECT_EQ(0x0201u, SwapEndianShort(0x0102u));
    EXPECT_EQ(0x04030201u, uhtonl(0x01020304u));
    EXPECT_EQ(0x3412u, uhtons(0x1234u));

    const double value = 1.5;  // 3F F8 00 00 00 00 00 00 from the top
    double swapped = SwapEndianDouble(value);
    unsigned char bytes[8];
    memcpy(bytes, &swapped, 8);
    EXPECT_EQ(0x3F, bytes[0]);
    EXPECT_EQ(0xF8, bytes[1]);
    double network = uhtond(value);
    // Compared as bytes, since a reversed double could be a NaN, which never equals itself.
    EXPECT_EQ(0, memcmp(&network, &swapped, 8));
    EXPECT_EQ(value, SwapEndianDouble(swapped));

    // An odd length keeps its middle byte, as c in "abcde"; lengths 1 and 0 change nothing.
    const struct { const char* in; long n; const char* out; } cases[] = {
        {"abcde", 5, "edcba"}, {"abcd", 4, "dcba"}, {"ab", 1, "ab"}, {"ab", 0, "ab"}};
    for (const auto& c : cases) {
        char text[8];
        strcpy(text, c.in);
        swapBytes(text, c.n);
        EXPECT_STREQ(c.out, text);
    }
}

TEST(ByteOrder, NetworkStoresAndLoadsAtAnyAddress)
{
    unsigned char buffer[9] = {0};
    nstorelong(buffer + 1, 0x01020304u);  // unaligned on purpose
    EXPECT_EQ(0, memcmp(buffer + 1, "\1\2\3\4", 4));
    EXPECT_EQ(0x01020304u, nloadlong(buffer + 1));
    // Follows directly after the four bytes of the long, at another odd offset.
    nstoreshort(buffer + 5, 0xA0B0u);
    EXPECT_EQ(0xA0, buffer[5]);
    EXPECT_EQ(0xB0, buffer[6]);
    EXPECT_EQ(0xA0B0u, nloadshort(buffer + 5));

    // The two-argument forms write through a pointer and must agree with the returning ones.
    uint32_t long_ = 0;
    nloadlong(&long_, buffer + 1);
    EXPECT_EQ(0x01020304u, long_);
    uint16_t short_ = 0;
    nloadshort(&short_, buffer + 5);
    EXPECT_EQ(0xA0B0u, short_);
}

TEST(ByteOrder, DoublesStoredReversedAndInHostOrder)
{
    // Its bytes are C0 06 and six zeros from the top, so the reversed order cannot be mistaken for
    // the host order.
    const double value = -2.75;
    unsigned char reversed[8];
    nstorebytes(reversed, &value, 8);
    unsigned char host[8];
    memcpy(host, &value, 8);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(host[7 - i], reversed[i]);
    EXPECT_EQ(value, hloaddouble8(reversed));

    unsigned char stored[8];
    hstoredouble8(stored, value);
    EXPECT_EQ(0, memcmp(stored, host, 8));  // host order, unlike what hloaddouble8 reads
}

TEST(BitStrings, ReadShortLowByteFirstAndLongHighByteFirst)
{
    const unsigned char shortBits[] = {0x02, 0x01};
    // The short takes its low byte first, so 02 01 reads as 0x0102, while the long below takes its
    // high byte first.
    EXPECT_EQ(0x0102u, ReadShortAsBits(shortBits));
    const unsigned char longBits[] = {0x01, 0x02, 0x03, 0x04};
    EXPECT_EQ(0x01020304u, ReadLongAsBits(longBits));
    // Bytes of 0x80 and above would spoil the result if they were sign-extended before being
    // combined.
    const unsigned char high[] = {0xFF, 0x80, 0x00, 0x7F};
    EXPECT_EQ(0xFF80007Fu, ReadLongAsBits(high));
    EXPECT_EQ(0x80FFu, ReadShortAsBits(high));
}
