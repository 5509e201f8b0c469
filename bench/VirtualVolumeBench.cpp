// Writes 50 MB and reads it back through a file inside a virtual volume and
// through a plain file, in pieces of 1 MB and of 4 KB, and prints the times
// and the volume's ratio to the plain file. Both sides write the same bytes
// through the same kind of stream and flush it the same way (neither
// syncs to the device); each figure is the best of six rounds, the two
// sides taking turns. The files go to the folder given, /tmp by default.
// Times are the process's processor time (user and system), which a busy
// machine disturbs less than the time on the clock. After each run, untimed,
// every byte is read back once more and compared with what was written.
//
//   volume_bench [folder] [megabytes]
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "bench/BestOfRounds.h"
#include "Universal/FileIO/DataFile.h"
#include "Universal/VirtualVolumes/VFile.h"
#include "Universal/VirtualVolumes/VHFS.h"

namespace {

struct Timing {
    double write, read;
};

// The byte written at `offset` in pieces of `piece`: a pattern, and every
// 512th byte of a piece the number of the 512 bytes it starts.
unsigned char Expected(long offset, long piece)
{
    const long within = offset % piece;
    return within % 512 == 0 ? (unsigned char)(offset >> 9) : (unsigned char)(within * 7 + 3);
}

// Writes `total` bytes in pieces of `piece`, then reads them back from the
// start and checks a byte in 512 of them; untimed, every byte.
bool Run(RandomAccessMechanism* stream, long total, long piece, Timing* timing)
{
    unsigned char* buffer = new unsigned char[piece];
    for (long i = 0; i < piece; ++i) buffer[i] = (unsigned char)(i * 7 + 3);
    double start = ProcessorTime();
    bool good = true;
    for (long done = 0; done < total && good; done += piece) {
        for (long i = 0; i < piece; i += 512) buffer[i] = (unsigned char)((done + i) >> 9);
        good = stream->WriteData(buffer, (int)piece);
    }
    stream->FlushToDisk();
    timing->write = ProcessorTime() - start;
    start = ProcessorTime();
    good = good && stream->SeekFromStart(0);
    for (long done = 0; done < total && good; done += piece) {
        int count = 0;
        good = stream->ReadData(buffer, (int)piece, &count) && count == piece;
        for (long i = 0; good && i < piece; i += 512) good = buffer[i] == (unsigned char)((done + i) >> 9);
    }
    timing->read = ProcessorTime() - start;
    good = good && stream->SeekFromStart(0);
    for (long done = 0; done < total && good; done += piece) {
        int count = 0;
        good = stream->ReadData(buffer, (int)piece, &count) && count == piece;
        for (long i = 0; good && i < piece; ++i) good = buffer[i] == Expected(done + i, piece);
    }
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

void Fail(const std::string& path, long piece)
{
    fprintf(stderr, "a run failed (%s, pieces of %ld bytes)\n", path.c_str(), piece);
    exit(1);
}

void Keep(const Timing& timing, Timing* best)
{
    if (timing.write < best->write) best->write = timing.write;
    if (timing.read < best->read) best->read = timing.read;
}

// Six rounds; whichever side runs first in a round runs slower, so they
// take turns.
void Best(const std::string& plainPath, const std::string& volumePath, long total, long piece, Timing* plain,
          Timing* volume)
{
    *plain = *volume = Timing{1e9, 1e9};
    for (int round = 0; round < 6; ++round) {
        for (int turn = 0; turn < 2; ++turn) {
            Timing timing;
            if ((turn + round) % 2 == 0) {
                if (!Volume(volumePath, total, piece, &timing)) Fail(volumePath, piece);
                Keep(timing, volume);
            } else {
                if (!Plain(plainPath, total, piece, &timing)) Fail(plainPath, piece);
                Keep(timing, plain);
            }
        }
    }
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
        Timing plain, volume;
        Best(plainPath, volumePath, total, piece, &plain, &volume);
        printf("%-12s %8.3f s %7.3f s %9.3f s %7.3f s %9.2fx %6.2fx\n", piece == 4096 ? "4 KB pieces" : "1 MB pieces",
               plain.write, plain.read, volume.write, volume.read, volume.write / plain.write, volume.read / plain.read);
    }
    return 0;
}
