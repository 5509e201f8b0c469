/* What a test tells a running image to do: the file "command" of the
 * image's working folder, which the test writes aside and renames into
 * place (so that it is read whole) and the image reads, one command a
 * line, and removes. */
#ifndef COMMAND_FILE_H
#define COMMAND_FILE_H

int open(const char*, int, ...);
int close(int);
long read(int, void*, unsigned long);
int unlink(const char*);
char* strchr(const char*, int);

/* Gives `obey` each line of the file "command", if there is one, and
 * removes the file. */
static inline void ObeyCommandFile(void (*obey)(char* line)) {
  char text[512];
  char* line;
  long length;
  int file = open("command", 0 /* O_RDONLY */);
  if (file < 0) return;
  length = read(file, text, sizeof text - 1);
  close(file);
  unlink("command");
  text[length > 0 ? length : 0] = 0;
  for (line = text; *line;) {
    char* end = strchr(line, '\n');
    if (end) *end = 0;
    obey(line);
    if (!end) break;
    line = end + 1;
  }
}

#endif
