// The rows of a text given one per line (a TabPanel's TabDefinition, a
// PopupMenu's InitialValue): every line ending (CR LF, CR or LF) ends a
// row, and so does a NUL byte. A last row without an ending counts; an
// ending at the very end adds no empty row; two endings in a row give an
// empty one.
#pragma once

#include "Universal/QZString.h"
#include "Universal/SimpleVector.h"

// Appends the rows to `rows`.
void SplitTextLines(const string& text, SimpleVector<string>& rows);
