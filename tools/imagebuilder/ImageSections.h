#pragma once
// The six sections of an application image, in the order the payload
// stores them.

#include "ByteBuffer.h"

struct ImageSections {
  ByteBuffer code;
  ByteBuffer data;
  ByteBuffer imports;
  ByteBuffer symbols;
  ByteBuffer resources;
  ByteBuffer options;
};

// Op bytes of the import stream.
enum ImportOp : uint8_t {
  kImportEntryPoint = 1,   // mode, first site, name: bind a chain to a named entry point
  kImportDataWord = 2,     // site: add the data base
  kImportCodeWord = 3,     // site: add the code base
  kImportLibrary = 4,      // first site, name, library: bind a chain to a library function
  kImportStringRecord = 5, // site: string record at a data offset
};
enum : uint8_t { kChainAbsolute = 0, kChainRelative = 1 };

// The section in which test-image sources place their static string records.
constexpr char kStringRecordSection[] = ".qzstrings";
