// The shared libraries whose functions an application image imports. Each
// library is opened once; one that fails to open is reported once and not
// tried again. Handles are never closed.
#pragma once

// The handle of the library named in an image's import record, or null when
// it cannot be opened (reported through the alert on the first request).
void* GetImportLibrary(const char* name);

// Opens a library by the image's name for it: the name as given; then, when
// it does not contain ".so", the name with ".so" appended; then by following
// the name (or the name with ".so") through symbolic links. Null when none
// opens.
void* OpenImportLibrary(const char* name);
