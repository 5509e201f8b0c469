// The collation weights of Mac Roman bytes: letters of both cases sort
// together (upper case first, then the accented capitals, then the lower
// case and its accented forms), while control characters, punctuation and
// digits keep their byte order. Text keys and text ordering of the
// databases go through it.
#pragma once

// A permutation of 0-255, indexed by the unsigned byte value.
extern const unsigned char macLexoMap[256];
