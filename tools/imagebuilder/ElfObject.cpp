/*
 * Loads a whole ELF file into memory and turns it into sections, symbols and relocation tables
 * that refer to each other by index. Read works in dependency order: the header is checked first,
 * then the section headers, then the symbols, and last the relocations, whose symbol indexes need
 * the finished symbol list. Entries keep their position from the file, so an index taken from the
 * file works directly on the vectors. Damage or an unsupported feature ends the read with an
 * ImageBuildError that starts with the path.
 */
#include "ElfObject.h"

#include "ImageBuildError.h"

#include <elf.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace {

[[noreturn]] void Fail(const std::string& path, const std::string& what) {
  throw ImageBuildError(path + ": " + what);
}

// Copies the structure out with memcpy because a file offset need not be aligned for T. The offset
// is 64 bits wide so that callers can add 32-bit header fields without wrapping round and passing
// the size check.
template <typename T>
T ReadStruct(const ElfObject& object, uint64_t offset) {
  if (offset + sizeof(T) > object.bytes.size()) Fail(object.path, "truncated ELF file");
  T value;
  std::memcpy(&value, object.bytes.data() + offset, sizeof(T));
  return value;
}

// A NUL-terminated name inside a string table section.
std::string NameAt(const ElfObject& object, const Elf32_Shdr& table, uint32_t offset) {
  if (offset >= table.sh_size) Fail(object.path, "name offset outside its string table");
  const char* start = reinterpret_cast<const char*>(object.bytes.data() + table.sh_offset + offset);
  size_t room = table.sh_size - offset;
  size_t length = strnlen(start, room);
  // strnlen returns room when it meets no NUL before the table ends, so a name may not run on into
  // the bytes that follow the table.
  if (length == room) Fail(object.path, "unterminated name in a string table");
  return std::string(start, length);
}

}  // namespace

// Does no checking of its own: the index must be valid and the section must have file bytes.
// Callers handle SHT_NOBITS before they come here.
const uint8_t* ElfObject::Contents(uint32_t sectionIndex) const {
  return bytes.data() + sections[sectionIndex].fileOffset;
}

std::string ElfObject::DisplayName(uint32_t symbolIndex) const {
  const ElfSymbol& symbol = symbols[symbolIndex];
  // The bound also keeps reserved values such as SHN_ABS from being used as an index.
  if (symbol.type == STT_SECTION && symbol.section < sections.size())
    return sections[symbol.section].name;
  return symbol.name;
}

