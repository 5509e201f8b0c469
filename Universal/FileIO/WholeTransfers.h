// Reading and writing a whole run of bytes through a descriptor: read and
// write may move fewer bytes than asked, or be interrupted by a signal,
// and go on where they stopped.
#pragma once

#include <stddef.h>

// Reads up to `length` bytes; the count read, fewer when the file ended or
// a read failed first (errno then says why).
size_t ReadFully(int fd, void* buffer, size_t length);

// Writes all `length` bytes; false when a write failed first (errno says
// why).
bool WriteAll(int fd, const void* bytes, size_t length);
