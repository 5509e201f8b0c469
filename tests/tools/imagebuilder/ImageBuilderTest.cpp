// The image builder's output, read back with the test's own decoder: the
// images built from the fixtures at build time (a C image appended to an
// executable and written as part files, an assembly image with exact code),
// and the inputs the builder must refuse.

#include "tools/imagebuilder/ImageDecoder.h"

#include "ImageBuilder.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <tuple>

using namespace imagetest;

namespace {

// The source keeps its extension in the object's name, so C and assembly sources are told apart:
// Object("errors", "gotoff.S") ends in "/errors/gotoff.S.o".
std::string Object(const std::string& prefix, const std::string& source) {
  return std::string(IB_OBJECTS) + "/" + prefix + "/" + source + ".o";
}

// An empty name gives the fixture folder's path with its closing slash, which one refused input
// uses as a library path without a file name.
std::string Fixture(const std::string& name) { return std::string(IB_FIXTURES) + "/" + name; }

// A fresh folder, removed with the object.
struct TemporaryFolder {
  // mkdtemp writes the name it chose over the X's, so it is handed the string's own buffer. When
  // it fails, path stays empty; the tests assert that it is not empty before use, for otherwise
  // folder + "/image" would name a file in the root folder.
  TemporaryFolder() {
    std::string pattern = testing::TempDir() + "imagebuilder-XXXXXX";
    if (mkdtemp(&pattern[0])) path = pattern;
  }
  // The error_code form is used because an exception leaving a destructor would end the test
  // program. A copy of this object would remove the same folder, so it is kept as one local object
  // for as long as the folder is needed.
  ~TemporaryFolder() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
  std::string path;
};

// The image is decoded on the first call and shared by the tests after that, which is why it is
// handed out as const. A file that could not be decoded still comes back, so callers assert ok
// before they read the sections.
const AppendedImage& CImage() {
  static const AppendedImage image = DecodeAppended(ReadFileBytes(IB_C_IMAGE));
  return image;
}

// An unknown name fails the test but does not stop it: the 0 returned is also a possible offset,
// so a comparison made with it afterwards says nothing.
uint32_t SymbolOffset(const Symbols& symbols, const std::string& name) {
  for (const Symbol& symbol : symbols.entries)
    if (symbol.name == name) return symbol.offset;
  ADD_FAILURE() << "no symbol " << name;
  return 0;
}

TEST(ImageBuilder, AppendedImageKeepsTheExecutableAndMatchesThePartFiles) {
  const AppendedImage& image = CImage();
  ASSERT_TRUE(image.ok);
  // Appending must leave the executable's own bytes alone: what precedes the image is compared
  // with the host file byte for byte.
  EXPECT_EQ(image.host, ReadFileBytes(IB_HOST));
  struct stat status {};
  ASSERT_EQ(stat(IB_C_IMAGE, &status), 0);
  EXPECT_TRUE(status.st_mode & S_IXUSR);

  const Sections parts = ReadParts(IB_C_PARTS);
  const Sections& appended = image.sections;
  // Each section is compared by itself, so that a failure names the section in which the two forms
  // of output differ.
  EXPECT_EQ(parts.code, appended.code);
  EXPECT_EQ(parts.data, appended.data);
  EXPECT_EQ(parts.imports, appended.imports);
  EXPECT_EQ(parts.symbols, appended.symbols);
  EXPECT_EQ(parts.resources, appended.resources);
  EXPECT_EQ(parts.options, appended.options);
  // Without this the comparisons above would also hold for two images with nothing in them.
  for (const Bytes* section : {&appended.code, &appended.data, &appended.imports, &appended.symbols,
                               &appended.resources, &appended.options})
    EXPECT_FALSE(section->empty());
}

// Empty resources, options and symbols are left without part files; the
// code, data and import records always have one, empty in an image of
// code alone, for the loader refuses an image without them.
TEST(ImageBuilder, EmptySectionsCanBeLeftWithoutPartFiles) {
  for (const char* parts : {IB_ASM_PARTS, IB_PLAIN_PARTS}) {
    for (const char* part : {"import.dat", "code.dat", "data.dat"})
      EXPECT_TRUE(FileExists(std::string(parts) + "/" + part)) << parts << " " << part;
    for (const char* part : {"rsrc.dat", "options.dat", "symbols.dat"})
      EXPECT_FALSE(FileExists(std::string(parts) + "/" + part)) << parts << " " << part;
  }
  // The files were found above, so together the checks say that they exist and hold nothing.
  const Sections plain = ReadParts(IB_PLAIN_PARTS);
  EXPECT_TRUE(plain.imports.empty());
  EXPECT_TRUE(plain.data.empty());
}

TEST(ImageBuilder, AssemblyImageRecordsEverySite) {
  // The fixture is assembly, so its code bytes are fixed and the test can name exact offsets. The
  // operand words lie five bytes apart, from 1 up to 36; a change to the fixture's instructions
  // moves the numbers below.
  const Sections image = ReadParts(IB_ASM_PARTS);
  const Bytes& code = image.code;
  ImportRecords imports = DecodeImports(image.imports);
  ASSERT_TRUE(imports.ok);
  // Two chains, four fix-ups and two raw records make eight. The call with its operand at 36 has
  // no record, because its target is in the image itself.
  ASSERT_EQ(imports.records.size(), 8u);
  const auto& r = imports.records;

  // The entry is the first code byte: no jump in front.
  EXPECT_EQ(code[0], 0xE8);
  // Chains by name, absolute before relative; each site's word links on.
  EXPECT_EQ(r[0].op, 1);
  // Mode 0 marks the absolute chain and mode 1 the relative one. The absolute chain comes first
  // although its single site, 11, lies behind the relative sites 1 and 6, so the order does not
  // follow the sites.
  EXPECT_EQ(r[0].mode, 0);
  EXPECT_EQ(r[0].name, "Imported");
  EXPECT_EQ(FollowChain(code, r[0].site).sites, std::vector<uint32_t>({11}));
  EXPECT_EQ(r[1].op, 1);
  EXPECT_EQ(r[1].mode, 1);
  EXPECT_EQ(r[1].name, "Imported");
  EXPECT_EQ(FollowChain(code, r[1].site).sites, std::vector<uint32_t>({1, 6}));
  // Fix-ups by site: data words hold data offsets (plus the addend).
  EXPECT_EQ(r[2].op, 2);
  EXPECT_EQ(r[2].site, 16u);
  // Read in two steps: the word at 16 in the code is an offset into the data, and the data word
  // there must be the fixture's marker. This proves the right target without fixing where in the
  // data it lies.
  EXPECT_EQ(Word(image.data, Word(code, 16)), 0x11111111u);
  EXPECT_EQ(r[3].op, 2);
  EXPECT_EQ(r[3].site, 21u);
  EXPECT_EQ(Word(image.data, Word(code, 21)), 0x22222222u);
  // A code word holds the code offset of Helper, which the call at 35
  // reaches through the displacement the builder resolved.
  EXPECT_EQ(r[4].op, 3);
  EXPECT_EQ(r[4].site, 26u);
  const uint32_t helper = Word(code, 26);
  // Asserted, not expected, because the next check uses the offset as an index into the code.
  ASSERT_LT(helper, code.size());
  EXPECT_EQ(code[helper], 0xC3);
  EXPECT_EQ(code[40], 0xC3);
  // A relative call counts from the instruction after it. The call at 35 has its operand in bytes
  // 36 to 39, so 40 plus the signed word is the target; the signed conversion lets the target lie
  // before the call as well.
  EXPECT_EQ(40 + int32_t(Word(code, 36)), int32_t(helper));
  // A string record written by hand.
  EXPECT_EQ(r[5].op, 5);
  EXPECT_EQ(r[5].site, 31u);
  StringRecord text = DecodeStringRecord(image.data, Word(code, 31));
  EXPECT_TRUE(text.ok);
  EXPECT_EQ(text.text, "Hi");
  // Raw bytes after the generated records.
  EXPECT_EQ(r[6].op, 0x00);
  EXPECT_EQ(r[7].op, 0xFE);
}

TEST(ImageBuilder, CodeStartsWithAJumpToTheEntryAndSymbolsAreSorted) {
  const AppendedImage& image = CImage();
  ASSERT_TRUE(image.ok);
  Symbols symbols = DecodeSymbols(image.sections.symbols);
  ASSERT_TRUE(symbols.ok);
  const Bytes& code = image.sections.code;
  // Equal offsets pass, since the comparison is strict: two names may stand for the same place in
  // the code.
  EXPECT_TRUE(std::is_sorted(symbols.entries.begin(), symbols.entries.end(),
                             [](const Symbol& a, const Symbol& b) { return a.offset < b.offset; }));
  std::set<std::string> names;
  for (const Symbol& symbol : symbols.entries) {
    names.insert(symbol.name);
    EXPECT_LT(symbol.offset, code.size()) << symbol.name;
  }
  // Functions of both objects, static ones and read-only tables; no data.
  for (const char* name : {"ImageMain", "Twice", "AddOne", "AddTen", "kSteps", "kTexts"})
    EXPECT_TRUE(names.count(name)) << name;
  EXPECT_FALSE(names.count("gCounter"));
  EXPECT_FALSE(names.count("gSharedCounter"));

  // The jump is an opcode byte and a four-byte displacement, so five bytes must be there before
  // they are read.
  ASSERT_GE(code.size(), 5u);
  EXPECT_EQ(code[0], 0xE9);
  // The displacement counts from the end of the five-byte jump: an entry directly behind it, at
  // offset 5, would be stored as 0.
  EXPECT_EQ(5 + int32_t(Word(code, 1)), int32_t(SymbolOffset(symbols, "ImageMain")));
}

TEST(ImageBuilder, CImageImportRecords) {
  const AppendedImage& image = CImage();
  ASSERT_TRUE(image.ok);
  const Bytes& code = image.sections.code;
  ImportRecords imports = DecodeImports(image.sections.imports);
  ASSERT_TRUE(imports.ok);
  const auto& r = imports.records;
  // Records 0 to 4 are read by index below, and the loop after them needs at least one generated
  // record.
  ASSERT_GT(r.size(), 5u);

  // The records asked for on the command line come first, in order.
  EXPECT_EQ(Bytes(image.sections.imports.begin(), image.sections.imports.begin() + 3), Bytes({0x00, 0x06, 0xFF}));
  EXPECT_EQ(r[3].op, 1);
  EXPECT_EQ(r[3].mode, 1);
  EXPECT_EQ(r[3].site, 0u);
  EXPECT_EQ(r[3].name, "NotExported");
  EXPECT_EQ(r[4].op, 4);
  EXPECT_EQ(r[4].site, 0u);
  EXPECT_EQ(r[4].name, "Gone");
  EXPECT_EQ(r[4].library, "libmissing");

  std::vector<std::pair<std::string, int>> chains;
  std::vector<uint32_t> chainSites, fixupSites;
  std::set<uint32_t> codeWords;
  std::set<std::string> texts;
  // From here on the records are the builder's own: chains of imports and library functions first,
  // then the fix-ups. The loop checks each one and collects sites, targets and names for the
  // comparisons after it.
  for (size_t i = 5; i < r.size(); ++i) {
    const ImportRecord& record = r[i];
    if (record.op == 1 || record.op == 4) {
      // A fix-up site already collected means that this chain stands behind a fix-up.
      ASSERT_TRUE(fixupSites.empty()) << "chains come before fix-ups";
      Chain chain = FollowChain(code, record.site);
      ASSERT_TRUE(chain.ok) << record.name;
      ASSERT_FALSE(chain.sites.empty()) << record.name;
      EXPECT_TRUE(std::is_sorted(chain.sites.begin(), chain.sites.end()));
      for (uint32_t site : chain.sites) {
        chainSites.push_back(site);
        // Relative sites are the operands of calls or jumps.
        if (record.op == 4 || record.mode == 1) {
          // 0xE8 and 0xE9 are the call and the jump with a four-byte displacement; their opcode is
          // the byte directly before the operand.
          EXPECT_TRUE(code[site - 1] == 0xE8 || code[site - 1] == 0xE9);
        }
      }
      if (record.op == 4) {
        EXPECT_EQ(record.name, "strlen");
        EXPECT_EQ(record.library, "libc.so.6");
        EXPECT_EQ(chain.sites.size(), 1u);
        // The prefix and the 4 keep a library function apart from an import of the same name in
        // the list compared below.
        chains.emplace_back("lib:" + record.name, 4);
      } else {
        chains.emplace_back(record.name, record.mode);
        if (record.name == "TestAdd") {
          EXPECT_GE(chain.sites.size(), 2u);  // from both objects
        }
      }
      continue;
    }
    ASSERT_TRUE(record.op == 2 || record.op == 3 || record.op == 5) << int(record.op);
    // The comparison is strict, so it also rules out two fix-ups for one site.
    EXPECT_TRUE(fixupSites.empty() || fixupSites.back() < record.site) << "fix-ups by site";
    fixupSites.push_back(record.site);
    const uint32_t word = Word(code, record.site);
    if (record.op == 2) {
      // The end of the data would be a legal address as well, but nothing in this image points
      // there, so the check can be strict.
      EXPECT_LT(word, image.sections.data.size());
    }
    if (record.op == 3) {
      EXPECT_LT(word, code.size());
      codeWords.insert(word);
    }
    if (record.op == 5) {
      StringRecord text = DecodeStringRecord(image.sections.data, word);
      EXPECT_TRUE(text.ok);
      // Five bytes are enough to tell the texts apart, and they are bytes, not characters: the cut
      // falls inside the second two-byte character of the text that starts with "Gr", which is why
      // the expected value ends in a lone \xc3.
      texts.insert(text.text.substr(0, 5));
    }
  }
  // The order counts: names are sorted, and TestReport, used both ways, has its absolute chain (0)
  // before its relative one (1). The library function follows the imports.
  const std::vector<std::pair<std::string, int>> expected = {
      {"TestAdd", 1}, {"TestReport", 0}, {"TestReport", 1}, {"TestReportString", 1}, {"lib:strlen", 4}};
  EXPECT_EQ(chains, expected);
  // A site's word holds either the link to the next site of a chain or the offset of a fix-up. It
  // cannot hold both, so the two lists must have no site in common.
  for (uint32_t site : fixupSites)
    EXPECT_EQ(std::count(chainSites.begin(), chainSites.end(), site), 0) << "a site in two records";

  Symbols symbols = DecodeSymbols(image.sections.symbols);
  // The two functions have their addresses taken, so a code fix-up must hold exactly the offset
  // that the symbol section gives for each.
  EXPECT_TRUE(codeWords.count(SymbolOffset(symbols, "AddOne")));
  EXPECT_TRUE(codeWords.count(SymbolOffset(symbols, "AddTen")));
  EXPECT_EQ(texts, (std::set<std::string>{"Hello", "Gr\xc3\xbc\xc3", "01234"}));
}

TEST(ImageBuilder, StringRecordsAreCompleteStaticRecords) {
  const AppendedImage& image = CImage();
  ASSERT_TRUE(image.ok);
  ImportRecords imports = DecodeImports(image.sections.imports);
  std::string hundred;
  // Ten digits ten times make 100 bytes; the fixture's long text is three of these, 300 bytes.
  for (int i = 0; i < 10; ++i) hundred += "0123456789";
  // A set, because several sites may refer to equal texts; what counts is which different records
  // occur.
  std::set<std::tuple<std::string, uint32_t, uint8_t>> seen;
  for (const ImportRecord& record : imports.records) {
    if (record.op != 5) continue;
    StringRecord text = DecodeStringRecord(image.sections.data, Word(image.sections.code, record.site));
    ASSERT_TRUE(text.ok);
    EXPECT_EQ(text.referenceCount, 1);
    EXPECT_EQ(text.buffer, 0u);
    seen.emplace(text.text, text.encoding, text.lengthByte);
  }
  // The length byte counts bytes: the second text has five characters, two of them two bytes long,
  // which makes 7. For the 300-byte text it stops at 255, while the decoded text must still be
  // whole. The literal is split before the "e" because a hex escape would otherwise take that
  // letter as another digit.
  const std::set<std::tuple<std::string, uint32_t, uint8_t>> expected = {
      {"Hello", 0x600, 5}, {"Gr\xc3\xbc\xc3\x9f" "e", 0x08000100, 7}, {hundred + hundred + hundred, 0x600, 255}};
  EXPECT_EQ(seen, expected);
}

TEST(ImageBuilder, ResourcesAndOptions) {
  const AppendedImage& image = CImage();
  ASSERT_TRUE(image.ok);
  // The type is stored as a number with its first character highest.
  EXPECT_EQ(std::string(image.sections.resources.begin(), image.sections.resources.begin() + 4), "lPZQ");
  Resources resources = DecodeResources(image.sections.resources);
  ASSERT_TRUE(resources.ok);
  ASSERT_EQ(resources.entries.size(), 2u);
  EXPECT_EQ(resources.entries[0].type, "QZPl");
  EXPECT_EQ(resources.entries[0].id, 65535);
  EXPECT_EQ(resources.entries[0].skipped, 0u);
  EXPECT_EQ(resources.entries[0].data, ReadFileBytes(Fixture("plugin.bin")));
  EXPECT_EQ(resources.entries[1].type, "TEXT");
  EXPECT_EQ(resources.entries[1].id, 128);
  EXPECT_EQ(resources.entries[1].data, ReadFileBytes(Fixture("note.txt")));

  Options options = DecodeOptions(image.sections.options);
  ASSERT_TRUE(options.ok);
  // The entries come in the order icon, version, raw option bytes; the last is the single byte 07
  // given on the command line.
  ASSERT_EQ(options.entries.size(), 3u);
  EXPECT_EQ(options.entries[0].tag, 1);
  EXPECT_EQ(options.entries[0].width, 2u);
  EXPECT_EQ(options.entries[0].height, 1u);
  // Two by one pixels of four bytes each: the eight bytes of the file, unchanged.
  EXPECT_EQ(options.entries[0].pixels, ReadFileBytes(Fixture("icon2x1.rgba")));
  EXPECT_EQ(options.entries[1].tag, 2);
  // The sixth number is given as -1 and is stored as a 32-bit word with all bits set.
  const uint32_t words[6] = {1, 2, 3, 4, 5, 0xFFFFFFFF};
  EXPECT_TRUE(std::equal(words, words + 6, options.entries[1].words));
  EXPECT_EQ(options.entries[1].texts[0], "1.2.3");
  EXPECT_EQ(options.entries[1].texts[1], "Version 1.2.3");
  // The colons separate the fields of the version argument, but the last text runs to the end and
  // keeps its own colon.
  EXPECT_EQ(options.entries[1].texts[2], "Test: package");
  EXPECT_EQ(options.entries[2].tag, 7);
}

TEST(ImageBuilder, BuildingAgainInProcessGivesTheSameBytes) {
  const TemporaryFolder temporary;
  const std::string& folder = temporary.path;
  ASSERT_FALSE(folder.empty());
  // These arguments must ask for the same as the build that made the C image, in the same order,
  // since the whole files are compared. An option added to one has to be added to the other.
  const std::vector<std::string> arguments = {
      "--lib", "libc.so.6:strlen",
      "--resource", "QZPl:65535:" + Fixture("plugin.bin"), "--resource", "TEXT:128:" + Fixture("note.txt"),
      "--icon", "2x1:" + Fixture("icon2x1.rgba"),
      "--version", "1,2,3,4,5,-1:1.2.3:Version 1.2.3:Test: package", "--option-bytes", "07",
      "--raw-import", "00 06 ff", "--empty-chain", "NotExported", "--empty-lib-chain", "libmissing:Gone",
      "--append-to", IB_HOST, "-o", folder + "/image",
      Object("imagebuilder_c_image", "program.c"), Object("imagebuilder_c_image", "helpers.c")};
  std::string error;
  ASSERT_TRUE(RunImageBuilder(arguments, error)) << error;
  EXPECT_EQ(ReadFileBytes(folder + "/image"), ReadFileBytes(IB_C_IMAGE));
}

TEST(ImageBuilder, APluginResourceCarriesTheLibraryUnderItsFileName) {
  const TemporaryFolder temporary;
  const std::string& folder = temporary.path;
  ASSERT_FALSE(folder.empty());
  std::string error;
  // The entry is ImageMain unless --entry names another, as the image built above shows. This
  // object is built alone, so the test starts it at Twice.
  ASSERT_TRUE(RunImageBuilder({"--parts", folder, "--entry", "Twice", "--plugin", "7:" + Fixture("note.txt"),
                               Object("imagebuilder_c_image", "helpers.c")},
                              error))
      << error;
  Resources resources = DecodeResources(ReadFileBytes(folder + "/rsrc.dat"));
  ASSERT_TRUE(resources.ok);
  ASSERT_EQ(resources.entries.size(), 1u);
  EXPECT_EQ(resources.entries[0].type, "QZPl");
  EXPECT_EQ(resources.entries[0].id, 7);
  // The resource starts with the length of the file name, 8 for "note.txt", then the name without
  // its folder, then the library's bytes. The builder does not look into the file here, so a text
  // file serves as the library.
  Bytes expected = {8, 'n', 'o', 't', 'e', '.', 't', 'x', 't'};
  const Bytes library = ReadFileBytes(Fixture("note.txt"));
  expected.insert(expected.end(), library.begin(), library.end());
  EXPECT_EQ(resources.entries[0].data, expected);
}

// The loader binds a code word only to a place in the code: an address at
// the end of the code (the end of a table placed last) gets a byte after
// the last one to point at.
TEST(ImageBuilder, TheEndOfTheCodeGetsAByteToPointAt) {
  const TemporaryFolder temporary;
  const std::string& folder = temporary.path;
  ASSERT_FALSE(folder.empty());
  std::string error;
  ASSERT_TRUE(RunImageBuilder({"--parts", folder, "--entry", "CodeEnd", Object("code_end", "code_end.S")}, error))
      << error;
  const Sections image = ReadParts(folder);
  // The mov takes bytes 0 to 4 with its operand at 1, and the ret is byte 5. The end of the code
  // is therefore offset 6, and the added byte there makes the size 7.
  ASSERT_EQ(image.code.size(), 7u) << "mov, ret and the byte after them";
  EXPECT_EQ(image.code[6], 0xCC);
  const ImportRecords imports = DecodeImports(image.imports);
  ASSERT_TRUE(imports.ok);
  ASSERT_EQ(imports.records.size(), 1u);
  EXPECT_EQ(imports.records[0].op, 3);
  EXPECT_EQ(imports.records[0].site, 1u);
  // The operand still holds 6, the old end, which now lies inside the code.
  EXPECT_EQ(Word(image.code, 1), 6u);
}

// A data word may hold any address in the data, its end included, also
// one that a constant index folded in has moved from its symbol (gMore-4,
// the last word of the array before it).
TEST(ImageBuilder, DataAddressesMovedByAConstantStayInTheData) {
  const TemporaryFolder temporary;
  const std::string& folder = temporary.path;
  ASSERT_FALSE(folder.empty());
  std::string error;
  ASSERT_TRUE(RunImageBuilder({"--parts", folder, "--entry", "DataBounds", Object("data_bounds", "data_bounds.S")},
                              error))
      << error;
  const Sections image = ReadParts(folder);
  // The size stays at 20: unlike the code, the data gets no byte added for an address at its end.
  ASSERT_EQ(image.data.size(), 20u);
  const ImportRecords imports = DecodeImports(image.imports);
  ASSERT_TRUE(imports.ok);
  ASSERT_EQ(imports.records.size(), 2u);
  EXPECT_EQ(imports.records[0].op, 2);
  EXPECT_EQ(imports.records[0].site, 3u);
  // The offset 12 puts gMore at 16, so the address falls on the word in bytes 12 to 15, before the
  // symbol it is written against.
  EXPECT_EQ(Word(image.code, 3), 12u) << "gMore-4";
  EXPECT_EQ(imports.records[1].op, 2);
  EXPECT_EQ(imports.records[1].site, 8u);
  EXPECT_EQ(Word(image.code, 8), 20u) << "the end of the data";
}

// One input the builder must refuse. The message is a part of the expected error, searched for
// anywhere in it, and the first field only labels a failing case. The arguments leave out --parts,
// which the loop adds.
struct RefusedInput {
  const char* what;
  std::vector<std::string> arguments;
  const char* message;
};

TEST(ImageBuilder, RefusesWhatTheFormatCannotExpress) {
  const TemporaryFolder temporary;
  const std::string& folder = temporary.path;
  ASSERT_FALSE(folder.empty());
  auto error = [](const char* source) { return Object("errors", source); };
  const std::string helpers = Object("imagebuilder_c_image", "helpers.c");
  const std::string exact = Object("imagebuilder_asm_image", "exact.S");
  // Each case should have one fault alone, for another one reported earlier would hide the message
  // looked for. Data addresses may run from 0 to 20 in the 20-byte fixture, so -4 and 24 are the
  // nearest cases refused here. The icon of 3x3 pixels needs 3 * 3 * 4 = 36 bytes, and the file
  // has the 8 of a 2x1 icon.
  const std::vector<RefusedInput> cases = {
      {"call with an odd addend", {error("bad_addend.S")},
       "PC-relative reference to the imported 'Imported' has addend 0; only -4"},
      {"pointer in data", {error("data_pointer.c")}, ".data+0x0: the data section cannot hold the address of 'Imported'"},
      {"absolute import with addend", {error("absolute_addend.S")},
       "absolute reference to the imported 'Imported' with addend 8"},
      {"code calling data", {error("pc_to_data.S")}, "PC-relative reference from code to 'gData'"},
      {"code address past the end of the code", {"--entry", "CodeEnd", Object("past_code_end", "code_end.S")},
       "lies past the end of the code"},
      // The loader would refuse the image: "a data fix-up lies outside the
      // data section".
      {"data address before the start of the data",
       {"--entry", "DataBounds", Object("data_before_start", "data_bounds.S")},
       ".text+0x3: the address of 'gSets'-4 lies outside the data section (offset -4 of 20 bytes)"},
      {"data address past the end of the data", {"--entry", "DataBounds", Object("data_past_end", "data_bounds.S")},
       ".text+0x3: the address of 'gSets'+24 lies outside the data section (offset 24 of 20 bytes)"},
      {"position-independent code", {error("gotoff.S")}, "relocation type 9 R_386_GOTOFF against '.data'"},
      {"text of a string record", {error("inner_string.c")}, "does not point at the start of a string record"},
      {"constructor", {error("constructor.c")}, "section .init_array cannot be placed in an image"},
      {"duplicate definition", {"--entry", "Twice", helpers, helpers}, "is defined in both"},
      {"missing entry", {"--entry", "Nowhere", helpers}, "the entry 'Nowhere' is not defined"},
      {"library function by address", {"--entry", "AsmEntry", "--lib", "libx.so:Imported", exact},
       "the library function 'Imported' (libx.so) can only be called"},
      {"library name not called", {"--entry", "Twice", "--lib", "libc.so.6:puts", helpers},
       "--lib names 'puts', which the image does not call"},
      {"not an object", {Fixture("note.txt")}, "not an ELF file"},
      {"icon of the wrong size", {"--entry", "Twice", "--icon", "3x3:" + Fixture("icon2x1.rgba"), helpers},
       "needs 36 bytes of RGBA, the file has 8"},
      {"resource type of three characters", {"--resource", "ABC:1:x", helpers}, "the type must be four characters"},
      {"plug-in without an id", {"--plugin", Fixture("note.txt"), helpers}, "--plugin wants ID:LIBRARY"},
      {"plug-in without a file name", {"--plugin", "1:" + Fixture("") , helpers}, "must have 1 to 255 bytes"},
  };
  for (const RefusedInput& input : cases) {
    std::vector<std::string> arguments = input.arguments;
    arguments.insert(arguments.begin(), {"--parts", folder});
    std::string message;
    EXPECT_FALSE(RunImageBuilder(arguments, message)) << input.what;
    EXPECT_NE(message.find(input.message), std::string::npos) << input.what << ": " << message;
    // The cases share one folder, so a part file left by one case makes the later ones fail here
    // too; the first failure is the one to look at.
    EXPECT_FALSE(FileExists(folder + "/code.dat")) << input.what << ": wrote an image";
  }
}

// An output it cannot write is refused with the system's reason: a folder,
// and a program that is running (its file cannot be rewritten until it
// ends).
TEST(ImageBuilder, AnOutputItCannotWriteNamesTheReason) {
  const TemporaryFolder temporary;
  const std::string& folder = temporary.path;
  ASSERT_FALSE(folder.empty());
  const std::string running = folder + "/running";
  // A copy is run, so that the builder is never pointed at the system's own program.
  std::filesystem::copy_file("/bin/sleep", running);
  // With write permission granted, the running program is what stands in the way, not the file's
  // mode.
  std::filesystem::permissions(running, std::filesystem::perms::owner_all);
  // Ten minutes outlast the wait below, and they end the child by itself if the test dies before
  // killing it.
  char* const sleepArguments[] = {const_cast<char*>("sleep"), const_cast<char*>("600"), nullptr};
  pid_t sleeper = 0;
  std::error_code ignored;
  ASSERT_EQ(0, posix_spawn(&sleeper, running.c_str(), nullptr, nullptr, sleepArguments, environ));
  // The file is in use once the child runs it (an emulated spawn may come
  // back before the child has started it).
  const std::string exe = "/proc/" + std::to_string(sleeper) + "/exe";
  // Waits for at most 1200 * 50 ms, one minute. While the link cannot be read, the call gives an
  // empty path, which differs from the program's, so the loop goes on.
  for (int i = 0; i < 1200 && std::filesystem::read_symlink(exe, ignored) != running; ++i) usleep(50000);
  std::string busy;
  // Expected, not asserted: a failure must not leave the test before the child is killed and
  // waited for. The message is checked after that for the same reason.
  EXPECT_FALSE(RunImageBuilder({"--append-to", IB_HOST, "-o", running, Object("imagebuilder_c_image", "program.c"),
                                Object("imagebuilder_c_image", "helpers.c")},
                               busy));
  kill(sleeper, SIGKILL);
  // Collects the killed child, so that no zombie process remains while the other tests run.
  waitpid(sleeper, nullptr, 0);
  EXPECT_NE(busy.find(running + ": cannot write: Text file busy"), std::string::npos) << busy;

  std::filesystem::create_directory(folder + "/folder");
  std::string message;
  EXPECT_FALSE(RunImageBuilder({"--append-to", IB_HOST, "-o", folder + "/folder",
                                Object("imagebuilder_c_image", "program.c"), Object("imagebuilder_c_image", "helpers.c")},
                               message));
  EXPECT_NE(message.find(folder + "/folder: cannot write: Is a directory"), std::string::npos) << message;
}

}  // namespace
