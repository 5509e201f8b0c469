// apphost ships without its symbol table, which an emulator would read
// whole at every start: the symbols and the debugging information are in
// apphost.debug beside it, named by a debug link (the file's name and
// checksum) that debuggers follow. What images and plug-ins bind to stays in
// the dynamic symbol table.
#include "support/ProgramRun.h"

#include <gtest/gtest.h>

#include <elf.h>
#include <stdint.h>
#include <string.h>

#include <string>

namespace {

// The CRC-32 a debug link holds (polynomial 0xEDB88320, as zlib's crc32).
uint32_t DebugLinkChecksum(const std::string& bytes)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

// The sections of a 32-bit ELF file held in memory, by name.
class ElfSections {
public:
    explicit ElfSections(const std::string& bytes) : mBytes(bytes)
    {
        if (bytes.size() < sizeof(Elf32_Ehdr) || memcmp(bytes.data(), ELFMAG, SELFMAG) != 0) return;
        memcpy(&mHeader, bytes.data(), sizeof mHeader);
        mValid = mHeader.e_shoff + (uint64_t)mHeader.e_shnum * sizeof(Elf32_Shdr) <= bytes.size() &&
                 mHeader.e_shstrndx < mHeader.e_shnum;
    }

    bool Valid() const { return mValid; }

    bool Find(const char* name, Elf32_Shdr* found) const
    {
        Elf32_Shdr names = Header(mHeader.e_shstrndx);
        for (int i = 0; mValid && i < mHeader.e_shnum; ++i) {
            Elf32_Shdr section = Header(i);
            if (Text(names, section.sh_name) == name) {
                *found = section;
                return true;
            }
        }
        return false;
    }

    bool HasType(uint32_t type) const
    {
        for (int i = 0; mValid && i < mHeader.e_shnum; ++i)
            if (Header(i).sh_type == type) return true;
        return false;
    }

    std::string Contents(const Elf32_Shdr& section) const
    {
        if (section.sh_type == SHT_NOBITS || (uint64_t)section.sh_offset + section.sh_size > mBytes.size()) return "";
        return mBytes.substr(section.sh_offset, section.sh_size);
    }

    // Whether the symbol table (of `type`) names a symbol `name`.
    bool HasSymbol(uint32_t type, const std::string& name) const
    {
        for (int i = 0; mValid && i < mHeader.e_shnum; ++i) {
            const Elf32_Shdr table = Header(i);
            if (table.sh_type != type || table.sh_link >= mHeader.e_shnum) continue;
            const Elf32_Shdr names = Header((int)table.sh_link);
            const std::string symbols = Contents(table);
            for (size_t at = 0; at + sizeof(Elf32_Sym) <= symbols.size(); at += sizeof(Elf32_Sym)) {
                Elf32_Sym symbol;
                memcpy(&symbol, symbols.data() + at, sizeof symbol);
                if (Text(names, symbol.st_name) == name) return true;
            }
        }
        return false;
    }

private:
    Elf32_Shdr Header(int index) const
    {
        Elf32_Shdr section;
        memcpy(&section, mBytes.data() + mHeader.e_shoff + (size_t)index * sizeof section, sizeof section);
        return section;
    }

    std::string Text(const Elf32_Shdr& names, uint32_t offset) const
    {
        if (offset >= names.sh_size || (uint64_t)names.sh_offset + names.sh_size > mBytes.size()) return "";
        const char* start = mBytes.data() + names.sh_offset + offset;
        return std::string(start, strnlen(start, names.sh_size - offset));
    }

    const std::string& mBytes;
    Elf32_Ehdr mHeader = {};
    bool mValid = false;
};

TEST(AppHostDebugLink, TheSymbolTableIsInTheFileTheDebugLinkNames)
{
#if defined(QZ_SANITIZE)
    GTEST_SKIP() << "the sanitizer build keeps apphost's symbols in it";
#endif
    const std::string apphost = ReadTestFile(APPHOST);
    const ElfSections program(apphost);
    ASSERT_TRUE(program.Valid());
    EXPECT_FALSE(program.HasType(SHT_SYMTAB)) << "apphost carries its symbol table";
    // Images bind the runtime's entry points by name.
    EXPECT_TRUE(program.HasSymbol(SHT_DYNSYM, "RuntimeInit"));

    // The link: the file's name, zero bytes to a multiple of four, its CRC.
    Elf32_Shdr link;
    ASSERT_TRUE(program.Find(".gnu_debuglink", &link));
    const std::string contents = program.Contents(link);
    const std::string name = contents.c_str();
    ASSERT_EQ("apphost.debug", name);
    const size_t crcAt = (name.size() + 4) & ~(size_t)3;
    ASSERT_EQ(crcAt + 4, contents.size());
    uint32_t crc;
    memcpy(&crc, contents.data() + crcAt, 4);

    const std::string path = std::string(APPHOST) + ".debug";
    const std::string debug = ReadTestFile(path);
    EXPECT_EQ(DebugLinkChecksum(debug), crc) << path << " is not the file the link names";
    const ElfSections symbols(debug);
    ASSERT_TRUE(symbols.Valid()) << path;
    Elf32_Shdr info;
    EXPECT_TRUE(symbols.Find(".debug_info", &info));
    EXPECT_TRUE(symbols.HasSymbol(SHT_SYMTAB, "_Z11RuntimeMainiPPc"));
}

}  // namespace
