#include "Common/kernel/ProgramLoader.h"

#include "Common/files/ResourceManager.h"
#include "Common/kernel/CompiledCodeBarrier.h"
#include "Common/kernel/ImageParser.h"
#include "Common/kernel/ImportLibraries.h"
#include "Common/kernel/RelocEntry.h"
#include "Common/kernel/RuntimeMain.h"
#include "Common/kernel/ShutdownTask.h"
#include "Common/kernel/UnboundImportTraps.h"
#include "Universal/ByteStrings.h"
#include "Universal/FailedAssertion.h"
#include "Universal/FileIO/RegularFile.h"
#include "Universal/FileIO/WholeTransfers.h"
#include "Universal/QZString.h"
#include "Universal/StringStorage.h"

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <gtk/gtk.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kLoaderFile[] = "../Common/loaderX86";
const uint32_t kVersionResourceType = 0x56455253;  // 'VERS'

// What the loader keeps for the life of the process.
uint8_t* sCodeBase;
uint32_t sCodeSize;
uint8_t* sDataBase;
uint32_t sDataSize;
ImageSections sSections;
ParsedImage* sParsedImage;

struct SymbolName {
    uint32_t codeOffset;
    string name;
};
SymbolName* sSymbolTable;
uint32_t sSymbolCount;
bool sSymbolTableBuilt;

[[noreturn]] __attribute__((format(printf, 1, 2))) void FailLoading(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    fprintf(stderr, "%s: ", program_invocation_short_name);
    vfprintf(stderr, format, arguments);
    fputc('\n', stderr);
    va_end(arguments);
    exit(1);
}

[[noreturn]] void FailDamaged(const ImageDamage& damage)
{
    FailLoading("the application image is damaged: %s (%s, byte %llu)", damage.what,
                damage.section, (unsigned long long)damage.offset);
}

void* AllocateOrFail(uint64_t size)
{
    void* block = size < 0xFFFFFFFFu ? malloc(size ? (size_t)size : 1) : nullptr;
    if (!block) FailLoading("not enough memory to load the application image");
    return block;
}

// A file held fewer bytes than its size promised: `read` bytes of `section`
// came in.
ImageDamage ShortRead(const char* section, uint64_t read)
{
    return ImageDamage{"a read returned fewer bytes than asked", section, read};
}

[[noreturn]] void FailShortRead(const char* section, uint64_t read)
{
    FailDamaged(ShortRead(section, read));
}

// The pages that hold `size` bytes of code.
size_t CodePages(uint32_t size)
{
    const uint64_t page = (uint64_t)sysconf(_SC_PAGESIZE);
    const uint64_t mapped = ((uint64_t)size + page - 1) / page * page;
    if (mapped > SIZE_MAX) FailLoading("not enough memory to load the application image");
    return mapped ? (size_t)mapped : (size_t)page;
}

