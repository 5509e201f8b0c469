// Opens one picture file as OpenAsPicture does, in a process of its own, and
// prints what it made ("picture WIDTH HEIGHT" or "nil"), then the process's
// peak memory ("peak KB", VmHWM) and the time the opening took
// ("milliseconds N"). Needs an X display; exits 3 without one.
#include <gtk/gtk.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

#include "Common/Linux/FolderItemImpUnix.h"
#include "Common/graphics/PictureObject.h"

namespace {

long PeakKilobytes()
{
    FILE* status = fopen("/proc/self/status", "r");
    if (!status) return -1;
    long peak = -1;
    char line[128];
    while (fgets(line, sizeof line, status))
        if (sscanf(line, "VmHWM: %ld kB", &peak) == 1) break;
    fclose(status);
    return peak;
}

long long Milliseconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (long long)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        fputs("usage: picturehost FILE\n", stderr);
        return 2;
    }
    if (!gtk_init_check(&argc, &argv)) {
        fputs("no display\n", stderr);
        return 3;
    }
    const long long start = Milliseconds();
    FolderItemImpUnix item(string(argv[1]), FolderItemImpUnix::kPathAsGiven);
    RuntimeObject* picture = item.OpenAsImage((eOpenPictureFormat)0);
    const long long took = Milliseconds() - start;
    if (picture)
        printf("picture %d %d\n", (int)pictureWidthGetter(picture, 0), (int)pictureHeightGetter(picture, 0));
    else
        printf("nil\n");
    printf("peak %ld\nmilliseconds %lld\n", PeakKilobytes(), took);
    return 0;
}
