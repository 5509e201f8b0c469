#pragma once
// A compact reader of application images for the image builder's tests:
// written from the format alone, independent of the builder's own code.
// Every reader is bounds-checked and reports damage through `ok`.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace imagetest {

using Bytes = std::vector<uint8_t>;

Bytes ReadFileBytes(const std::string& path);
bool FileExists(const std::string& path);
uint32_t Word(const Bytes& bytes, size_t at);  // 0 when out of range

struct Sections {
  Bytes code, data, imports, symbols, resources, options;
};

// An executable with an image appended: the bytes in front, and the sections.
struct AppendedImage {
  bool ok = false;
  Bytes host;
  Sections sections;
};
AppendedImage DecodeAppended(const Bytes& file);

// The part files of a folder; a missing file gives an empty section.
Sections ReadParts(const std::string& directory);

struct ImportRecord {
  uint8_t op = 0;
  uint8_t mode = 0;    // op 1
  uint32_t site = 0;   // first site (ops 1, 4) or the site (ops 2, 3, 5)
  std::string name;    // ops 1, 4
  std::string library; // op 4
};
struct ImportRecords {
  bool ok = false;
  std::vector<ImportRecord> records;  // ops 0 and 6-255 appear as one-byte records
};
ImportRecords DecodeImports(const Bytes& imports);

// The sites of a chain, following the links in `code`; ok false on a link
// outside the code or a loop.
struct Chain {
  bool ok = false;
  std::vector<uint32_t> sites;
};
Chain FollowChain(const Bytes& code, uint32_t firstSite);

struct Symbol {
  uint32_t offset;
  std::string name;
};
struct Symbols {
  bool ok = false;
  std::vector<Symbol> entries;
};
Symbols DecodeSymbols(const Bytes& symbols);

struct Resource {
  std::string type;  // the four characters, first character first
  uint16_t id = 0;
  uint32_t skipped = 0;
  Bytes data;
};
struct Resources {
  bool ok = false;
  std::vector<Resource> entries;
};
Resources DecodeResources(const Bytes& resources);

struct OptionRecord {
  uint8_t tag = 0;
  unsigned width = 0, height = 0;  // tag 1
  Bytes pixels;                    // tag 1
  uint32_t words[6] = {};          // tag 2
  std::string texts[3];            // tag 2
};
struct Options {
  bool ok = false;
  std::vector<OptionRecord> entries;  // other tags as one-byte records
};
Options DecodeOptions(const Bytes& options);

struct StringRecord {
  bool ok = false;  // laid out as a static string record
  int32_t referenceCount = 0;
  uint32_t buffer = 0;
  uint32_t bufferSize = 0;
  uint32_t encoding = 0;
  uint8_t lengthByte = 0;
  std::string text;
};
StringRecord DecodeStringRecord(const Bytes& data, uint32_t offset);

// Loads an image the way the loader does: code on fresh pages, data in a
// block, import records applied with the given addresses (entry points by
// name, library functions by library and name), code made read-execute.
class LoadedImage {
public:
  using Address = const void*;
  LoadedImage(const Sections& sections, const std::map<std::string, Address>& entryPoints,
              const std::map<std::pair<std::string, std::string>, Address>& libraryFunctions);
  ~LoadedImage();
  LoadedImage(const LoadedImage&) = delete;
  LoadedImage& operator=(const LoadedImage&) = delete;

  bool ok() const { return ok_; }
  const std::string& failure() const { return failure_; }
  uint8_t* code() const { return code_; }
  uint8_t* data() const { return data_; }
  void CallEntry() const;

private:
  void Patch(uint32_t site, uint32_t value);
  bool PatchChain(uint32_t firstSite, uint32_t target, bool relative);

  uint8_t* code_ = nullptr;
  size_t codeSize_ = 0;
  size_t mappedSize_ = 0;
  uint8_t* data_ = nullptr;
  size_t dataSize_ = 0;
  bool ok_ = false;
  std::string failure_;
};

}  // namespace imagetest
