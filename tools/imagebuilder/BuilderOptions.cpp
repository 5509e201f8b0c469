/*
 * Turns the argument list into a BuilderOptions in one left-to-right pass, opening none of the
 * files it names. Parse matches each argument, takes its value from the next one and hands
 * compound values to the small parsers above it, which check form and range. Malformed input
 * leaves through Fail as an ImageBuildError, so a caller never receives a half-filled result.
 * Checks that involve several options, such as which outputs were asked for, wait until the pass
 * is over.
 */
#include "BuilderOptions.h"

#include "ImageBuildError.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

// The limits quoted in this text, such as ID 0-65535 and icon sides 1-255, are enforced separately
// by the checks in Parse, and the default entry name is set in BuilderOptions.h, so a change to
// one needs the other.
const char kImageBuilderUsage[] =
    "usage: imagebuilder [options] OBJECT.o...\n"
    "Turns 32-bit x86 relocatable objects into an application image. Compile C as the\n"
    "tests do (cmake/QZImage.cmake): gcc -m32 -fno-pic -ffreestanding -fno-omit-frame-pointer -c\n"
    "(without -ffreestanding, a printf of a plain line becomes a call to puts).\n"
    "Output (at least one):\n"
    "  --append-to EXE -o OUT      write EXE's bytes, the image and the trailer to OUT\n"
    "  --parts DIR                 write the six part files into DIR\n"
    "  --omit-empty-parts          leave out (and remove) the part files of empty resources,\n"
    "                              options and symbols (code, data and imports are always written)\n"
    "Code:\n"
    "  --entry NAME                function the image starts at (default ImageMain)\n"
    "  --lib LIBRARY:NAME[,NAME]   bind these imported names to a shared library's functions\n"
    "  --no-symbols                leave the symbols section empty\n"
    "Import records for loader edge cases (before the generated records, in order given):\n"
    "  --raw-import HEX            raw bytes, e.g. \"00 06 ff\"\n"
    "  --empty-chain NAME          entry-point record with no sites\n"
    "  --empty-lib-chain LIBRARY:NAME  library-function record with no sites\n"
    "  --raw-import-end HEX        raw bytes after the generated records\n"
    "Resources and options (in order given):\n"
    "  --resource TYPE:ID:FILE     TYPE four characters, ID 0-65535\n"
    "  --plugin ID:LIBRARY         a 'QZPl' resource carrying the library under its file name\n"
    "  --icon WIDTHxHEIGHT:FILE    raw RGBA pixels, sides 1-255\n"
    "  --version W1,..,W6:SHORT:LONG:PACKAGE   version record (six integers, three texts)\n"
    "  --version-file FILE         version record bytes (without the tag)\n"
    "  --option-bytes HEX          raw option bytes\n";

namespace {

// Being noreturn, it lets the parsers use a value right after its check without an else branch.
[[noreturn]] void Fail(const std::string& what) { throw ImageBuildError(what); }

// Base 0 lets strtoll read decimal, 0x hexadecimal and leading-zero octal, so "0x10" gives 16 and
// "010" gives 8. Both bounds are inclusive.
long long ParseInteger(const std::string& text, long long low, long long high, const std::string& what) {
  // strtoll sets errno on overflow but does not clear it on success, so a stale value would reject
  // a good number.
  errno = 0;
  char* end = nullptr;
  long long value = std::strtoll(text.c_str(), &end, 0);
  // The empty text needs its own test: strtoll returns 0 for it and leaves end on the terminator,
  // which would pass as a valid zero. Trailing characters, as in "12k", leave end on the first of
  // them.
  if (text.empty() || *end != '\0' || errno != 0 || value < low || value > high)
    Fail("bad " + what + ": '" + text + "'");
  return value;
}

// Reads two digits per byte, with pending holding the first digit or -1 between bytes. For "6f",
// pending becomes 6 and the second digit 15, giving 6 << 4 | 15 = 0x6f. Text without digits gives
// an empty buffer.
ByteBuffer ParseHex(const std::string& text, const std::string& option) {
  ByteBuffer bytes;
  int pending = -1;
  for (char c : text) {
    if (c == ' ' || c == ',' || c == ':') {
      // A separator may stand only between whole bytes, so "0 6" is rejected instead of being
      // joined into 06.
      if (pending >= 0) Fail(option + ": odd number of hex digits in '" + text + "'");
      continue;
    }
    if (!std::isxdigit(static_cast<unsigned char>(c))) Fail(option + ": not hex: '" + text + "'");
    int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::tolower(c) - 'a' + 10);
    if (pending < 0) {
      pending = digit;
    } else {
      bytes.push_back(uint8_t(pending << 4 | digit));
      pending = -1;
    }
  }
  if (pending >= 0) Fail(option + ": odd number of hex digits in '" + text + "'");
  return bytes;
}

