// Opening a file named from outside when it is a regular file, and only
// then. Whoever reads a file to answer at once (what a picture or a sound
// is, the text of a field, a volume, a database's files) must not wait on a
// FIFO, whose open waits for a writer and whose reads wait for the bytes,
// nor on a device or a socket; a stream the application opens itself may,
// and does not use this.
#pragma once

#include <sys/types.h>

// OpenRegularFileToRead's and OpenRegularFile's answer for a path that
// names something other than a regular file.
enum { kNotARegularFile = -2 };

// A descriptor reading the regular file at `path` (close-on-exec, in
// blocking mode, as any file's). Anything else is refused at once and left
// closed: the path is looked at first, and the file opened without waiting
// and looked at again, so that a FIFO put in its place meanwhile does not
// make the open wait. -1 when the path cannot be examined or opened (errno
// says why); kNotARegularFile for a FIFO, a device, a socket or a folder.
int OpenRegularFileToRead(const char* path);

// The same for any open: `flags` are open's (the access mode, O_CREAT,
// O_EXCL, O_TRUNC), `mode` the permissions of a file it makes. The file is
// opened without waiting (and without becoming the process's terminal),
// then looked at: the descriptor (close-on-exec, in blocking mode) when it
// is a regular file, or a folder where `folderToo` allows one (opened for
// reading); kNotARegularFile, closed, for a FIFO, a device or a socket (a
// folder too, unless allowed); -1 when the open failed (errno says why). A
// FIFO opened so is never waited on, and O_TRUNC empties no FIFO or device.
int OpenRegularFile(const char* path, int flags, mode_t mode, bool folderToo = false);

// Whether `path` names something that is there but is no regular file: a
// FIFO, a device, a socket, a folder. False for a regular file and for a
// path that cannot be examined, whose open the caller then makes and
// reports as it does any failure. For callers that open the file through a
// stream of their own: that open could wait on what this refuses.
bool IsNonRegularFile(const char* path);

// Whether the open descriptor is a regular file's: what a stream opened
// without waiting (UnixDataFile) is checked with before anything is read
// from it. False when it cannot be examined.
bool IsRegularFileDescriptor(int fd);
