// Writes 50 MB and reads it back through a file inside a virtual volume and
// through a plain file, in pieces of 1 MB and of 4 KB, and prints the times
// and the volume's ratio to the plain file (best of three rounds each).
// The files go to the folder given, /tmp by default. Times are the
// process's processor time (user and system), which a busy machine
// disturbs less than the time on the clock.
//
//   volume_bench [folder] [megabytes]
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "Universal/FileIO/DataFile.h"
#include "Universal/VirtualVolumes/VFile.h"
#include "Universal/VirtualVolumes/VHFS.h"

namespace {

double Now()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

struct Timing {
    double write, read;
};

// Writes `total` bytes in pieces of `piece`, then reads them back from the
// start and checks them.
bool Run(RandomAccessMechanism* stream, long total, long piece, Timing* timing)
{
    unsigned char* buffer = new unsigned char[piece];
    double start = Now();
    bool good = true;
    for (long done = 0; done < total && good; done += piece) {
        for (long i = 0; i < piece; i += 512) buffer[i] = (unsigned char)((done + i) >> 9);
        good = stream->WriteData(buffer, (int)piece);
    }
    stream->FlushToDisk();
    timing->write = Now() - start;
    start = Now();
    good = good && stream->SeekFromStart(0);
    for (long done = 0; done < total && good; done += piece) {
        int count = 0;
        good = stream->ReadData(buffer, (int)piece, &count) && count == piece;
        for (long i = 0; good && i < piece; i += 512) good = buffer[i] == (unsigned char)((done + i) >> 9);
    }
    timing->read = Now() - start;
    delete[] buffer;
    return good;
}

bool Plain(const std::string& path, long total, long piece, Timing* timing)
{
    DataFile* file = DataFile::New();
    const bool good = file->Create(string(path.c_str())) && Run(file, total, piece, timing);
    delete file;
    unlink(path.c_str());
    return good;
}

bool Volume(const std::string& path, long total, long piece, Timing* timing)
{
    DataFile* file = DataFile::New();
    if (!file->Create(string(path.c_str()))) {
        delete file;
        return false;
    }
    file->SetBigEndian();
    file->swapDoubles = 1;
    VHFSVolume* volume = VHFSVolume::Create(file, true);
    const VFileRef ref = volume->CreateFile(volume->GetRoot(), string("data"), 0x42494E41);
    VFile* stream = volume->OpenFile(ref);
    const bool good = stream && Run(stream, total, piece, timing);
    delete stream;
    delete volume;
    unlink(path.c_str());
    return good;
}

Timing Best(bool (*run)(const std::string&, long, long, Timing*), const std::string& path, long total, long piece)
{
    Timing best = {1e9, 1e9};
    for (int round = 0; round < 3; ++round) {
        Timing timing;
        if (!run(path, total, piece, &timing)) {
            fprintf(stderr, "a run failed (%s, pieces of %ld bytes)\n", path.c_str(), piece);
            exit(1);
        }
        if (timing.write < best.write) best.write = timing.write;
        if (timing.read < best.read) best.read = timing.read;
    }
    return best;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string folder = argc > 1 ? argv[1] : "/tmp";
    const long megabytes = argc > 2 ? atol(argv[2]) : 50;
    const long total = megabytes * 1048576;
    const std::string plainPath = folder + "/volume_bench_plain", volumePath = folder + "/volume_bench_volume";
    const long pieces[] = {1048576, 4096};
    printf("%ld MB        plain write  read    volume write  read    ratio write  read\n", megabytes);
    for (long piece : pieces) {
        const Timing plain = Best(Plain, plainPath, total, piece);
        const Timing volume = Best(Volume, volumePath, total, piece);
        printf("%-12s %8.3f s %7.3f s %9.3f s %7.3f s %9.2fx %6.2fx\n", piece == 4096 ? "4 KB pieces" : "1 MB pieces",
               plain.write, plain.read, volume.write, volume.read, volume.write / plain.write, volume.read / plain.read);
    }
    return 0;
}