// A block for `size` bytes of a section, where the loader keeps them for
// the life of the process: the code on pages of its own (writable until
// the imports are bound), the data aligned for any value the image keeps
// there, the rest as they are read. Each section is read straight into its
// block, and so held once.
uint8_t* SectionBlock(ImageSectionIndex section, uint32_t size)
{
    if (section == kImageCode) {
        void* code = mmap(nullptr, CodePages(size), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (code == MAP_FAILED) FailLoading("not enough memory to load the application image");
        return (uint8_t*)code;
    }
    if (section == kImageData) {
        void* data = nullptr;
        if (posix_memalign(&data, 16, size ? size : 16) != 0)
            FailLoading("not enough memory to load the application image");
        return (uint8_t*)data;
    }
    return (uint8_t*)AllocateOrFail(size);
}

// Reads `size` bytes of a section from the descriptor into its block.
// Null, with the damage, when the file gave fewer.
const uint8_t* ReadSection(int fd, ImageSectionIndex section, uint32_t size, ImageDamage* damage)
{
    uint8_t* bytes = SectionBlock(section, size);
    const uint64_t read = ReadFully(fd, bytes, size);
    if (read < size) {
        *damage = ShortRead(kImageSectionNames[section], read);
        return nullptr;
    }
    return bytes;
}

// An appended image's sections, read one after another from the file: a
// section's size is checked against what the payload has left before any
// of its bytes are read or memory is taken for them, and an image without
// code is refused before anything else is read.
class PayloadInFile : public PayloadSource {
public:
    explicit PayloadInFile(int fd) : mFd(fd) {}
    bool Size(uint64_t, ImageSectionIndex section, uint32_t* size, ImageDamage* damage) override
    {
        uint8_t word[4];
        const uint64_t read = ReadFully(mFd, word, 4);
        if (read < 4) {
            *damage = ShortRead(kImageSectionNames[section], 0);
            return false;
        }
        *size = ReadImageWord(word);
        return true;
    }
    const uint8_t* Contents(uint64_t, ImageSectionIndex section, uint32_t size, ImageDamage* damage) override
    {
        if (section == kImageCode && size == 0) FailLoading("the application image has no code");
        return ReadSection(mFd, section, size, damage);
    }

private:
    int mFd;
};

// The runtime's executable, as a regular file open for reading, or -1.
int OpenExecutable(const char* path, struct stat* info)
{
    const char* const candidates[2] = {path, "/proc/self/exe"};
    for (const char* candidate : candidates) {
        if (!candidate) continue;
        int fd = open(candidate, O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        if (fstat(fd, info) == 0 && S_ISREG(info->st_mode)) return fd;
        close(fd);
    }
    return -1;
}

// Reads the image appended to the executable. False when it carries none.
bool ReadAppendedImage(const char* path)
{
    struct stat info;
    int fd = OpenExecutable(path, &info);
    if (fd < 0) return false;
    const uint64_t fileSize = (uint64_t)info.st_size;
    uint8_t tail[kImageTrailerLength];
    const uint32_t tailLength = fileSize < kImageTrailerLength ? (uint32_t)fileSize : kImageTrailerLength;
    if (lseek(fd, (off_t)(fileSize - tailLength), SEEK_SET) < 0) FailShortRead("trailer", 0);
    const uint64_t tailRead = ReadFully(fd, tail, tailLength);
    if (tailRead < tailLength) FailShortRead("trailer", tailRead);
    uint32_t payloadLength = 0;
    uint64_t payloadOffset = 0;
    ImageDamage damage = {};
    switch (ParseImageTrailer(tail, tailLength, fileSize, &payloadLength, &payloadOffset, &damage)) {
    case kNoImage:
        close(fd);
        return false;
    case kDamagedTrailer:
        FailDamaged(damage);
    case kAppendedImage:
        break;
    }
    // The payload lies within the file (the trailer's length was checked
    // against its size), and so does every section read from it.
    if (lseek(fd, (off_t)payloadOffset, SEEK_SET) < 0) FailShortRead(kImageSectionNames[kImageCode], 0);
    PayloadInFile source(fd);
    if (!SplitImagePayload(source, payloadLength, payloadOffset, &sSections, &damage)) FailDamaged(damage);
    close(fd);
    return true;
}

// A part file of the current folder, whole, read into the block where its
// section is kept; `present` says whether there is one. One that exists
// but cannot be read is an error, and so is anything but a regular file:
// the open of a FIFO would wait for a writer, and that of a device for the
// device.
ImageBytes ReadPartFile(const char* name, ImageSectionIndex section, bool* present)
{
    *present = false;
    int fd = OpenRegularFileToRead(name);
    if (fd == kNotARegularFile) FailLoading("the part file \"%s\" is not a readable file", name);
    if (fd < 0) {
        if (errno == ENOENT) return ImageBytes{nullptr, 0};
        FailLoading("cannot open the part file \"%s\": %s", name, strerror(errno));
    }
    *present = true;
    struct stat info;
    if (fstat(fd, &info) != 0) FailLoading("the part file \"%s\" is not a readable file", name);
    if ((uint64_t)info.st_size > 0xFFFFFFF0u)
        FailLoading("the part file \"%s\" is too large", name);
    const uint32_t size = (uint32_t)info.st_size;
    if (section == kImageCode && size == 0) FailLoading("the part file \"code.dat\" is empty");
    ImageDamage damage = {};
    const uint8_t* bytes = ReadSection(fd, section, size, &damage);
    if (!bytes) FailDamaged(damage);
    close(fd);
    return ImageBytes{bytes, size};
}

// The part files, in the order they are read. The code, its data and its
// import records are what the code is placed and bound with: each must be
// there, for a missing one cannot be told from an image that has none (an
// image without imports or data has an empty file). The others only
// describe the image (resources, options, symbols) and may be left out
// when empty.
struct PartFile {
    const char* name;
    ImageSectionIndex section;
    bool required;
};
const PartFile kPartFiles[6] = {
    {"code.dat", kImageCode, true},          {"import.dat", kImageImports, true},
    {"data.dat", kImageData, true},          {"rsrc.dat", kImageResources, false},
    {"options.dat", kImageOptions, false},   {"symbols.dat", kImageSymbols, false},
};

void ReadPartFiles()
{
    ImageBytes* const sections[6] = {&sSections.code,    &sSections.data,      &sSections.imports,
                                     &sSections.symbols, &sSections.resources, &sSections.options};
    for (const PartFile& part : kPartFiles) {
        bool present = false;
        ImageBytes& bytes = *sections[part.section];
        bytes = ReadPartFile(part.name, part.section, &present);
        if (part.section == kImageCode && !present)
            FailLoading("no application image: the executable carries none and there is no "
                        "\"code.dat\" in the current folder");
        if (part.required && !present)
            FailLoading("the part file \"%s\" is missing (an image without %s has it empty)", part.name,
                        kImageSectionNames[part.section]);
    }
    sSections.resourcesFileOffset = 0;
}

// The code and the data are where they were read: the code on its pages,
// the data in its block. String literals are records in the data section:
// never freed, never changed in place.
void PlaceCodeAndData()
{
    sCodeBase = const_cast<uint8_t*>(sSections.code.bytes);
    sCodeSize = sSections.code.size;
    sDataBase = const_cast<uint8_t*>(sSections.data.bytes);
    sDataSize = sSections.data.size;
    if (!RegisterImmortalStringArea(sDataBase, sDataSize))
        FailLoading("cannot register the application's string literals");
}

uint32_t CodeWord(uint32_t site) { return ReadImageWord(sCodeBase + site); }

void SetCodeWord(uint32_t site, uint32_t value) { memcpy(sCodeBase + site, &value, 4); }

void PatchChain(const ImportPlan& plan, const ImportRecord& record, const void* target)
{
    for (uint32_t i = 0; i < record.chainLength; ++i) {
        const uint32_t site = plan.chainSites.items[record.firstChainSite + i];
        const uint32_t address = (uint32_t)(uintptr_t)target;
        SetCodeWord(site, record.relative
                              ? address - (uint32_t)(uintptr_t)(sCodeBase + site + 4)
                              : address);
    }
}

void CopyName(const uint8_t* bytes, uint8_t length, char* out)
{
    memcpy(out, bytes, length);
    out[length] = 0;
}

void BindEntryPoint(const ImportPlan& plan, const ImportRecord& record, UnboundImportTraps& traps)
{
    char name[256];
    CopyName(record.name, record.nameLength, name);
    const long index = FindImportEntryPoint(name);
    if (index >= 0) {
        PatchChain(plan, record, GetRelocEntry(index)->code);
        return;
    }
    char* message = (char*)malloc(sizeof name + 32);
    if (message) snprintf(message, sizeof name + 32, "Function '%s' was not exported", name);
    DisplayRuntimeError(4, kLoaderFile, 187, "foundFunction", message);
    free(message);
    if (void* trap = record.chainLength ? traps.Add(name) : nullptr) PatchChain(plan, record, trap);
}

void BindLibraryFunction(const ImportPlan& plan, const ImportRecord& record,
                         UnboundImportTraps& traps)
{
    char name[256];
    char library[256];
    CopyName(record.name, record.nameLength, name);
    CopyName(record.library, record.libraryLength, library);
    void* handle = GetImportLibrary(library);
    void* function = handle ? dlsym(handle, name) : nullptr;
    if (function) {
        PatchChain(plan, record, function);
        return;
    }
    char* message = (char*)malloc(2 * sizeof name + 64);
    if (message)
        snprintf(message, 2 * sizeof name + 64, "Could not resolve function '%s' in %s", name, library);
    DisplayRuntimeError(4, kLoaderFile, 302, "functionEntry", message);
    free(message);
    if (void* trap = record.chainLength ? traps.Add(name) : nullptr) PatchChain(plan, record, trap);
}

void ApplyImports(const ImportPlan& plan)
{
    UnboundImportTraps traps(plan.records.count);
    for (unsigned long i = 0; i < plan.records.count; ++i) {
        const ImportRecord& record = plan.records.items[i];
        switch (record.op) {
        case 1:
            BindEntryPoint(plan, record, traps);
            break;
        case 2:
            SetCodeWord(record.site, CodeWord(record.site) + (uint32_t)(uintptr_t)sDataBase);
            break;
        case 3:
            SetCodeWord(record.site, CodeWord(record.site) + (uint32_t)(uintptr_t)sCodeBase);
            break;
        case 4:
            BindLibraryFunction(plan, record, traps);
            break;
        case 5: {
            uint8_t* stringRecord = sDataBase + CodeWord(record.site);
            SetCodeWord(record.site, (uint32_t)(uintptr_t)stringRecord);
            // Several sites may name one literal: the first one completes it.
            if (ReadImageWord(stringRecord + 4) == 0) {
                const uint32_t buffer = (uint32_t)(uintptr_t)(stringRecord + 20);
                memcpy(stringRecord + 4, &buffer, 4);
            }
            break;
        }
        }
    }
    if (!traps.Seal()) FailLoading("cannot make the application's code executable");
}

void RegisterResources(const ParsedImage& image)
{
    for (unsigned long i = 0; i < image.resources.count; ++i) {
        const ImageResource& resource = image.resources.items[i];
        gResourceManager.Add(resource.type, resource.id, resource.data, resource.length,
                             sSections.resourcesFileOffset + resource.offset);
    }
}

GdkPixbuf* IconImage(const ImageOption& icon)
{
    GdkPixbuf* image = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, icon.width, icon.height);
    if (!image) return nullptr;
    guchar* pixels = gdk_pixbuf_get_pixels(image);
    const int stride = gdk_pixbuf_get_rowstride(image);
    const size_t rowBytes = (size_t)icon.width * 4;
    for (int y = 0; y < icon.height; ++y)
        memcpy(pixels + (size_t)y * stride, icon.bytes + (size_t)y * rowBytes, rowBytes);
    return image;
}

void ApplyOptions(const ParsedImage& image)
{
    GList* icons = nullptr;
    for (unsigned long i = 0; i < image.options.count; ++i) {
        const ImageOption& option = image.options.items[i];
        switch (option.kind) {
        case kOptionIcon:
            // A side of 0 pixels makes no image.
            if (option.width && option.height) {
                if (GdkPixbuf* icon = IconImage(option)) icons = g_list_append(icons, icon);
            }
            break;
        case kOptionVersion:
            gResourceManager.Add(kVersionResourceType, 0, option.bytes, option.length, 0);
            break;
        case kOptionUnknown:
            DisplayRuntimeError(4, kLoaderFile, 448, "0", nullptr);
            break;
        }
    }
    if (icons) {
        gtk_window_set_default_icon_list(icons);
        g_list_free_full(icons, g_object_unref);
    }
}

void MakeCodeExecutable()
{
    if (mprotect(sCodeBase, CodePages(sCodeSize), PROT_READ | PROT_EXEC) != 0)
        FailLoading("cannot make the application's code executable");
}

}  // namespace

