// imagebuilder: turns 32-bit relocatable objects into an application image
// for tests (see --help).

#include "ImageBuilder.h"

#include <cstdio>

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  std::string message;
  if (!RunImageBuilder(arguments, message)) {
    std::fprintf(stderr, "imagebuilder: error: %s\n", message.c_str());
    return 1;
  }
  if (!message.empty()) std::fputs(message.c_str(), stdout);
  return 0;
}
