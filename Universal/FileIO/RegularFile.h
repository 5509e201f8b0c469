// Opening a file named from outside for reading when it is a regular file,
// and only then. Whoever reads a file to answer at once (what a picture or a
// sound is, the text of a field, a volume) must not wait on a FIFO, whose
// open waits for a writer and whose reads wait for the bytes, nor on a
// device; a stream the application opens itself may, and does not use this.
#pragma once

// OpenRegularFileToRead's answer for a path that names something other
// than a regular file.
enum { kNotARegularFile = -2 };

// A descriptor reading the regular file at `path` (close-on-exec, in
// blocking mode, as any file's). Anything else is refused at once and left
// closed: the path is looked at first, and the file opened without waiting
// and looked at again, so that a FIFO put in its place meanwhile does not
// make the open wait. -1 when the path cannot be examined or opened (errno
// says why); kNotARegularFile for a FIFO, a device, a socket or a folder.
int OpenRegularFileToRead(const char* path);

// Whether `path` names something that is there but is no regular file: a
// FIFO, a device, a socket, a folder. False for a regular file and for a
// path that cannot be examined, whose open the caller then makes and
// reports as it does any failure. For callers that open the file through a
// stream of their own: that open could wait on what this refuses.
bool IsNonRegularFile(const char* path);
