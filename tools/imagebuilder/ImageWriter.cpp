/*
 * Serializes a finished image in one of two shapes: a single payload with a trailer, joined to a
 * copy of an executable, or separate part files in a folder. Both go through one file writer that
 * either stores every byte or throws with the system's reason.
 */
#include "ImageWriter.h"

#include "ImageBuildError.h"
#include "ImageResources.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

const char kTrailerMark[] = "CehNehDeh";

// The error names the system's reason: "Text file busy", for one, says that
// the program being rewritten is still running.
[[noreturn]] void FailWriting(const fs::path& path) {
  throw ImageBuildError(path.string() + ": cannot write: " + strerror(errno));
}

void WriteFile(const fs::path& path, const ByteBuffer& bytes) {
  const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (file < 0) FailWriting(path);
  size_t done = 0;
  // write() may take fewer bytes than asked, so the loop resumes at the first unwritten one; a
  // signal's interruption is simply retried.
  while (done < bytes.size()) {
    const ssize_t written = write(file, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      // The reason is saved because close() may overwrite errno, and a write of 0 bytes sets none,
      // so that case is reported as a full disk.
      const int reason = written < 0 ? errno : ENOSPC;
      close(file);
      errno = reason;
      FailWriting(path);
    }
    done += size_t(written);
  }
  // Some file systems report a failed write only at close.
  if (close(file) != 0) FailWriting(path);
}

}  // namespace

ByteBuffer PayloadWithTrailer(const ImageSections& image) {
  ByteBuffer out;
  for (const ByteBuffer* section :
       {&image.code, &image.data, &image.imports, &image.symbols, &image.resources, &image.options}) {
    AppendU32(out, uint32_t(section->size()));
    AppendBytes(out, *section);
  }
  // The length is taken before it is appended, so it counts the sections and their count words but
  // not the trailer: six empty sections give 24.
  AppendU32(out, uint32_t(out.size()));
  AppendText(out, kTrailerMark);
  return out;
}

void WriteAppendedImage(const ImageSections& image, const std::string& executable, const std::string& output) {
  // The executable is read whole before the output is opened and truncated, so both may be the
  // same path.
  ByteBuffer bytes = ReadWholeFile(executable);
  AppendBytes(bytes, PayloadWithTrailer(image));
  WriteFile(output, bytes);
  std::error_code error;
  // Carries over the execute bits; owner write is added so that the output of a read-only
  // executable can be rewritten later.
  fs::permissions(output, fs::status(executable).permissions() | fs::perms::owner_write, error);
  if (error) throw ImageBuildError(output + ": cannot set permissions: " + error.message());
}

void WriteImageParts(const ImageSections& image, const std::string& directory, bool omitEmpty) {
  std::error_code error;
  fs::create_directories(directory, error);
  if (error) throw ImageBuildError(directory + ": cannot make the folder: " + error.message());
  struct Part {
    const char* name;
    const ByteBuffer* bytes;
    bool required;  // written even when empty
  };
  const Part parts[] = {
      {"import.dat", &image.imports, true},    {"code.dat", &image.code, true},
      {"data.dat", &image.data, true},         {"rsrc.dat", &image.resources, false},
      {"options.dat", &image.options, false},  {"symbols.dat", &image.symbols, false},
  };
  for (const Part& part : parts) {
    fs::path path = fs::path(directory) / part.name;
    if (omitEmpty && !part.required && part.bytes->empty()) {
      // A file that does not exist is no error here: remove() returns false and leaves the code
      // clear.
      fs::remove(path, error);
      if (error) throw ImageBuildError(path.string() + ": cannot remove: " + error.message());
    } else {
      WriteFile(path, *part.bytes);
    }
  }
}
