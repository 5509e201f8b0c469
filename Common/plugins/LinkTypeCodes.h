// The type codes of the runtime's link names read back for plug-ins, which
// see members as declarations: "b" Boolean, "c" Color, "d" Double, "f"
// Single, "i" Integer, "s" String and "o<Name>" a class.
#pragma once

#include "Universal/QZString.h"

// The source name of the type code at the front of [codes, end), taking
// the code's characters off the front. An unknown code, or an "o" without
// its "<", names nothing and takes one character; an "o<" whose ">" is
// missing takes everything up to `end`. At `end` nothing is taken.
string TypeNameOfCode(const char*& codes, const char* end);
