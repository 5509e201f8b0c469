// What a page of the docs shows its reader to copy: a block indented as
// code (four blanks), read as the reader copies it from the page.
#pragma once

#include <string>

// The first code block after the paragraph of `page` (a file) that begins
// with `paragraphStart`, without its indentation; empty when the page has
// no such paragraph or no block after it.
std::string PageCodeBlock(const std::string& page, const std::string& paragraphStart);
