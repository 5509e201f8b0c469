// Makes memory run out for real: reserves every free range of the address
// space (without committing memory), so that the next large malloc fails.
// Everything is given back on destruction (or by Release).
#pragma once

#include <stddef.h>

class AddressSpaceExhaustion {
public:
    AddressSpaceExhaustion();
    ~AddressSpaceExhaustion() { Release(); }
    AddressSpaceExhaustion(const AddressSpaceExhaustion&) = delete;
    AddressSpaceExhaustion& operator=(const AddressSpaceExhaustion&) = delete;

    // Also uses up what malloc still holds, so that small requests fail too.
    void DrainMalloc();
    void Release();

private:
    struct Mapping {
        void* address;
        size_t length;
    };
    Mapping* mMappings;  // itself mapped, not from malloc
    size_t mCount;
    void* mDrained;  // blocks taken from malloc, linked through their first word
};
