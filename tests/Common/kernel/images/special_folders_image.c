/* An application that imports the function making a SpecialFolder object.
 * The runtime's executable exports that function to the dynamic linker,
 * but it is no entry point, and images bind to entry points only: the
 * loader reports the import like any other name no entry point carries,
 * and the call reaches the trap that reports it again and answers nil. */
void HostCheck(int holds, const char* what);
void HostNote(const char* text);
void HostDone(void);
void* systemGetSpecialFoldersClass(void);

void ImageMain(void) {
  HostNote("SpecialFolder");
  HostCheck(systemGetSpecialFoldersClass() == 0, "an unbound import answers nil");
  HostDone();
}