long FindImportEntryPoint(const char* name)
{
    return FindRelocEntryIndex(name);
}

long LoadProgram(const char* path)
{
    if (!ReadAppendedImage(path)) ReadPartFiles();

    // Every record is checked before any of it is acted on.
    sParsedImage = new ParsedImage;
    ImageDamage damage = {};
    if (!ParseImage(sSections, sParsedImage, &damage)) FailDamaged(damage);

    PlaceCodeAndData();
    ApplyImports(sParsedImage->imports);
    RegisterResources(*sParsedImage);
    ApplyOptions(*sParsedImage);
    MakeCodeExecutable();

    // The entry stub: the code's first byte. An exception the application
    // does not handle stops its search here.
    CallCompiledCode(reinterpret_cast<void (*)()>(sCodeBase));
    // A fatal dialog still up on another thread ends the process itself.
    AwaitExitAfterFailure();
    return runShutdownAll();
}

void* GetX86CodeSectionBaseAddress() { return sCodeBase; }

unsigned long GetX86CodeSectionSize() { return sCodeBase ? sCodeSize : 0; }

void* GetX86DataSectionBaseAddress() { return sDataBase; }

bool ResolveX86LoaderSymbol(unsigned long address, string* name, long* offset)
{
    if (!sSymbolTableBuilt && sParsedImage) {
        sSymbolTableBuilt = true;
        const SimpleVector<ImageSymbol>& symbols = sParsedImage->symbols;
        sSymbolCount = (uint32_t)symbols.count;
        sSymbolTable = sSymbolCount ? new SymbolName[sSymbolCount] : nullptr;
        for (uint32_t i = 0; i < sSymbolCount; ++i) {
            sSymbolTable[i].codeOffset = symbols.items[i].codeOffset;
            sSymbolTable[i].name = string(symbols.items[i].name);
        }
    }
    const uintptr_t base = (uintptr_t)sCodeBase;
    if (!sCodeBase || address < base || address >= base + sCodeSize || sSymbolCount == 0)
        return false;
    const uint32_t distance = (uint32_t)(address - base);
    string found;
    long foundDistance = (long)sCodeSize;
    for (uint32_t i = 0; i < sSymbolCount; ++i) {
        if (sSymbolTable[i].codeOffset < distance) {
            found = sSymbolTable[i].name;
            foundDistance = (long)(distance - sSymbolTable[i].codeOffset);
        }
    }
    if (name) *name = found;
    if (offset) *offset = foundDistance;
    return true;
}
