// Replacing what a file holds as a whole, so that a failure, a kill or a
// power cut leaves it holding its old bytes or the new ones, never the old
// ones cut short: an editor that saves over the document it opened must
// not lose the document when the disk is full.
//
// The new bytes go to a new file beside the old one (in its folder, named
// ".NAME.XXXXXX"), given the old one's permissions, owner and group; once
// they are on the disk, the new file takes the old one's name and the
// folder is synced. A link is followed, so that it stays a link to the
// file. Where the old file cannot be replaced so without losing something
// it has (other names, an owner the process cannot give, a folder the
// process cannot write in, a device or a FIFO, a link to nothing), its
// bytes are rewritten in place: room for the new bytes is taken first
// where the file system can (so that a full disk leaves the file as it
// was), but an error of the disk or a power cut in the middle can then
// leave a mix. A kill before the new name is taken leaves the new file
// beside the old one.
//
// Either way, nothing is written to a file the process may not write
// itself (a file it may read only, in a folder it may write, is refused as
// a write to it would be), nor to a regular file when the new bytes pass
// the process's file size limit.
#pragma once

#include <stddef.h>

// Makes the file at `path` hold exactly `length` bytes from `bytes`,
// creating it (with the permissions a new file gets) where there is none.
// 0 when done and on the disk; otherwise the system's error number (EISDIR
// for a folder, EACCES for a file the process may not write, EFBIG past its
// file size limit), the file as it was where it could be kept so.
int ReplaceFileBytes(const char* path, const void* bytes, size_t length);
