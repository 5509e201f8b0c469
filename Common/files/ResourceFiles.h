// Resources of the application image copied out to files, for the code
// that can only play or read a file (sounds).
#pragma once

#include <stdint.h>

class FolderItemImp;

// A new temporary file of the given file type holding the bytes of the
// resource of that type and id, registered to be deleted when the program
// ends; the caller owns the item returned. Null when there is no such
// resource or no temporary file can be made or written (nothing is left
// behind then).
FolderItemImp* WriteResourceToTemporaryFile(uint32_t type, uint16_t id, const char* fileType);
