/*
 * Links relocatable objects into one code buffer and one data buffer, plus the import records the
 * loader needs to bind them. Sections are placed first; then each relocation is either settled in
 * place or noted as a chain site or fix-up, and the import records are written from those notes.
 * The Linker's members carry results from step to step, so the order in Run matters: placements
 * come before symbol resolution, string records and the data size before relocation, and
 * relocation before the import records. What the image cannot express ends the link with an
 * ImageBuildError.
 */
#include "ImageLinker.h"

#include "ImageBuildError.h"

#include <elf.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

namespace {

[[noreturn]] void Fail(const std::string& what) { throw ImageBuildError(what); }

std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", value);
  return text;
}

// Where an input section goes. The code section holds instructions and
// read-only data (it is mapped read-execute, and only its words can be
// relocated); the data section holds writable data, the string records and
// the zero-filled data, in that order.
enum class Group { Ignored, Text, ReadOnly, Data, Strings, Zeroed };
// Coarser than Group, because relocation only asks which buffer a target is in. Strings keep their
// own value although they share the data buffer, since references to them are checked and fixed up
// differently.
enum class Area { Ignored, Code, Data, Strings };

// Matches the base name itself or the base followed by a dot, so .text and .text.startup belong to
// .text but .textual does not.
bool IsNamed(const std::string& name, const std::string& base) {
  return name == base || name.compare(0, base.size() + 1, base + ".") == 0;
}

// The order of the tests matters. Sections that are not loaded, such as debug information, drop
// out before the strict checks, and whatever is left must match a known name, so an unfamiliar
// loaded section stops the build instead of vanishing from the image.
Group Classify(const ElfObject& object, const ElfSection& section) {
  if (!(section.flags & SHF_ALLOC)) return Group::Ignored;
  // Notes and unwind tables have no use in an image: nothing reads them.
  if (section.type == SHT_NOTE || section.name == ".eh_frame") return Group::Ignored;
  if (section.flags & SHF_TLS)
    Fail(object.path + ": thread-local section " + section.name + " cannot be expressed in an image");
  if (section.name == kStringRecordSection) {
    if (section.type != SHT_PROGBITS || !(section.flags & SHF_WRITE))
      Fail(object.path + ": " + section.name + " must be writable data (string records are patched on load)");
    return Group::Strings;
  }
  if (IsNamed(section.name, ".text")) return Group::Text;
  if (IsNamed(section.name, ".rodata")) return Group::ReadOnly;
  if (IsNamed(section.name, ".data")) return Group::Data;
  if (IsNamed(section.name, ".bss")) return Group::Zeroed;
  Fail(object.path + ": section " + section.name +
       " cannot be placed in an image (only .text*, .rodata*, .data*, .bss* and string records)");
}

// Serves only the error message for refused relocation types. The accepted types are missing on
// purpose of the check in Relocate, and an unlisted type is still identified by the number printed
// beside the name.
const char* RelocationName(uint32_t type) {
  switch (type) {
    case R_386_GOT32: return "R_386_GOT32";
    case R_386_GOTOFF: return "R_386_GOTOFF";
    case R_386_GOTPC: return "R_386_GOTPC";
    case R_386_16: return "R_386_16";
    case R_386_PC16: return "R_386_PC16";
    case R_386_8: return "R_386_8";
    case R_386_PC8: return "R_386_PC8";
    case R_386_GOT32X: return "R_386_GOT32X";
    default: return "";
  }
}

// The offset counts from the start of the code or data buffer. A section that Layout does not
// place keeps the default Ignored, which is how later steps recognise it.
struct Placement {
  Area area = Area::Ignored;
  uint32_t offset = 0;
};

// What a relocation's symbol stands for once the objects are laid out.
struct Target {
  enum class Kind { Import, Code, Data, String, Absolute } kind = Kind::Import;
  uint32_t value = 0;  // offset within its section, or the absolute value
  std::string name;
};

