// Giving a file name the extension its type requires.
#pragma once

#include "Universal/QZString.h"

// Leaves the name as it is (false) when the extension is empty or the name
// already ends in "." and one of the ";"-separated acceptable extensions
// (case ignored). Otherwise replaces the name's own extension, if any, by
// "." + `extension`, first cutting the name so that the result stays below
// `maximumLength` bytes, and answers true.
bool AppendFileExtension(string& name, const string& extensions, const string& extension, long maximumLength);

// Nothing to shut down on this platform.
void shutdownInternetConfig();
