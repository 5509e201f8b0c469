// Waiting for a folder's names to reach the disk. A file's own sync keeps
// its bytes, not the name the folder gives it: a file made, renamed or
// removed is that way after a power cut only once its folder was synced.
#pragma once

// Syncs the folder at `path`. True also on a file system that cannot sync a
// folder (it keeps its names safe without); otherwise false with the
// system's error in `*error` (when given).
bool SyncFolderNames(const char* path, int* error = nullptr);