struct SymbolRef {
  size_t object;
  uint32_t symbol;
};

// A code word that already holds an offset and needs the loader to add a base; op tells which kind
// of place the offset refers to.
struct Fixup {
  uint32_t site;
  uint8_t op;
};

// The name is stored with a length byte and also a closing NUL. Relocate refuses imported names
// above 255 bytes, as the length would not fit. A firstSite of 0 marks an empty chain.
void AppendEntryPointRecord(ByteBuffer& out, const std::string& name, uint8_t mode, uint32_t firstSite) {
  AppendByte(out, kImportEntryPoint);
  AppendByte(out, mode);
  AppendU32(out, firstSite);
  AppendByte(out, uint8_t(name.size()));
  AppendText(out, name);
  AppendByte(out, 0);
}

// Has no mode byte, unlike the entry-point record, because library functions are bound relatively
// only.
void AppendLibraryRecord(ByteBuffer& out, const std::string& name, const std::string& library,
                         uint32_t firstSite) {
  AppendByte(out, kImportLibrary);
  AppendU32(out, firstSite);
  AppendByte(out, uint8_t(name.size()));
  AppendText(out, name);
  AppendByte(out, 0);
  AppendByte(out, uint8_t(library.size()));
  AppendText(out, library);
  AppendByte(out, 0);
}

// Keeps the order given in the options. The two empty-chain kinds name an import that no code word
// uses, hence the first site of 0.
void AppendExtraRecords(ByteBuffer& out, const std::vector<ExtraImportRecord>& records) {
  for (const auto& record : records) {
    switch (record.kind) {
      case ExtraImportRecord::Kind::RawBytes: AppendBytes(out, record.bytes); break;
      case ExtraImportRecord::Kind::EmptyChain:
        AppendEntryPointRecord(out, record.name, kChainRelative, 0);
        break;
      case ExtraImportRecord::Kind::EmptyLibraryChain:
        AppendLibraryRecord(out, record.name, record.library, 0);
        break;
    }
  }
}

class Linker {
public:
  Linker(const std::vector<ElfObject>& objects, const BuilderOptions& options)
      : objects_(objects), options_(options) {}

  void Run(ImageSections& image);

private:
  void CollectGlobals();
  void Layout(uint32_t stubSize, ByteBuffer& code, ByteBuffer& data);
  Target Resolve(size_t object, uint32_t symbol) const;
  Target ResolveDefined(size_t object, uint32_t symbol) const;
  uint32_t EntryOffset() const;
  void CheckStringRecords(const ByteBuffer& data);
  void Relocate(ByteBuffer& code);
  void Relocate(size_t object, const ElfRelocationTable& table, const ElfRelocation& rel, ByteBuffer& code);
  ByteBuffer ImportRecords(ByteBuffer& code);
  ByteBuffer SymbolsSection() const;

  const std::vector<ElfObject>& objects_;
  const BuilderOptions& options_;
  std::vector<std::vector<Placement>> placements_;  // [object][section]
  std::map<std::string, SymbolRef> globals_;
  std::set<uint32_t> stringRecords_;  // data offsets of string records
  std::map<std::pair<std::string, uint8_t>, std::vector<uint32_t>> entryChains_;      // (name, mode)
  std::map<std::pair<std::string, std::string>, std::vector<uint32_t>> libraryChains_;  // (library, name)
  // Filled by Relocate together with the two chain maps, and consumed by ImportRecords.
  std::vector<Fixup> fixups_;
  bool endByteNeeded_ = false;  // a code word holds the address of the end of the code
  uint32_t dataSize_ = 0;       // once laid out
};

