#include "dbengine/storage/TovikScatteredWrites.h"

#include <string.h>

#include <algorithm>

#include "dbengine/storage/TovikStream.h"

void TovikScatteredWrites::Add(int64_t offset, const void* bytes, long length)
{
    if (length <= 0)
        return;
    const size_t at = mBytes.size();
    mBytes.insert(mBytes.end(), (const unsigned char*)bytes, (const unsigned char*)bytes + length);
    mPieces.push_back(Piece{offset, at, length});
}

bool TovikScatteredWrites::WriteTo(TovikStream& stream)
{
    std::vector<size_t> order(mPieces.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Pieces mostly come in the order of their offsets already (the rows of
    // a statement in file order): then the order stays as it is.
    const auto before = [this](size_t a, size_t b) { return mPieces[a].offset < mPieces[b].offset; };
    if (!std::is_sorted(order.begin(), order.end(), before))
        std::stable_sort(order.begin(), order.end(), before);
    const long gap = mPieces.size() >= kJoinFrom ? kJoinGap : 0;
    bool ok = true;
    std::vector<unsigned char> span;
    std::vector<size_t> members;
    for (size_t first = 0; ok && first < order.size();) {
        const int64_t start = mPieces[order[first]].offset;
        int64_t end = start + mPieces[order[first]].length;
        size_t next = first + 1;
        while (next < order.size()) {
            const Piece& piece = mPieces[order[next]];
            const int64_t pieceEnd = std::max(end, piece.offset + piece.length);
            if (piece.offset > end + gap || pieceEnd - start > kLongestJoin)
                break;
            end = pieceEnd;
            ++next;
        }
        if (end > kMaxStreamLength)
            return false;
        const long length = (long)(end - start);
        span.assign((size_t)length, 0);
        // Bytes past the end of the file read as zeros, as a write beyond
        // it leaves them.
        if (next - first > 1) {
            long got = 0;
            ok = stream.SeekFromStart((long)start);
            if (ok && !stream.ReadData(span.data(), length, &got))
                ok = stream.GetLength() >= 0 && stream.GetLength() <= start + got;
        }
        // Overlapping writes keep the order they were added in.
        members.assign(order.begin() + (long)first, order.begin() + (long)next);
        if (!std::is_sorted(members.begin(), members.end()))
            std::sort(members.begin(), members.end());
        for (size_t m : members) {
            const Piece& piece = mPieces[m];
            memcpy(span.data() + (piece.offset - start), mBytes.data() + piece.at, (size_t)piece.length);
        }
        ok = ok && stream.SeekFromStart((long)start) && stream.WriteData(span.data(), length);
        first = next;
    }
    mPieces.clear();
    mBytes.clear();
    return ok;
}
