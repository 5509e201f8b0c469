#pragma once
// A 32-bit x86 ELF relocatable object as the image builder needs it:
// sections, symbols and the relocation tables, all bounds-checked on read.

#include "ByteBuffer.h"

#include <cstdint>
#include <string>
#include <vector>

struct ElfSection {
  std::string name;
  uint32_t type = 0;
  uint32_t flags = 0;
  uint32_t size = 0;
  uint32_t alignment = 1;
  uint32_t fileOffset = 0;  // of the contents; meaningless for SHT_NOBITS
};

struct ElfSymbol {
  std::string name;
  uint32_t value = 0;
  uint8_t binding = 0;  // STB_*
  uint8_t type = 0;     // STT_*
  uint16_t section = 0; // section index or SHN_*
};

struct ElfRelocation {
  uint32_t offset = 0;  // within the target section
  uint32_t type = 0;    // R_386_*
  uint32_t symbol = 0;  // index into the symbol table
};

struct ElfRelocationTable {
  uint32_t targetSection = 0;
  std::vector<ElfRelocation> entries;
};

class ElfObject {
public:
  // Reads and checks the file; throws ImageBuildError naming the file.
  static ElfObject Read(const std::string& path);

  std::string path;
  ByteBuffer bytes;
  std::vector<ElfSection> sections;
  std::vector<ElfSymbol> symbols;
  std::vector<ElfRelocationTable> relocationTables;

  // The contents of a section that has file bytes.
  const uint8_t* Contents(uint32_t sectionIndex) const;
  // A symbol's name for messages: section symbols are named after their section.
  std::string DisplayName(uint32_t symbolIndex) const;
};