// Builds the table that Resolve uses for names an object leaves undefined. Entry 0 of a symbol
// table is the null symbol, so the scan starts at 1.
void Linker::CollectGlobals() {
  for (size_t o = 0; o < objects_.size(); ++o) {
    const auto& symbols = objects_[o].symbols;
    for (uint32_t s = 1; s < symbols.size(); ++s) {
      const ElfSymbol& symbol = symbols[s];
      if (symbol.binding == STB_LOCAL || symbol.section == SHN_UNDEF) continue;
      if (symbol.section == SHN_COMMON)
        Fail(objects_[o].path + ": '" + symbol.name + "' is a common symbol (compile with -fno-common)");
      auto found = globals_.find(symbol.name);
      if (found == globals_.end()) {
        globals_.emplace(symbol.name, SymbolRef{o, s});
        continue;
      }
      const ElfSymbol& earlier = objects_[found->second.object].symbols[found->second.symbol];
      // A strong definition replaces an earlier weak one. A weak newcomer changes nothing, so
      // among weak definitions alone the first object wins, and only two strong ones are an error.
      if (earlier.binding == STB_WEAK && symbol.binding != STB_WEAK) {
        found->second = SymbolRef{o, s};
      } else if (symbol.binding != STB_WEAK && earlier.binding != STB_WEAK) {
        Fail("'" + symbol.name + "' is defined in both " + objects_[found->second.object].path + " and " +
             objects_[o].path);
      }
    }
  }
}

// Starts from scratch on each call, since Run may lay out twice. The first stubSize bytes of code
// are left zero for the entry jump, and sections then follow group by group and, within a group,
// in object order.
void Linker::Layout(uint32_t stubSize, ByteBuffer& code, ByteBuffer& data) {
  code.assign(stubSize, 0);
  data.clear();
  placements_.assign(objects_.size(), {});
  for (size_t o = 0; o < objects_.size(); ++o)
    placements_[o].resize(objects_[o].sections.size());

  static const Group kOrder[] = {Group::Text, Group::ReadOnly, Group::Data, Group::Strings, Group::Zeroed};
  for (Group group : kOrder) {
    const bool inCode = group == Group::Text || group == Group::ReadOnly;
    ByteBuffer& out = inCode ? code : data;
    for (size_t o = 0; o < objects_.size(); ++o) {
      const ElfObject& object = objects_[o];
      for (uint32_t s = 1; s < object.sections.size(); ++s) {
        const ElfSection& section = object.sections[s];
        if (Classify(object, section) != group) continue;
        // The loader places code on a page; data only as a heap block would be.
        if (section.alignment > 4096)
          Fail(object.path + ": section " + section.name + " asks for an alignment above 4096");
        // Rounds up to the alignment: with 5 bytes already out and an alignment of 16, (5 + 15) &
        // ~15 gives 16, and the resize below fills bytes 5 to 15 with zeros.
        size_t start = (out.size() + section.alignment - 1) & ~size_t(section.alignment - 1);
        if (start + section.size > UINT32_MAX / 2) Fail(object.path + ": the image grows too large");
        out.resize(start, 0);
        // Zero-filled sections have no file bytes to copy, so their space is written out as real
        // zeros.
        if (section.type == SHT_NOBITS)
          out.resize(start + section.size, 0);
        else
          out.insert(out.end(), object.Contents(s), object.Contents(s) + section.size);
        Area area = inCode ? Area::Code : group == Group::Strings ? Area::Strings : Area::Data;
        placements_[o][s] = Placement{area, uint32_t(start)};
      }
    }
  }
}

