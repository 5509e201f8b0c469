/*
 * Turns the command line's resource and option requests into the flat bytes of two image sections.
 * Both builders append records in request order with no count or terminator, and both load file
 * contents through one reader that throws rather than returning a partial file. An empty request
 * list gives an empty section.
 */
#include "ImageResources.h"

#include "ImageBuildError.h"

#include <fstream>
#include <iterator>

namespace {
enum : uint8_t { kOptionIcon = 1, kOptionVersion = 2 };
}

ByteBuffer ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ImageBuildError(path + ": cannot open");
  ByteBuffer bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw ImageBuildError(path + ": cannot read");
  return bytes;
}

// Each record: the type as a number with its first character in the most
// significant byte (so the characters are stored in reverse order), the id,
// a 32-bit field the loader skips, the length and the data.
ByteBuffer ResourcesSection(const std::vector<ResourceRequest>& resources) {
  ByteBuffer out;
  for (const auto& resource : resources) {
    ByteBuffer data = ReadWholeFile(resource.file);
    if (!resource.pluginName.empty()) {
      // The name goes inside the data, behind its own length byte, so the record's length below
      // covers both: a 4-byte name before 10 bytes of data gives 15.
      ByteBuffer named;
      AppendByte(named, uint8_t(resource.pluginName.size()));
      AppendBytes(named, ByteBuffer(resource.pluginName.begin(), resource.pluginName.end()));
      AppendBytes(named, data);
      data.swap(named);
    }
    const auto& type = resource.type;
    // The casts to uint8_t keep a character above 127 from sign-extending over its neighbours.
    AppendU32(out, uint32_t(uint8_t(type[0])) << 24 | uint32_t(uint8_t(type[1])) << 16 |
                       uint32_t(uint8_t(type[2])) << 8 | uint8_t(type[3]));
    AppendU16(out, resource.id);
    AppendU32(out, 0);
    AppendU32(out, uint32_t(data.size()));
    AppendBytes(out, data);
  }
  return out;
}

ByteBuffer OptionsSection(const std::vector<OptionRequest>& options) {
  ByteBuffer out;
  for (const auto& option : options) {
    switch (option.kind) {
      case OptionRequest::Kind::Icon: {
        ByteBuffer pixels = ReadWholeFile(option.file);
        // The record stores only width and height, so a file of another size would shift every
        // option after it. A 32x32 icon needs 4096 bytes.
        if (pixels.size() != size_t(option.width) * option.height * 4)
          throw ImageBuildError(option.file + ": an icon of " + std::to_string(option.width) + "x" +
                                std::to_string(option.height) + " needs " +
                                std::to_string(option.width * option.height * 4) + " bytes of RGBA, the file has " +
                                std::to_string(pixels.size()));
        AppendByte(out, kOptionIcon);
        AppendByte(out, uint8_t(option.width));
        AppendByte(out, uint8_t(option.height));
        AppendBytes(out, pixels);
        break;
      }
      case OptionRequest::Kind::Version:
        AppendByte(out, kOptionVersion);
        for (uint32_t word : option.words) AppendU32(out, word);
        for (const auto& text : option.texts) {
          AppendByte(out, uint8_t(text.size()));
          AppendText(out, text);
        }
        break;
      case OptionRequest::Kind::VersionFile:
        // Only the tag is added here; the file must already hold the words and the length-prefixed
        // texts in the layout written above.
        AppendByte(out, kOptionVersion);
        AppendBytes(out, ReadWholeFile(option.file));
        break;
      case OptionRequest::Kind::RawBytes:
        // No tag is added, so the bytes must bring their own.
        AppendBytes(out, option.bytes);
        break;
    }
  }
  return out;
}
