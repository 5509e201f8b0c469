/*
 * Runs nm through a shell pipe and collects the last word of each line it prints as a set of
 * names.
 */
#include "support/DynamicSymbols.h"

#include <stdio.h>

#include <sstream>
#include <vector>

std::set<std::string> DynamicSymbols(const std::string& file, const char* which)
{
    std::set<std::string> names;
    const std::string command = std::string("nm -D ") + which + " '" + file + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return names;
    std::vector<char> line(4096);
    while (fgets(line.data(), (int)line.size(), pipe)) {
        std::istringstream words(line.data());
        std::vector<std::string> fields;
        for (std::string word; words >> word;) fields.push_back(word);
        // The name comes last whether or not an address stands before it: "U puts" gives puts.
        if (!fields.empty()) names.insert(fields.back());
    }
    pclose(pipe);
    return names;
}