// Turns a defined symbol into an offset within the code or data buffer. It reads placements_, so
// it is valid only after Layout, and a result from an earlier layout must not be kept.
Target Linker::ResolveDefined(size_t o, uint32_t s) const {
  const ElfObject& object = objects_[o];
  const ElfSymbol& symbol = object.symbols[s];
  Target target;
  target.name = object.DisplayName(s);
  // SHN_ABS and SHN_COMMON lie in the reserved range, so both are handled before the general check
  // on that range, and all three come before the value is used as an index into placements_.
  if (symbol.section == SHN_ABS) {
    target.kind = Target::Kind::Absolute;
    target.value = symbol.value;
    return target;
  }
  if (symbol.section == SHN_COMMON)
    Fail(object.path + ": '" + symbol.name + "' is a common symbol (compile with -fno-common)");
  if (symbol.section >= SHN_LORESERVE)
    Fail(object.path + ": '" + symbol.name + "' has an unsupported section index");
  const Placement& placement = placements_[o][symbol.section];
  switch (placement.area) {
    case Area::Ignored:
      Fail(object.path + ": '" + target.name + "' lies in section " + object.sections[symbol.section].name +
           ", which is not part of the image");
    case Area::Code: target.kind = Target::Kind::Code; break;
    case Area::Data: target.kind = Target::Kind::Data; break;
    case Area::Strings: target.kind = Target::Kind::String; break;
  }
  // In a relocatable object a symbol's value counts from its section: a section placed at 0x40 and
  // a value of 0x8 give 0x48.
  target.value = placement.offset + symbol.value;
  return target;
}

// An undefined symbol is looked up among the globals of all objects. One that no object defines is
// not an error here: it becomes an import for the loader to bind by name.
Target Linker::Resolve(size_t o, uint32_t s) const {
  const ElfSymbol& symbol = objects_[o].symbols[s];
  if (symbol.section != SHN_UNDEF) return ResolveDefined(o, s);
  if (s == 0) Fail(objects_[o].path + ": a relocation names no symbol");
  auto found = globals_.find(symbol.name);
  if (found != globals_.end()) return ResolveDefined(found->second.object, found->second.symbol);
  Target target;
  target.kind = Target::Kind::Import;
  target.name = symbol.name;
  return target;
}

uint32_t Linker::EntryOffset() const {
  const std::string& name = options_.entry;
  Target target;
  auto global = globals_.find(name);
  if (global != globals_.end()) {
    target = ResolveDefined(global->second.object, global->second.symbol);
  } else {
    // The entry may also be a local symbol, such as a static function. Local names can repeat
    // across objects, so exactly one match is required. Section and file symbols are passed over
    // because they do not define a function.
    std::vector<SymbolRef> locals;
    for (size_t o = 0; o < objects_.size(); ++o)
      for (uint32_t s = 1; s < objects_[o].symbols.size(); ++s) {
        const ElfSymbol& symbol = objects_[o].symbols[s];
        if (symbol.name == name && symbol.section != SHN_UNDEF && symbol.type != STT_SECTION &&
            symbol.type != STT_FILE)
          locals.push_back(SymbolRef{o, s});
      }
    if (locals.empty()) Fail("the entry '" + name + "' is not defined (see --entry)");
    if (locals.size() > 1) Fail("the entry '" + name + "' is defined more than once");
    target = ResolveDefined(locals[0].object, locals[0].symbol);
  }
  if (target.kind != Target::Kind::Code) Fail("the entry '" + name + "' does not lie in code");
  return target.value;
}

// Checks the records in the laid-out data and notes where each begins. Relocate accepts a string
// reference only if it hits one of these offsets, so this must run first.
void Linker::CheckStringRecords(const ByteBuffer& data) {
  for (size_t o = 0; o < objects_.size(); ++o) {
    const ElfObject& object = objects_[o];
    for (uint32_t s = 1; s < object.symbols.size(); ++s) {
      const ElfSymbol& symbol = object.symbols[s];
      if (symbol.type != STT_OBJECT || symbol.section == SHN_UNDEF || symbol.section >= SHN_LORESERVE ||
          placements_[o][symbol.section].area != Area::Strings)
        continue;
      const uint32_t at = placements_[o][symbol.section].offset + symbol.value;
      const uint8_t* record = data.data() + at;
      // A record takes 22 bytes besides its text: 21 in front and the closing NUL. When even those
      // do not fit, room and length stay 0 and sound is false before any byte is read.
      const bool fits = at + 22 <= data.size();
      const uint32_t room = fits ? uint32_t(data.size() - at - 22) : 0;
      const uint32_t length = fits ? ReadU32(record + 12) : 0;
      // For a text of 5 bytes the word at 8 must be 7, the word at 12 must be 5, byte 20 must be 5
      // and byte 26 must be 0. Byte 20 stays at 255 for longer texts. Testing length against room
      // comes before reading the closing NUL, which keeps that read inside the data.
      const bool sound = fits && ReadU32(record) == 1 && ReadU32(record + 4) == 0 &&
                         length <= room && ReadU32(record + 8) == length + 2 &&
                         record[20] == std::min<uint32_t>(length, 255) && record[21 + length] == 0;
      if (!sound)
        Fail(object.path + ": string record '" + symbol.name +
             "' is not laid out as a static string record (use the QZ_STRING macros)");
      stringRecords_.insert(at);
    }
  }
}

