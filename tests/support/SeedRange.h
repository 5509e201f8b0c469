// The seeds of generated workloads a test runs, taken from an environment
// variable when it is set: one seed ("12") or a range ("3-7", both ends
// included).
#pragma once

#include <string>

struct SeedRange {
    unsigned first;
    unsigned last;
};

// The seeds `variable` names, or `fallback` when it is unset or empty.
// False, with `problem` saying why, when it holds anything else ("1..50",
// "abc", "7-3", a number past 4294967295): a test that ran other seeds than
// those asked for would pass for the wrong reason.
bool SeedsFromEnvironment(const char* variable, SeedRange fallback, SeedRange* seeds, std::string* problem);
