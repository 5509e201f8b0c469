/* The shared library that the loader's test image imports functions from,
 * under several names. */
int QzLibraryAnswer(void) { return 42; }
int QzLibraryLinked(void) { return 43; }
int QzOnlyAnswer(void) { return 44; }
