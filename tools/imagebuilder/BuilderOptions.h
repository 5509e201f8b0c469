#pragma once
// The image builder's command line, parsed into requests. Files named by
// the options are read later, when the image is put together.

#include "ByteBuffer.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// A record put into the import stream as given, for the loader's edge cases.
struct ExtraImportRecord {
  enum class Kind { RawBytes, EmptyChain, EmptyLibraryChain };
  Kind kind = Kind::RawBytes;
  ByteBuffer bytes;     // RawBytes
  std::string name;     // EmptyChain, EmptyLibraryChain
  std::string library;  // EmptyLibraryChain
};

struct ResourceRequest {
  std::string type;  // four characters
  uint16_t id = 0;
  std::string file;
  // A plug-in library: the data is this name's length byte, the name and
  // the file's bytes, as the runtime installs plug-ins.
  std::string pluginName;
};

// One option record, in command-line order.
struct OptionRequest {
  enum class Kind { Icon, Version, VersionFile, RawBytes };
  Kind kind = Kind::RawBytes;
  unsigned width = 0, height = 0;  // Icon
  std::string file;                // Icon, VersionFile
  uint32_t words[6] = {};          // Version
  std::string texts[3];            // Version: short version, long version, package info
  ByteBuffer bytes;                // RawBytes
};

struct BuilderOptions {
  std::vector<std::string> objects;
  std::string entry = "ImageMain";
  std::map<std::string, std::string> libraryOfName;  // imported name -> shared library
  std::vector<ExtraImportRecord> leadingImports;      // before the generated records
  std::vector<ExtraImportRecord> trailingImports;     // after them
  std::vector<ResourceRequest> resources;
  std::vector<OptionRequest> options;
  bool symbols = true;
  std::string appendTo;
  std::string output;
  std::string partsDirectory;
  bool omitEmptyParts = false;
  bool help = false;

  // Throws ImageBuildError on a malformed command line.
  static BuilderOptions Parse(const std::vector<std::string>& arguments);
};

extern const char kImageBuilderUsage[];
