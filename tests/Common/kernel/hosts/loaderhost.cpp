// Stands in for the runtime's main in the loader's end-to-end tests: starts
// GTK when there is a display, prints every failed-assertion alert on
// standard output instead of showing it (and goes on as OK would), offers
// the images a few entry points of its own, loads the image and reports
// what the loader registered.
//
// Output lines: "alert: <file>|<line>|<condition>|<message>" (message
// "(none)" when there is none), "symbol: ...", "addresses: ...", "shutdown: <label>",
// "resource: <type>|<id>|<length>|<file offset>", "icon: <w>x<h>|<RGBA of
// every pixel in hex, row after row>", "loaded: <result>".
//
// With QZ_REPORT_PEAK set, the process's peak memory goes to standard error
// as it ends, also when the loader ends it: "peak KB: <VmHWM>".
//
// With QZ_SHORT_READ_FILE and QZ_SHORT_READ_AT set, reads of that file end
// at that byte, as if the file had been cut short after the loader learnt
// its size; the first QZ_SHORT_READ_AFTER reads (0 when unset) still see
// the whole file.
#include "Common/files/ResourceManager.h"
#include "Common/kernel/ProgramLoader.h"
#include "Common/kernel/RelocEntry.h"
#include "Common/kernel/ShutdownTask.h"
#include "Universal/FailedAssertion.h"
#include "Universal/QZString.h"

#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The file whose reads end early, and where: set from the environment on
// the first read.
struct ShortReadFile {
    bool active = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t end = 0;
    long wholeReads = 0;  // reads left that see the whole file
};

ShortReadFile& ShortRead()
{
    static ShortReadFile file;
    static bool looked;
    if (!looked) {
        looked = true;
        const char* name = getenv("QZ_SHORT_READ_FILE");
        const char* end = getenv("QZ_SHORT_READ_AT");
        struct stat info;
        if (name && end && stat(name, &info) == 0) {
            file.active = true;
            file.device = info.st_dev;
            file.inode = info.st_ino;
            file.end = (off_t)strtoll(end, nullptr, 10);
            const char* after = getenv("QZ_SHORT_READ_AFTER");
            file.wholeReads = after ? strtol(after, nullptr, 10) : 0;
        }
    }
    return file;
}

}  // namespace

// Every read of this program comes here (the loader's among them).
extern "C" ssize_t read(int fd, void* buffer, size_t count)
{
    ShortReadFile& shortened = ShortRead();
    struct stat info;
    if (shortened.active && fstat(fd, &info) == 0 && info.st_dev == shortened.device &&
        info.st_ino == shortened.inode && shortened.wholeReads-- <= 0) {
        const off_t at = lseek(fd, 0, SEEK_CUR);
        if (at >= shortened.end) return 0;
        if ((off_t)count > shortened.end - at) count = (size_t)(shortened.end - at);
    }
    return syscall(SYS_read, fd, buffer, count);
}

namespace {

void PrintAlert(short /*number*/, const char* file, long line, const char* condition,
                const char* message)
{
    printf("alert: %s|%ld|%s|%s\n", file, line, condition, message ? message : "(none)");
}

class LabelledShutdownTask : public runShutdownTask {
public:
    explicit LabelledShutdownTask(const char* label) : runShutdownTask("test"), mLabel(label) {}
    ~LabelledShutdownTask() override { printf("shutdown: %s\n", mLabel); }

private:
    const char* mLabel;
};

void PrintSymbol(unsigned long address)
{
    string name("untouched");
    long offset = -1;
    const bool found = ResolveX86LoaderSymbol(address, &name, &offset);
    printf("symbol: %s|%s|%ld\n", found ? "found" : "none", name.CString(), offset);
}

// Entry points of the host, bound by the images like any other.
extern "C" void HostDescribeSymbol(const void* address) { PrintSymbol((unsigned long)address); }

extern "C" void HostAddShutdownTask(const char* label) { new LabelledShutdownTask(label); }

// Where a code address and a data address of the image lie: the symbol
// under the code address, the offset from the data section's base.
extern "C" void HostDescribeAddresses(const void* code, const void* data)
{
    string name;
    long offset = -1;
    ResolveX86LoaderSymbol((unsigned long)code, &name, &offset);
    printf("addresses: %s|%ld data+%ld\n", name.CString(), offset,
           (long)((const char*)data - (const char*)GetX86DataSectionBaseAddress()));
}

// Two rows whose names are equal without regard to case as the loader
// compares them (Mac Roman 0x8A folds to 0x80), but different keys of the
// name index: the loader binds the lower one.
extern "C" int HostTwinFirst() { return 1; }
extern "C" int HostTwinSecond() { return 2; }

void ReportPeak()
{
    FILE* status = fopen("/proc/self/status", "r");
    long peak = -1;
    char line[128];
    while (status && fgets(line, sizeof line, status))
        if (sscanf(line, "VmHWM: %ld kB", &peak) == 1) break;
    if (status) fclose(status);
    fprintf(stderr, "peak KB: %ld\n", peak);
}

}  // namespace

int main(int argc, char** argv)
{
    setvbuf(stdout, nullptr, _IONBF, 0);
    if (getenv("QZ_REPORT_PEAK")) atexit(ReportPeak);
    gtk_init_check(&argc, &argv);
    gFailedAssertionSeam = PrintAlert;

    AddRelocEntry("HostDescribeSymbol", (void*)&HostDescribeSymbol);
    AddRelocEntry("HostAddShutdownTask", (void*)&HostAddShutdownTask);
    AddRelocEntry("HostDescribeAddresses", (void*)&HostDescribeAddresses);
    AddRelocEntry("HostTwin\x80", (void*)&HostTwinFirst);
    AddRelocEntry("HostTwin\x8a", (void*)&HostTwinSecond);
    new LabelledShutdownTask("created before loading");

    const long result = LoadProgram(argv[0]);

    const uintptr_t code = (uintptr_t)GetX86CodeSectionBaseAddress();
    PrintSymbol(code - 1);
    PrintSymbol(code + 1);
    for (long i = 0; i < gResourceManager.GetCount(); ++i) {
        const ResourceEntry entry = gResourceManager.GetResourceByIndex(i);
        printf("resource: %c%c%c%c|%u|%u|%u\n", (char)(entry.type >> 24), (char)(entry.type >> 16),
               (char)(entry.type >> 8), (char)entry.type, (unsigned)entry.id,
               (unsigned)entry.length, (unsigned)entry.fileOffset);
    }
    GList* icons = gtk_window_get_default_icon_list();
    for (GList* icon = icons; icon; icon = icon->next) {
        GdkPixbuf* image = GDK_PIXBUF(icon->data);
        const int width = gdk_pixbuf_get_width(image);
        const int height = gdk_pixbuf_get_height(image);
        printf("icon: %dx%d|", width, height);
        for (int y = 0; y < height; ++y) {
            const guchar* row = gdk_pixbuf_get_pixels(image) + y * gdk_pixbuf_get_rowstride(image);
            for (int x = 0; x < 4 * width; ++x) printf("%02x", row[x]);
        }
        printf("\n");
    }
    g_list_free(icons);
    printf("data base: %s\n", GetX86DataSectionBaseAddress() ? "set" : "none");
    printf("loaded: %ld\n", result);
    return 0;
}
