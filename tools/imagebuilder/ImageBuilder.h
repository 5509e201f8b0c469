#pragma once
// The image builder as a function: the command line in, the image files
// out. Tests call it in-process; main() only wraps it.

#include <string>
#include <vector>

// Returns true when the image was written. On failure `error` holds the
// reason; with --help, `error` holds the usage and the result is true.
bool RunImageBuilder(const std::vector<std::string>& arguments, std::string& error);
