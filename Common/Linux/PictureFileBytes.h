// The bytes of a picture file as the header readers walk them: one at a
// time from the start, no more than a budget, or a run at an offset.
#pragma once

#include <stddef.h>
#include <stdint.h>

class RandomAccessMechanism;

class PictureBytes {
public:
    PictureBytes(RandomAccessMechanism* file, uint64_t budget);
    ~PictureBytes();
    PictureBytes(const PictureBytes&) = delete;
    PictureBytes& operator=(const PictureBytes&) = delete;

    // The next byte, or -1 at the end.
    int Next()
    {
        if (mBack >= 0) {
            const int c = mBack;
            mBack = -1;
            return c;
        }
        if (mAt == mHeld && !Fill()) return -1;
        ++mTaken;
        return mBuffer[mAt++];
    }
    // Gives back the byte Next returned last.
    void Unget(int c) { mBack = c; }
    // Passes over `count` bytes; false when the file ends first.
    bool Skip(uint64_t count);
    // Up to `most` of the next bytes where they lie, valid until the next
    // call; `*count` receives how many (at least one), and null at the end.
    const uint8_t* Run(uint64_t most, size_t* count);
    // A 16-bit number, little-endian or big-endian, or -1 at the end.
    long Word();
    long BigWord();
    // How many bytes Next has given (a byte given back counts once).
    uint64_t Taken() const { return mTaken - (mBack >= 0 ? 1 : 0); }

private:
    bool Fill();

    RandomAccessMechanism* mFile;
    uint8_t* mBuffer;
    uint64_t mBudget;
    uint64_t mTaken = 0;
    int mAt = 0;
    int mHeld = 0;
    int mBack = -1;
    uint8_t mBackByte = 0;  // a byte given back, as Run hands it out
};

// The `count` bytes of the file at `offset`: false when they are not all
// there.
bool ReadPictureBytesAt(RandomAccessMechanism* file, uint64_t offset, void* bytes, size_t count);
