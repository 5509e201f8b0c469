// Four-character codes made from language strings.
#pragma once

#include <stdint.h>

#include "Universal/QZString.h"

// The first four bytes of the text in Mac Roman, in memory order, as a word
// in host order. An empty text gives "????"; a shorter text is padded with
// spaces, as four-character codes are.
uint32_t StringToMacType(const string& text);