// Handles one relocation. References that are fixed once the image is laid out are computed here;
// those that depend on load addresses or imports are also recorded for ImportRecords. The code
// buffer must not change size meanwhile, as word points into it.
void Linker::Relocate(size_t o, const ElfRelocationTable& table, const ElfRelocation& rel, ByteBuffer& code) {
  const ElfObject& object = objects_[o];
  const ElfSection& section = object.sections[table.targetSection];
  const Placement& placement = placements_[o][table.targetSection];
  const std::string where = object.path + ": " + section.name + "+" + Hex(rel.offset);
  const std::string symbolName = "'" + object.DisplayName(rel.symbol) + "'";

  if (placement.area != Area::Code)
    Fail(where + ": the data section cannot hold the address of " + symbolName +
         " (the image format relocates only code; move the pointer into code or const data)");
  if (rel.type != R_386_32 && rel.type != R_386_PC32 && rel.type != R_386_PLT32)
    Fail(where + ": relocation type " + std::to_string(rel.type) + " " + RelocationName(rel.type) +
         " against " + symbolName + " cannot be expressed (compile with -fno-pic)");
  // The size test comes first because the subtraction is unsigned: a 2-byte section would give
  // 0xFFFFFFFE and let nearly any offset through.
  if (section.size < 4 || rel.offset > section.size - 4) Fail(where + ": relocation outside its section");

  const uint32_t site = placement.offset + rel.offset;
  uint8_t* word = code.data() + site;
  // i386 REL entries carry no addend; it sits in the word being relocated and must be read before
  // that word is overwritten.
  const int32_t addend = int32_t(ReadU32(word));
  const Target target = Resolve(o, rel.symbol);
  auto library = options_.libraryOfName.find(target.name);
  // Only names left as imports count as library functions. If an object defines the name, calls go
  // to that definition.
  const bool isLibrary = target.kind == Target::Kind::Import && library != options_.libraryOfName.end();
  if (target.kind == Target::Kind::Import && (target.name.empty() || target.name.size() > 255))
    Fail(where + ": imported name " + symbolName + " must be 1 to 255 bytes");

  if (rel.type == R_386_32) {
    switch (target.kind) {
      case Target::Kind::Import:
        if (isLibrary)
          Fail(where + ": the library function " + symbolName + " (" + library->second +
               ") can only be called: library functions are bound relatively");
        if (addend != 0)
          Fail(where + ": absolute reference to the imported " + symbolName + " with addend " +
               std::to_string(addend) + " cannot be expressed (the site holds the chain link)");
        entryChains_[{target.name, kChainAbsolute}].push_back(site);
        return;
      case Target::Kind::Code: {
        // The loader binds code words only to places in the code: the end
        // of the code (the end of a table placed last) gets a byte of its
        // own after the last one.
        const uint32_t offset = target.value + uint32_t(addend);
        if (offset > code.size())
          Fail(where + ": the address of " + symbolName + "+" + std::to_string(addend) +
               " lies past the end of the code");
        endByteNeeded_ = endByteNeeded_ || offset == code.size();
        WriteU32(word, offset);
        fixups_.push_back(Fixup{site, kImportCodeWord});
        return;
      }
      case Target::Kind::Data: {
        // The loader binds data words only to places in the data, its end
        // included (the end of an array). A constant index folded into the
        // address can take it outside: sets[count - 1] refers to sets-4,
        // before the start when sets comes first.
        const int64_t offset = int64_t(target.value) + addend;
        if (offset < 0 || offset > int64_t(dataSize_))
          Fail(where + ": the address of " + symbolName + (addend < 0 ? "" : "+") + std::to_string(addend) +
               " lies outside the data section (offset " + std::to_string(offset) + " of " +
               std::to_string(dataSize_) + " bytes)");
        WriteU32(word, uint32_t(offset));
        fixups_.push_back(Fixup{site, kImportDataWord});
        return;
      }
      case Target::Kind::String:
        // The sum matters, not the symbol: a reference through the section symbol with an addend
        // is fine when it lands exactly on a noted record start.
        if (!stringRecords_.count(target.value + addend))
          Fail(where + ": reference to " + symbolName + "+" + std::to_string(addend) +
               " does not point at the start of a string record");
        WriteU32(word, target.value + addend);
        fixups_.push_back(Fixup{site, kImportStringRecord});
        return;
      case Target::Kind::Absolute:
        // An absolute value does not move with the image, so no fix-up is recorded.
        WriteU32(word, target.value + addend);
        return;
    }
  }
  // PC-relative: a call or jump operand, or code addressing code.
  switch (target.kind) {
    case Target::Kind::Import:
      // The word will hold a chain link, which leaves no room for an addend, so only the usual one
      // is accepted. It is -4 because the processor counts from the end of the 4-byte operand.
      if (addend != -4)
        Fail(where + ": PC-relative reference to the imported " + symbolName + " has addend " +
             std::to_string(addend) + "; only -4 (the operand of a call or jump) can be expressed");
      if (isLibrary)
        libraryChains_[{library->second, target.name}].push_back(site);
      else
        entryChains_[{target.name, kChainRelative}].push_back(site);
      return;
    case Target::Kind::Code:
      // Caller and target move together, so the distance is final and needs no fix-up. For a
      // target at 0x40, addend -4 and site 0x11 the word becomes 0x2B; the processor adds it to
      // 0x15, the address after the operand, and reaches 0x40.
      WriteU32(word, target.value + addend - site);
      return;
    default:
      Fail(where + ": PC-relative reference from code to " + symbolName +
           ", which is not code, cannot be expressed (code and data are loaded apart)");
  }
}

