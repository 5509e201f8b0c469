// Whether a shared library file holds what its headers describe, checked
// before the dynamic loader maps it: the loader maps each segment as far as
// its header says, and touching a mapped page that lies past the end of the
// file kills the process (SIGBUS) inside dlopen.
#pragma once

// False when the open file is a 32-bit ELF file whose header, program
// headers or segments run past its end, or when it cannot be examined.
// Files of other kinds (not ELF, another class) pass: the loader refuses
// them by itself before it maps anything.
bool LibraryFitsItsFile(int fd);
