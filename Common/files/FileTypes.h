// The file types an application registers, as the rest of the runtime asks
// about them.
#pragma once

#include "Universal/QZString.h"

// The name of the registered file type whose extension matches the file
// name best; "" (ASCII) when none does.
string getFileType(const string& fileName);
