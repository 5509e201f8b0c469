/*
 * Takes a built image apart for tests and can also load its code and run it. The sections come
 * either from a payload appended to a host file or from separate part files; the decoders then
 * turn a section's bytes into records through a bounds-checked Reader and report damage in an `ok`
 * flag. LoadedImage copies code and data into memory, resolves the import records by patching
 * 32-bit words in the code, and only then makes the code executable. Its entry may be called only
 * after all of that has succeeded.
 */
#include "ImageDecoder.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>

namespace imagetest {

namespace {

// Sequential little-endian reads; once a read would pass the end, `ok`
// stays false and every further read yields zeros.
struct Reader {
  explicit Reader(const Bytes& bytes) : bytes(bytes) {}
  // Held by reference, so the bytes must outlive the reader; callers that decode a slice keep it
  // in a local first.
  const Bytes& bytes;
  size_t at = 0;
  bool ok = true;

  bool Has(size_t count) {
    // `at` never passes the end, so this subtraction cannot wrap, whereas at + count could for a
    // huge count taken from the data.
    if (!ok || bytes.size() - at < count) ok = false;
    return ok;
  }
  bool AtEnd() const { return at >= bytes.size(); }
  uint32_t Unsigned(int width) {
    if (!Has(width)) return 0;
    uint32_t value = 0;
    // The lowest byte comes first: 34 12 in hexadecimal reads as 0x1234. Widths above 4 would not
    // fit the value.
    for (int i = 0; i < width; ++i) value |= uint32_t(bytes[at + i]) << (8 * i);
    at += width;
    return value;
  }
  uint8_t U8() { return uint8_t(Unsigned(1)); }
  uint16_t U16() { return uint16_t(Unsigned(2)); }
  uint32_t U32() { return Unsigned(4); }
  Bytes Take(size_t count) {
    if (!Has(count)) return {};
    Bytes out(bytes.begin() + at, bytes.begin() + at + count);
    at += count;
    return out;
  }
  std::string Text(size_t count) {
    Bytes raw = Take(count);
    return std::string(raw.begin(), raw.end());
  }
};

}  // namespace

Bytes ReadFileBytes(const std::string& path) {
  // A file that cannot be opened gives the same empty result as an empty file; FileExists tells
  // the two apart.
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool FileExists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

uint32_t Word(const Bytes& bytes, size_t at) {
  // Out of range reads as 0, which is also the end mark of a chain, so FollowChain checks each
  // site itself before relying on this.
  if (at > bytes.size() || bytes.size() - at < 4) return 0;
  return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
         uint32_t(bytes[at + 3]) << 24;
}

AppendedImage DecodeAppended(const Bytes& file) {
  AppendedImage image;
  static const char kMark[] = "CehNehDeh";
  // The trailer is 13 bytes: a four-byte payload length, then the nine-byte mark. In a 100-byte
  // file with length 40, the payload starts at 100 - 13 - 40 = 47 and the host is bytes 0 to 46.
  if (file.size() < 13 || std::memcmp(file.data() + file.size() - 9, kMark, 9) != 0) return image;
  const uint32_t length = Word(file, file.size() - 13);
  if (length > file.size() - 13) return image;
  const size_t start = file.size() - 13 - length;
  image.host.assign(file.begin(), file.begin() + start);
  Bytes payload(file.begin() + start, file.end() - 13);
  Reader in(payload);
  for (Bytes* section : {&image.sections.code, &image.sections.data, &image.sections.imports,
                         &image.sections.symbols, &image.sections.resources, &image.sections.options})
    *section = in.Take(in.U32());
  // The six length-prefixed sections must use up the payload exactly; leftover bytes leave `ok`
  // false although the sections are filled in.
  image.ok = in.ok && in.AtEnd();
  return image;
}

Sections ReadParts(const std::string& directory) {
  Sections parts;
  parts.imports = ReadFileBytes(directory + "/import.dat");
  parts.code = ReadFileBytes(directory + "/code.dat");
  parts.data = ReadFileBytes(directory + "/data.dat");
  parts.resources = ReadFileBytes(directory + "/rsrc.dat");
  parts.options = ReadFileBytes(directory + "/options.dat");
  parts.symbols = ReadFileBytes(directory + "/symbols.dat");
  return parts;
}

ImportRecords DecodeImports(const Bytes& imports) {
  ImportRecords result;
  Reader in(imports);
  while (in.ok && !in.AtEnd()) {
    ImportRecord record;
    record.op = in.U8();
    switch (record.op) {
      case 1:
        record.mode = in.U8();
        record.site = in.U32();
        record.name = in.Text(in.U8());
        // The byte after the text is not counted in its length, so it has to be read past to reach
        // the next field.
        in.U8();
        break;
      case 2: case 3: case 5:
        record.site = in.U32();
        break;
      case 4:
        record.site = in.U32();
        record.name = in.Text(in.U8());
        in.U8();
        record.library = in.Text(in.U8());
        in.U8();
        break;
      default:
        break;
    }
    result.records.push_back(record);
  }
  result.ok = in.ok;
  return result;
}

Chain FollowChain(const Bytes& code, uint32_t firstSite) {
  Chain chain;
  std::set<uint32_t> seen;
  // Each site's four bytes hold the offset of the next site, and 0 ends the chain. If the word at
  // 12 is 40 and the word at 40 is 0, starting from 12 yields 12 and 40. A repeated site means a
  // loop and fails, keeping the sites found so far.
  for (uint32_t site = firstSite; site != 0; site = Word(code, site)) {
    if (site > code.size() || code.size() - site < 4 || !seen.insert(site).second) return chain;
    chain.sites.push_back(site);
  }
  chain.ok = true;
  return chain;
}

Symbols DecodeSymbols(const Bytes& symbols) {
  Symbols result;
  if (symbols.empty()) {
    result.ok = true;
    return result;
  }
  Reader in(symbols);
  const uint32_t count = in.U32();
  // Checks the entry table as a whole, so that the subtractions of `names` below cannot wrap.
  if (!in.Has(size_t(count) * 8)) return result;
  const size_t names = 4 + size_t(count) * 8;
  for (uint32_t i = 0; i < count; ++i) {
    Symbol symbol;
    symbol.offset = in.U32();
    const uint32_t nameOffset = in.U32();
    if (nameOffset >= symbols.size() - names) return result;
    const char* name = reinterpret_cast<const char*>(symbols.data() + names + nameOffset);
    const size_t room = symbols.size() - names - nameOffset;
    const size_t length = strnlen(name, room);
    // No terminator was found before the section ended, so the name is cut off.
    if (length == room) return result;
    symbol.name.assign(name, length);
    result.entries.push_back(symbol);
  }
  result.ok = true;
  return result;
}

Resources DecodeResources(const Bytes& resources) {
  Resources result;
  Reader in(resources);
  while (in.ok && !in.AtEnd()) {
    Resource resource;
    const uint32_t type = in.U32();
    // The type's characters run from the high byte down: 0x54455854 becomes \"TEXT\".
    for (int shift = 24; shift >= 0; shift -= 8) resource.type += char(type >> shift);
    resource.id = in.U16();
    resource.skipped = in.U32();
    resource.data = in.Take(in.U32());
    result.entries.push_back(resource);
  }
  result.ok = in.ok;
  return result;
}

Options DecodeOptions(const Bytes& options) {
  Options result;
  Reader in(options);
  while (in.ok && !in.AtEnd()) {
    OptionRecord record;
    record.tag = in.U8();
    if (record.tag == 1) {
      record.width = in.U8();
      record.height = in.U8();
      record.pixels = in.Take(size_t(record.width) * record.height * 4);
    } else if (record.tag == 2) {
      for (uint32_t& word : record.words) word = in.U32();
      for (std::string& text : record.texts) text = in.Text(in.U8());
    }
    result.entries.push_back(record);
  }
  result.ok = in.ok;
  return result;
}

StringRecord DecodeStringRecord(const Bytes& data, uint32_t offset) {
  StringRecord record;
  if (offset > data.size()) return record;
  Bytes tail(data.begin() + offset, data.end());
  Reader in(tail);
  record.referenceCount = int32_t(in.U32());
  record.buffer = in.U32();
  record.bufferSize = in.U32();
  const uint32_t length = in.U32();
  record.encoding = in.U32();
  record.lengthByte = in.U8();
  record.text = in.Text(length);
  // The buffer size counts the length byte and the terminator besides the text, and the length
  // byte stops at 255. Three characters need size 5 and length byte 3; 300 need size 302 and
  // length byte 255.
  const uint8_t terminator = in.U8();
  record.ok = in.ok && terminator == 0 && record.bufferSize == length + 2 &&
              record.lengthByte == (length > 255 ? 255 : length);
  return record;
}

LoadedImage::LoadedImage(const Sections& sections, const std::map<std::string, Address>& entryPoints,
                         const std::map<std::pair<std::string, std::string>, Address>& libraryFunctions) {
  const size_t page = size_t(sysconf(_SC_PAGESIZE));
  codeSize_ = sections.code.size();
  // Rounds up to whole pages: with 4096-byte pages, 5000 bytes of code map 8192.
  mappedSize_ = (codeSize_ + page - 1) / page * page;
  void* mapped = mmap(nullptr, mappedSize_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (codeSize_ == 0 || mapped == MAP_FAILED) {
    failure_ = "no code, or no memory for it";
    mappedSize_ = mapped == MAP_FAILED ? 0 : mappedSize_;
    return;
  }
  code_ = static_cast<uint8_t*>(mapped);
  std::memcpy(code_, sections.code.data(), codeSize_);
  dataSize_ = sections.data.size();
  // The extra byte keeps the request above zero when the data section is empty.
  data_ = static_cast<uint8_t*>(std::calloc(dataSize_ + 1, 1));
  if (dataSize_) std::memcpy(data_, sections.data.data(), dataSize_);

  const ImportRecords records = DecodeImports(sections.imports);
  if (!records.ok) {
    failure_ = "damaged import records";
    return;
  }
  const auto base = [](const void* at) { return uint32_t(reinterpret_cast<uintptr_t>(at)); };
  for (const ImportRecord& record : records.records) {
    const uint32_t site = record.site;
    switch (record.op) {
      case 1: {
        auto found = entryPoints.find(record.name);
        if (found == entryPoints.end()) {
          failure_ = "no entry point " + record.name;
          return;
        }
        if (!PatchChain(site, base(found->second), record.mode == 1)) return;
        break;
      }
      case 4: {
        auto found = libraryFunctions.find({record.library, record.name});
        if (found == libraryFunctions.end()) {
          failure_ = "no function " + record.name + " in " + record.library;
          return;
        }
        if (!PatchChain(site, base(found->second), true)) return;
        break;
      }
      case 2: case 3: case 5: {
        if (site > codeSize_ || codeSize_ - site < 4) {
          failure_ = "site outside the code";
          return;
        }
        // Read from the untouched section, not from code_, so an earlier patch cannot be taken for
        // the original offset.
        uint32_t word = Word(sections.code, site);
        if (record.op == 5) {
          if (word > dataSize_ || dataSize_ - word < 20) {
            failure_ = "string record outside the data";
            return;
          }
          uint8_t* stored = data_ + word;
          uint32_t buffer;
          std::memcpy(&buffer, stored + 4, 4);
          // Fills in the buffer address only once: it points 20 bytes into the record, at the
          // length byte. A later reference to the same record finds it set and leaves it.
          if (buffer == 0) {
            buffer = base(stored) + 20;
            std::memcpy(stored + 4, &buffer, 4);
          }
        }
        // The word was an offset within its section; op 3 makes it a code address, ops 2 and 5 a
        // data address.
        Patch(site, word + (record.op == 3 ? base(code_) : base(data_)));
        break;
      }
      default:
        break;
    }
  }
  // Must follow the last patch, because the code is no longer writable afterwards.
  if (mprotect(code_, mappedSize_, PROT_READ | PROT_EXEC) != 0) {
    failure_ = "mprotect failed";
    return;
  }
  ok_ = true;
}

LoadedImage::~LoadedImage() {
  if (code_) munmap(code_, mappedSize_);
  std::free(data_);
}

// Copies bytewise because a site need not be aligned; the callers have already checked its range.
void LoadedImage::Patch(uint32_t site, uint32_t value) { std::memcpy(code_ + site, &value, 4); }

bool LoadedImage::PatchChain(uint32_t firstSite, uint32_t target, bool relative) {
  std::set<uint32_t> seen;
  for (uint32_t site = firstSite; site != 0;) {
    if (site > codeSize_ || codeSize_ - site < 4 || !seen.insert(site).second) {
      failure_ = "broken chain";
      return false;
    }
    uint32_t next;
    // The link has to be read before Patch overwrites it.
    std::memcpy(&next, code_ + site, 4);
    const uint32_t address = uint32_t(reinterpret_cast<uintptr_t>(code_)) + site;
    // A relative value counts from the end of the four-byte word: at address 0x1000 with target
    // 0x1800 it is 0x7FC. A target further back wraps to the matching negative displacement.
    Patch(site, relative ? target - (address + 4) : target);
    site = next;
  }
  return true;
}

// The entry point is the first byte of the code.
void LoadedImage::CallEntry() const { reinterpret_cast<void (*)()>(code_)(); }

}  // namespace imagetest