void Linker::Relocate(ByteBuffer& code) {
  for (size_t o = 0; o < objects_.size(); ++o)
    for (const auto& table : objects_[o].relocationTables) {
      // Relocations for sections left out of the image, such as debug information, have no bytes
      // to patch.
      if (placements_[o][table.targetSection].area == Area::Ignored) continue;
      for (const auto& rel : table.entries)
        if (rel.type != R_386_NONE) Relocate(o, table, rel, code);
    }
}

// Links each chain's sites (in ascending order) through their words and
// writes the records: leading extras, entry-point chains, library chains,
// fix-ups by site, trailing extras.
ByteBuffer Linker::ImportRecords(ByteBuffer& code) {
  // Sites 0x30 and 0x10 become the chain 0x10, 0x30: the word at 0x10 receives 0x30, the word at
  // 0x30 receives 0 as the end mark, and 0x10 is returned for the record. After sorting, only the
  // front can be 0, so one test is enough.
  auto linkChain = [&](std::vector<uint32_t>& sites, const std::string& name) {
    std::sort(sites.begin(), sites.end());
    if (sites.front() == 0)
      Fail("'" + name + "' is referenced at code offset 0, which a chain cannot express (a first site of 0 means an empty chain)");
    for (size_t i = 0; i < sites.size(); ++i)
      WriteU32(code.data() + sites[i], i + 1 < sites.size() ? sites[i + 1] : 0);
    return sites.front();
  };
  // The option maps a function name to its library while the chains are keyed by library and then
  // name, hence the swapped pair. A --lib name that no call uses is refused.
  for (const auto& named : options_.libraryOfName) {
    if (!libraryChains_.count({named.second, named.first}))
      Fail("--lib names '" + named.first + "', which the image does not call");
  }

  ByteBuffer out;
  AppendExtraRecords(out, options_.leadingImports);
  // The maps iterate in key order, so the records do not depend on the order of the input objects.
  // A name used both absolutely and relatively has two keys and gets two records.
  for (auto& chain : entryChains_)
    AppendEntryPointRecord(out, chain.first.first, chain.first.second, linkChain(chain.second, chain.first.first));
  for (auto& chain : libraryChains_)
    AppendLibraryRecord(out, chain.first.second, chain.first.first, linkChain(chain.second, chain.first.second));
  std::sort(fixups_.begin(), fixups_.end(), [](const Fixup& a, const Fixup& b) { return a.site < b.site; });
  for (const Fixup& fixup : fixups_) {
    AppendByte(out, fixup.op);
    AppendU32(out, fixup.site);
  }
  AppendExtraRecords(out, options_.trailingImports);
  return out;
}

