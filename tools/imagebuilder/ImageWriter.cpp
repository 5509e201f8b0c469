#include "ImageWriter.h"

#include "ImageBuildError.h"
#include "ImageResources.h"

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

const char kTrailerMark[] = "CehNehDeh";

void WriteFile(const fs::path& path, const ByteBuffer& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  out.close();
  if (!out) throw ImageBuildError(path.string() + ": cannot write");
}

}  // namespace

ByteBuffer PayloadWithTrailer(const ImageSections& image) {
  ByteBuffer out;
  for (const ByteBuffer* section :
       {&image.code, &image.data, &image.imports, &image.symbols, &image.resources, &image.options}) {
    AppendU32(out, uint32_t(section->size()));
    AppendBytes(out, *section);
  }
  AppendU32(out, uint32_t(out.size()));
  AppendText(out, kTrailerMark);
  return out;
}

void WriteAppendedImage(const ImageSections& image, const std::string& executable, const std::string& output) {
  ByteBuffer bytes = ReadWholeFile(executable);
  AppendBytes(bytes, PayloadWithTrailer(image));
  WriteFile(output, bytes);
  std::error_code error;
  fs::permissions(output, fs::status(executable).permissions() | fs::perms::owner_write, error);
  if (error) throw ImageBuildError(output + ": cannot set permissions: " + error.message());
}

void WriteImageParts(const ImageSections& image, const std::string& directory, bool omitEmpty) {
  std::error_code error;
  fs::create_directories(directory, error);
  if (error) throw ImageBuildError(directory + ": cannot make the folder: " + error.message());
  const std::pair<const char*, const ByteBuffer*> parts[] = {
      {"import.dat", &image.imports}, {"code.dat", &image.code},       {"data.dat", &image.data},
      {"rsrc.dat", &image.resources}, {"options.dat", &image.options}, {"symbols.dat", &image.symbols},
  };
  for (const auto& part : parts) {
    fs::path path = fs::path(directory) / part.first;
    if (omitEmpty && part.second->empty()) {
      fs::remove(path, error);
      if (error) throw ImageBuildError(path.string() + ": cannot remove: " + error.message());
    } else {
      WriteFile(path, *part.second);
    }
  }
}
