// The words of the dialect that never stand for a name: the keywords its
// statements and expressions are read by, the clock functions written
// without parentheses, and the keywords of what it refuses (IS, BETWEEN,
// JOIN, ...). A table, column, index, range name or alias spelt so would be
// read as something else somewhere: a range name "AND" would swallow the
// start of a condition, an alias "WHERE" the start of a clause, a column
// named DATE could never be selected. Compared without regard to case.
#pragma once

#include "Universal/QZString.h"

bool IsSQLReservedWord(const string& word);
