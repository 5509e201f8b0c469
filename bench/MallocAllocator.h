// The standard containers a benchmark compares against allocate straight
// from malloc, so they do not go through the runtime's own allocator,
// which replaces operator new.
#pragma once

#include <cstdlib>

template <class T>
struct MallocAllocator {
    typedef T value_type;
    MallocAllocator() = default;
    template <class U>
    MallocAllocator(const MallocAllocator<U>&) {}
    T* allocate(size_t n)
    {
        void* p = malloc(n * sizeof(T));
        if (!p) abort();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t) { free(p); }
    template <class U>
    bool operator==(const MallocAllocator<U>&) const { return true; }
    template <class U>
    bool operator!=(const MallocAllocator<U>&) const { return false; }
};