// Splits "LEFT:RIGHT" at the last colon (library paths hold no colon either way).
void SplitLibraryName(const std::string& text, const std::string& option, std::string& library,
                      std::string& names) {
  size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == text.size())
    Fail(option + " wants LIBRARY:NAME, got '" + text + "'");
  library = text.substr(0, colon);
  names = text.substr(colon + 1);
  if (library.size() > 255) Fail(option + ": library name longer than 255 bytes");
}

void CheckImportName(const std::string& name, const std::string& option) {
  if (name.empty() || name.size() > 255) Fail(option + ": name must be 1 to 255 bytes: '" + name + "'");
}

// Keeps empty parts: "a,,b" gives three, and an empty text gives one empty part. Callers therefore
// check the parts or their number themselves.
std::vector<std::string> SplitAll(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t at = text.find(separator, start);
    // Without a further separator, at is npos and the huge count makes substr stop at the end of
    // the text.
    parts.push_back(text.substr(start, at - start));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}

// Cuts at the first three colons. In "1,2,3,4,5,6:1.0:Long:P:Q" they are at 11, 15 and 20, so the
// texts are "1.0", "Long" and "P:Q".
OptionRequest ParseVersion(const std::string& text) {
  // WORDS:SHORT:LONG:PACKAGE; the package text may itself hold colons.
  OptionRequest request;
  request.kind = OptionRequest::Kind::Version;
  size_t first = text.find(':');
  // A missing colon is passed on as npos, so the single test of third covers all three.
  size_t second = first == std::string::npos ? first : text.find(':', first + 1);
  size_t third = second == std::string::npos ? second : text.find(':', second + 1);
  if (third == std::string::npos) Fail("--version wants W1,...,W6:SHORT:LONG:PACKAGE, got '" + text + "'");
  std::vector<std::string> words = SplitAll(text.substr(0, first), ',');
  if (words.size() != 6) Fail("--version wants six comma-separated integers, got '" + text.substr(0, first) + "'");
  // The range takes signed and unsigned 32-bit values alike; a negative one wraps in the cast, so
  // -1 is stored as 0xFFFFFFFF.
  for (int i = 0; i < 6; ++i)
    request.words[i] = uint32_t(ParseInteger(words[i], INT32_MIN, UINT32_MAX, "--version integer"));
  request.texts[0] = text.substr(first + 1, second - first - 1);
  request.texts[1] = text.substr(second + 1, third - second - 1);
  request.texts[2] = text.substr(third + 1);
  for (const auto& text : request.texts)
    if (text.size() > 255) Fail("--version: a text is longer than 255 bytes");
  return request;
}

}  // namespace

