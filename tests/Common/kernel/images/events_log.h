/* The events log of test images that a test reads while they run: every
 * line goes to standard output and, as it happens, to the file "events.log"
 * of the working folder. */
#ifndef EVENTS_LOG_H
#define EVENTS_LOG_H

#include "qzimage.h"

int dprintf(int, const char*, ...);
int open(const char*, int, ...);
int close(int);
void RuntimeUnlockString(void*);

static int sLog = -1;

/* One line to standard output and to the log file, at once. */
#define LOG(...)                               \
  do {                                         \
    dprintf(1, __VA_ARGS__);                   \
    if (sLog >= 0) dprintf(sLog, __VA_ARGS__); \
  } while (0)

/* First thing in ImageMain, so that the log holds the run from its start. */
static inline void OpenEventsLog(void) {
  sLog = open("events.log", 01 | 0100 | 01000, 0644); /* O_WRONLY | O_CREAT | O_TRUNC */
}

static inline void CloseEventsLog(void) { close(sLog); }

/* The text, in quotes, and the string let go. */
static inline void LogText(const char* before, void* text, const char* after) {
  LOG("%s\"%s\"%s", before, text ? QZ_TEXT(text) : "", after);
  if (text) RuntimeUnlockString(text);
}

#endif