// Every function and object symbol in code, by code offset: {offset, name
// offset} entries, then the NUL-terminated names.
ByteBuffer Linker::SymbolsSection() const {
  struct Entry {
    uint32_t offset;
    std::string name;
  };
  std::vector<Entry> entries;
  for (size_t o = 0; o < objects_.size(); ++o)
    for (const ElfSymbol& symbol : objects_[o].symbols) {
      if ((symbol.type != STT_FUNC && symbol.type != STT_OBJECT) || symbol.name.empty() ||
          symbol.section == SHN_UNDEF || symbol.section >= SHN_LORESERVE ||
          placements_[o][symbol.section].area != Area::Code)
        continue;
      entries.push_back(Entry{placements_[o][symbol.section].offset + symbol.value, symbol.name});
    }
  ByteBuffer out;
  if (entries.empty()) return out;
  // The stable sort keeps symbols that share an offset in the order they were collected, which
  // makes the output repeatable.
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.offset < b.offset; });
  ByteBuffer names;
  AppendU32(out, uint32_t(entries.size()));
  for (const Entry& entry : entries) {
    AppendU32(out, entry.offset);
    AppendU32(out, uint32_t(names.size()));
    AppendText(names, entry.name);
    AppendByte(names, 0);
  }
  AppendBytes(out, names);
  return out;
}

void Linker::Run(ImageSections& image) {
  CollectGlobals();
  // The image starts at its first code byte: when the entry is not there
  // already, a jump to it is put in front of everything.
  Layout(0, image.code, image.data);
  uint32_t entry = EntryOffset();
  if (entry != 0) {
    // The stub shifts the code and alignment may shift it further, so everything is placed again
    // and the entry looked up anew instead of adding 5 to the old offset.
    Layout(5, image.code, image.data);
    entry = EntryOffset();
    image.code[0] = 0xE9;
    // 0xE9 is a jump whose 32-bit distance counts from the end of its 5 bytes: an entry at 0x10
    // gives 0x0B.
    WriteU32(image.code.data() + 1, entry - 5);
  }
  if (image.code.empty()) Fail("the image has no code");
  CheckStringRecords(image.data);
  dataSize_ = uint32_t(image.data.size());
  Relocate(image.code);
  // Added only after all relocations are done, since they compare offsets with the code size
  // before this byte.
  if (endByteNeeded_) image.code.push_back(0xCC);  // int3: nothing jumps there
  image.imports = ImportRecords(image.code);
  if (options_.symbols) image.symbols = SymbolsSection();
}

}  // namespace

// A new Linker for each call means that no chains, fix-ups or placements carry over from an
// earlier link.
void LinkImage(const std::vector<ElfObject>& objects, const BuilderOptions& options, ImageSections& image) {
  Linker(objects, options).Run(image);
}
