// The type codes of the runtime's link names read back for plug-ins, which
// see members as declarations: "b" Boolean, "c" Color, "d" Double, "f"
// Single, "i" Integer, "s" String and "o<Name>" a class; and the generic
// field accessor of the type a code names.
#pragma once

#include "Universal/QZString.h"

// The source name of the type code at the front of [codes, end), taking
// the code's characters off the front. An unknown code, or an "o" without
// its "<", names nothing and takes one character; an "o<" whose ">" is
// missing takes everything up to `end`. At `end` nothing is taken.
string TypeNameOfCode(const char*& codes, const char* end);

// The accessor a property entry's getter or setter word stands for: the
// word itself, or, where it holds the marker 1, the runtime's generic
// field setter (`setter`) or getter of the code's type ("c" as "i"); null
// for a code without one.
void* PropertyAccessorOf(void* word, char code, bool setter);