ElfObject ElfObject::Read(const std::string& path) {
  ElfObject object;
  object.path = path;
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail(path, "cannot open");
  object.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());

  if (object.bytes.size() < EI_NIDENT || std::memcmp(object.bytes.data(), ELFMAG, SELFMAG) != 0)
    Fail(path, "not an ELF file");
  const auto header = ReadStruct<Elf32_Ehdr>(object, 0);
  if (header.e_ident[EI_CLASS] != ELFCLASS32 || header.e_ident[EI_DATA] != ELFDATA2LSB ||
      header.e_machine != EM_386)
    Fail(path, "not a 32-bit x86 ELF object (compile with -m32)");
  if (header.e_type != ET_REL) Fail(path, "not a relocatable object (compile with -c)");
  // An e_shstrndx below e_shnum is what allows headers to be indexed with it further down.
  if (header.e_shentsize != sizeof(Elf32_Shdr) || header.e_shnum == 0 ||
      header.e_shstrndx >= header.e_shnum)
    Fail(path, "damaged section table");

  std::vector<Elf32_Shdr> headers;
  for (uint32_t i = 0; i < header.e_shnum; ++i) {
    auto section = ReadStruct<Elf32_Shdr>(object, uint64_t(header.e_shoff) + i * sizeof(Elf32_Shdr));
    // SHT_NOBITS sections occupy no file space, so their size may rightly exceed the file.
    if (section.sh_type != SHT_NOBITS && section.sh_type != SHT_NULL &&
        uint64_t(section.sh_offset) + section.sh_size > object.bytes.size())
      Fail(path, "section contents run past the end of the file");
    headers.push_back(section);
  }
  const Elf32_Shdr& names = headers[header.e_shstrndx];
  for (const auto& raw : headers) {
    ElfSection section;
    section.name = NameAt(object, names, raw.sh_name);
    section.type = raw.sh_type;
    section.flags = raw.sh_flags;
    section.size = raw.sh_size;
    // ELF treats 0 and 1 alike as no constraint; storing 1 lets the linker's rounding work without
    // a special case.
    section.alignment = raw.sh_addralign == 0 ? 1 : raw.sh_addralign;
    section.fileOffset = raw.sh_offset;
    // A power of two shares no bits with the number below it: 16 & 15 is 0, while 12 & 11 is 8 and
    // fails. The linker's rounding mask depends on this.
    if (section.alignment & (section.alignment - 1))
      Fail(path, "section " + section.name + " has an alignment that is not a power of two");
    object.sections.push_back(section);
  }

  // 0 stands for no symbol table, since section 0 is the reserved null entry.
  uint32_t symbolTable = 0;
  for (uint32_t i = 0; i < headers.size(); ++i) {
    if (headers[i].sh_type == SHT_RELA)
      Fail(path, "section " + object.sections[i].name + ": RELA relocations are not used on i386");
    if (headers[i].sh_type != SHT_SYMTAB) continue;
    if (symbolTable != 0) Fail(path, "more than one symbol table");
    symbolTable = i;
  }
  if (symbolTable != 0) {
    const Elf32_Shdr& table = headers[symbolTable];
    if (table.sh_entsize != sizeof(Elf32_Sym) || table.sh_link >= headers.size())
      Fail(path, "damaged symbol table");
    const Elf32_Shdr& strings = headers[table.sh_link];
    for (uint32_t i = 0; i < table.sh_size / sizeof(Elf32_Sym); ++i) {
      auto raw = ReadStruct<Elf32_Sym>(object, uint64_t(table.sh_offset) + i * sizeof(Elf32_Sym));
      ElfSymbol symbol;
      symbol.name = raw.st_name ? NameAt(object, strings, raw.st_name) : std::string();
      symbol.value = raw.st_value;
      symbol.binding = ELF32_ST_BIND(raw.st_info);
      symbol.type = ELF32_ST_TYPE(raw.st_info);
      symbol.section = raw.st_shndx;
      if (symbol.section == SHN_XINDEX) Fail(path, "extended section indexes are not supported");
      // Values from SHN_LORESERVE up are markers such as SHN_ABS, not indexes, and pass through
      // for the linker to judge.
      if (symbol.section < SHN_LORESERVE && symbol.section >= headers.size())
        Fail(path, "symbol " + symbol.name + " names a section that does not exist");
      object.symbols.push_back(symbol);
    }
  }

  for (uint32_t i = 0; i < headers.size(); ++i) {
    const Elf32_Shdr& raw = headers[i];
    if (raw.sh_type != SHT_REL) continue;
    // Without a symbol table symbolTable is 0, so sh_link must be 0 too, and the first entry then
    // fails the symbol check below.
    if (raw.sh_entsize != sizeof(Elf32_Rel) || raw.sh_info >= headers.size() ||
        raw.sh_link != symbolTable)
      Fail(path, "damaged relocation section " + object.sections[i].name);
    ElfRelocationTable table;
    table.targetSection = raw.sh_info;
    for (uint32_t k = 0; k < raw.sh_size / sizeof(Elf32_Rel); ++k) {
      auto rel = ReadStruct<Elf32_Rel>(object, uint64_t(raw.sh_offset) + k * sizeof(Elf32_Rel));
      ElfRelocation entry;
      entry.offset = rel.r_offset;
      entry.type = ELF32_R_TYPE(rel.r_info);
      entry.symbol = ELF32_R_SYM(rel.r_info);
      if (entry.symbol >= object.symbols.size())
        Fail(path, "relocation names a symbol that does not exist");
      table.entries.push_back(entry);
    }
    object.relocationTables.push_back(std::move(table));
  }
  return object;
}
