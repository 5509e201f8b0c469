// Writes to one file whose order among themselves does not matter: a commit
// cut short among them is undone or repaired whole (the journal, or the
// indexes rebuilt), so only the bytes they leave count. They are made in
// the order of their offsets; when they are many, writes less than a page
// apart are joined into one, the bytes between them read from the file and
// written back as they were: the disk writes the same pages, and many small
// writes cost a few large ones. Where two writes overlap, the later one's
// bytes stay.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

class TovikStream;

class TovikScatteredWrites {
public:
    // Writes closer than this are joined, when there are at least
    // kJoinFrom of them (a few cost little apart).
    static const long kJoinGap = 4096;
    static const size_t kJoinFrom = 64;
    // A joined write grows no longer than this (unless one write is).
    static const long kLongestJoin = 256 * 1024;

    void Add(int64_t offset, const void* bytes, long length);
    bool IsEmpty() const { return mPieces.empty(); }
    // Forgets the writes and gives back their memory.
    void Clear()
    {
        std::vector<Piece>().swap(mPieces);
        std::vector<unsigned char>().swap(mBytes);
    }
    // Makes the writes and forgets them; false when a read or write failed.
    bool WriteTo(TovikStream& stream);

private:
    struct Piece {
        int64_t offset;
        size_t at;  // into mBytes
        long length;
    };
    std::vector<Piece> mPieces;
    std::vector<unsigned char> mBytes;
};
