// The dynamic symbols of a library or program, as nm lists them.
#pragma once

#include <set>
#include <string>

// `which` chooses them: "--defined-only" or "--undefined-only". Empty when
// nm cannot be run.
std::set<std::string> DynamicSymbols(const std::string& file, const char* which);