// A repeated single-valued option such as --entry keeps its last value, while lists such as
// resources grow in command-line order.
BuilderOptions BuilderOptions::Parse(const std::vector<std::string>& arguments) {
  BuilderOptions result;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& option = arguments[i];
    // Advances the loop's own index, so the value is not parsed again as an option. It is taken
    // even when it starts with a dash. The reference option still names the option itself, which
    // the messages rely on.
    auto value = [&]() -> const std::string& {
      if (i + 1 >= arguments.size()) Fail(option + " needs a value");
      return arguments[++i];
    };
    if (option == "-h" || option == "--help") {
      result.help = true;
    } else if (option == "-o") {
      result.output = value();
    } else if (option == "--append-to") {
      result.appendTo = value();
    } else if (option == "--parts") {
      result.partsDirectory = value();
    } else if (option == "--omit-empty-parts") {
      result.omitEmptyParts = true;
    } else if (option == "--entry") {
      result.entry = value();
    } else if (option == "--no-symbols") {
      result.symbols = false;
    } else if (option == "--lib") {
      std::string library, names;
      SplitLibraryName(value(), option, library, names);
      for (const std::string& name : SplitAll(names, ',')) {
        CheckImportName(name, option);
        // emplace leaves an existing entry alone, so placed.first shows the library given earlier.
        // Repeating the same pair is harmless; a second library for one name is an error.
        auto placed = result.libraryOfName.emplace(name, library);
        if (!placed.second && placed.first->second != library)
          Fail("--lib: '" + name + "' is listed for both " + placed.first->second + " and " + library);
      }
    } else if (option == "--raw-import" || option == "--raw-import-end") {
      // The record keeps its default kind, RawBytes. Leading raw bytes share one list with the
      // empty chains below, which preserves their order relative to each other.
      ExtraImportRecord record;
      record.bytes = ParseHex(value(), option);
      (option == "--raw-import" ? result.leadingImports : result.trailingImports).push_back(record);
    } else if (option == "--empty-chain") {
      ExtraImportRecord record;
      record.kind = ExtraImportRecord::Kind::EmptyChain;
      record.name = value();
      CheckImportName(record.name, option);
      result.leadingImports.push_back(record);
    } else if (option == "--empty-lib-chain") {
      ExtraImportRecord record;
      record.kind = ExtraImportRecord::Kind::EmptyLibraryChain;
      SplitLibraryName(value(), option, record.library, record.name);
      CheckImportName(record.name, option);
      result.leadingImports.push_back(record);
    } else if (option == "--resource") {
      const std::string& text = value();
      size_t first = text.find(':');
      // Only the first two colons separate fields, so the file path may contain more:
      // "ABCD:128:a:b" names the file "a:b".
      size_t second = first == std::string::npos ? first : text.find(':', first + 1);
      if (second == std::string::npos) Fail("--resource wants TYPE:ID:FILE, got '" + text + "'");
      ResourceRequest request;
      request.type = text.substr(0, first);
      if (request.type.size() != 4) Fail("--resource: the type must be four characters: '" + request.type + "'");
      request.id = uint16_t(ParseInteger(text.substr(first + 1, second - first - 1), 0, 65535, "--resource id"));
      request.file = text.substr(second + 1);
      result.resources.push_back(request);
    } else if (option == "--plugin") {
      const std::string& text = value();
      size_t colon = text.find(':');
      if (colon == std::string::npos) Fail("--plugin wants ID:LIBRARY, got '" + text + "'");
      ResourceRequest request;
      request.type = "QZPl";
      request.id = uint16_t(ParseInteger(text.substr(0, colon), 0, 65535, "--plugin id"));
      request.file = text.substr(colon + 1);
      // The resource carries only the part after the last slash: "5:/lib/x.so" gives "x.so". Its
      // length must fit in one byte, and a path ending in a slash leaves no name and is refused.
      size_t slash = request.file.rfind('/');
      request.pluginName = slash == std::string::npos ? request.file : request.file.substr(slash + 1);
      if (request.pluginName.empty() || request.pluginName.size() > 255)
        Fail("--plugin: the library's file name must have 1 to 255 bytes: '" + request.file + "'");
      result.resources.push_back(request);
    } else if (option == "--icon") {
      const std::string& text = value();
      size_t colon = text.find(':');
      size_t cross = text.find('x');
      // An x after the colon belongs to the file name, as in "16:box", and does not count as the
      // size separator.
      if (colon == std::string::npos || cross == std::string::npos || cross > colon)
        Fail("--icon wants WIDTHxHEIGHT:FILE, got '" + text + "'");
      OptionRequest request;
      request.kind = OptionRequest::Kind::Icon;
      request.width = unsigned(ParseInteger(text.substr(0, cross), 1, 255, "--icon width"));
      // For "32x16:a.raw", cross is 2 and colon is 5, so the height is the two characters from 3,
      // "16".
      request.height = unsigned(ParseInteger(text.substr(cross + 1, colon - cross - 1), 1, 255, "--icon height"));
      request.file = text.substr(colon + 1);
      result.options.push_back(request);
    } else if (option == "--version") {
      result.options.push_back(ParseVersion(value()));
    } else if (option == "--version-file") {
      OptionRequest request;
      request.kind = OptionRequest::Kind::VersionFile;
      request.file = value();
      result.options.push_back(request);
    } else if (option == "--option-bytes") {
      // The kind stays at its default, RawBytes, which tells the request apart from the other
      // option records.
      OptionRequest request;
      request.bytes = ParseHex(value(), option);
      result.options.push_back(request);
    } else if (!option.empty() && option[0] == '-') {
      // Must come after all known options, since it catches whatever else begins with a dash
      // before the rest is taken as object files.
      Fail("unknown option " + option);
    } else {
      result.objects.push_back(option);
    }
  }
  // Help needs no objects or output, so it skips the checks below. A malformed option anywhere on
  // the line has already thrown by now.
  if (result.help) return result;
  if (result.objects.empty()) Fail("no input objects");
  // Comparing the two truth values fails when exactly one of the options was given.
  if (!result.output.empty() != !result.appendTo.empty())
    Fail("--append-to and -o go together");
  // An empty output here also means no --append-to, so testing the output and the parts directory
  // covers both ways of writing.
  if (result.output.empty() && result.partsDirectory.empty())
    Fail("nothing to write: give --append-to EXE -o OUT or --parts DIR");
  return result;
}
