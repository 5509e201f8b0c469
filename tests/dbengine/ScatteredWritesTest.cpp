// Writes whose order does not matter: the file ends as the writes made one
// by one in the order given would leave it, whether few or many, apart or
// overlapping, inside the file or past its end; many close writes reach the
// file in a few large ones, a few in one each.
#include "dbengine/storage/TovikScatteredWrites.h"

#include <gtest/gtest.h>

#include <random>

#include "dbengine/MemoryFile.h"

namespace {

TEST(ScatteredWrites, LeaveTheFileAsTheWritesInTheirOrderWouldInFewerLargerWrites)
{
    const struct {
        const char* what;
        int writes;
        size_t mostStoreWrites;
        bool ascending;  // offsets never fall, some repeat
    } cases[] = {
        {"a few, each written alone", 6, 6, false},
        {"many, joined", 3000, 40, false},
        {"many in the order of their offsets, joined", 3000, 40, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryDisk disk;
        FileBytes original(200000);
        std::mt19937 random(11);
        for (unsigned char& byte : original)
            byte = (unsigned char)random();
        disk.files["f"] = original;
        FileBytes expected = original;
        TovikScatteredWrites writes;
        for (int i = 0; i < c.writes; ++i) {
            // Some overlap earlier ones; the last reaches past the end.
            int64_t offset = i + 1 == c.writes ? 199990 : (int64_t)(random() % 199000);
            if (c.ascending && i + 1 < c.writes)
                offset = (int64_t)(i - i % 3) * 60;
            FileBytes bytes(1 + random() % (i % 10 == 0 ? 900 : 12));
            for (unsigned char& byte : bytes)
                byte = (unsigned char)random();
            writes.Add(offset, bytes.data(), (long)bytes.size());
            if (expected.size() < offset + bytes.size())
                expected.resize(offset + bytes.size());
            std::copy(bytes.begin(), bytes.end(), expected.begin() + offset);
        }
        {
            MemoryFile file(&disk, "f", TovikBufferedStream::kWindowSize);
            ASSERT_TRUE(writes.WriteTo(file));
            EXPECT_TRUE(writes.IsEmpty());
        }
        EXPECT_TRUE(expected == disk.files["f"]);
        EXPECT_LE(disk.journal.size(), c.mostStoreWrites);
    }
}

}  // namespace
