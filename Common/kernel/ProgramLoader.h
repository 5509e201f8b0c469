// The program loader: finds the application image (appended to the
// runtime's own executable, or as part files in the current folder), places
// its code and data in memory, binds its imports, hands its resources and
// options on, calls its entry and, when the entry returns, runs the shutdown
// tasks.
#pragma once

class string;

// `path` is the runtime's own executable (argv[0]); when it does not open,
// the executable is found through /proc/self/exe. A damaged image, or none
// at all, is reported on standard error and ends the process with status 1
// before any of it is bound or run. Returns runShutdownAll's result.
long LoadProgram(const char* path);

void* GetX86CodeSectionBaseAddress();
// Bytes of code loaded (0 before an image is placed).
unsigned long GetX86CodeSectionSize();
void* GetX86DataSectionBaseAddress();

// Names the symbol under which a code address falls: the last symbol, in
// table order, whose offset lies below the address's offset in the code;
// `name` and `offset` (each optional) receive its name and the distance.
// When no symbol lies below, the name is empty and the distance is the code
// size. False when the address is outside the code or the image has no
// symbols.
bool ResolveX86LoaderSymbol(unsigned long address, string* name, long* offset);

// The index of the first entry-point row, in table order, whose name equals
// `name` without regard to case; -1 when none does. Imports bind to it.
long FindImportEntryPoint(const char* name);
