/* An image with nothing but code: no imports, data, resources, options or
 * symbols. It proves that it ran by writing to standard output through a
 * system call, with its text built on the stack. */
void ImageMain(void) {
  volatile char text[12];
  int result;
  text[0] = 'p'; text[1] = 'l'; text[2] = 'a'; text[3] = 'i'; text[4] = 'n';
  text[5] = ':'; text[6] = ' '; text[7] = 'r'; text[8] = 'a'; text[9] = 'n';
  text[10] = '\n';
  __asm__ volatile("int $0x80"
                   : "=a"(result)
                   : "a"(4), "b"(1), "c"(text), "d"(11)
                   : "memory");
  (void)result;
}
