/*
 * Scans a page line by line, first for the paragraph's start, then for the indented lines to
 * collect.
 */
#include "support/GuidePage.h"

#include <fstream>

std::string PageCodeBlock(const std::string& page, const std::string& paragraphStart)
{
    std::ifstream in(page);
    std::string block;
    bool found = false;
    for (std::string line; std::getline(in, line);) {
        if (!found) {
            found = line.compare(0, paragraphStart.size(), paragraphStart) == 0;
        } else if (line.compare(0, 4, "    ") == 0 || (line.empty() && !block.empty())) {
            // Blank lines count only once the block has begun; other text before it is skipped.
            block += (line.empty() ? "" : line.substr(4)) + "\n";
        } else if (!block.empty()) {
            break;
        }
    }
    return block;
}
