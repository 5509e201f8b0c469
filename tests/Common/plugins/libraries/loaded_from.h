/* How a test plug-in reports where the dynamic loader found it: the name it
 * was loaded by, and, when that name is a link (a descriptor of the
 * process, "/proc/self/fd/N"), the file the link leads to. */
#ifndef LOADED_FROM_H
#define LOADED_FROM_H

/* Included first: dladdr needs it before any system header. */
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include <dlfcn.h>
#include <stdio.h>
#include <unistd.h>

static void ReportLoadedFrom(const char* plugin, void* function) {
  Dl_info info;
  char file[512];
  ssize_t length;
  if (!dladdr(function, &info) || !info.dli_fname) return;
  printf("%s plug-in loaded from %s\n", plugin, info.dli_fname);
  length = readlink(info.dli_fname, file, sizeof file - 1);
  if (length > 0) {
    file[length] = 0;
    printf("%s plug-in file is %s\n", plugin, file);
  }
}

#endif
