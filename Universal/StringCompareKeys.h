// Texts prepared once for many caseless comparisons, as a sort makes: each
// text's characters are decoded and made upper case when it is added, so a
// comparison is a walk over two arrays of characters. The results are those
// of RuntimeStringCompare for the same two texts.
#pragma once

#include <stdint.h>

struct stringStorage;

class StringCompareKeys {
public:
    // Room for `capacity` texts.
    explicit StringCompareKeys(long capacity);
    ~StringCompareKeys();
    StringCompareKeys(const StringCompareKeys&) = delete;
    StringCompareKeys& operator=(const StringCompareKeys&) = delete;

    // Adds the next text (nil allowed); it is numbered from 0 in the order
    // added. The text is borrowed: it must stay alive and unchanged while
    // the keys are used.
    void Add(stringStorage* text);

    // RuntimeStringCompare of texts i and j: negative, 0 or positive.
    int Compare(long i, long j) const;

private:
    struct Key {
        stringStorage* text;
        uint32_t start;  // of its characters in mCharacters
        int32_t count;   // characters; -1 when the text was not prepared
    };

    Key* mKeys;
    long mCount = 0, mCapacity;
    // Grown as texts are added; a text has at most as many characters as
    // bytes.
    uint32_t* mCharacters = nullptr;
    uint32_t mUsed = 0, mRoom = 0;
};
