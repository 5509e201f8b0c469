// Timings of a table's record file and row-position map through the engine's
// container on a plain folder: appending 100,000 rows, reading them back by
// scan and by row ID, and rewriting 10% of them (in place, and with a longer
// text that moves the record). Each is set against plain system calls moving
// the same bytes, which is as fast as the disk can go:
//   appending  - write() of the finished file in 64 KiB pieces
//   scanning   - pread() of the file in 64 KiB pieces
//   by row ID  - one pread() per record at its offset, in the same order
//   rewriting  - one pwrite() per rewritten record at its offset
// Run by hand: build/bench/recordfile_bench [rows]
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <vector>

#include "dbengine/storage/TovikFileAccess.h"
#include "dbengine/storage/TovikPlainFolderItem.h"
#include "dbengine/storage/TovikStorage.h"
#include "dbengine/storage/TovikStream.h"

namespace {

const long kPiece = 64 * 1024;

// Elapsed time and the process's CPU time (user and system), in seconds: on
// a busy machine the CPU time is the steadier figure.
struct Clock {
    double wall;
    double cpu;
};

double Seconds(clockid_t clock)
{
    struct timespec now;
    clock_gettime(clock, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

Clock Now()
{
    return {Seconds(CLOCK_MONOTONIC), Seconds(CLOCK_PROCESS_CPUTIME_ID)};
}

Clock operator-(const Clock& a, const Clock& b)
{
    return {a.wall - b.wall, a.cpu - b.cpu};
}

void Report(const char* what, const Clock& engine, const Clock& plain)
{
    printf(
        "%-27s engine %8.1f ms (cpu %8.1f)  plain %7.1f ms (cpu %7.1f)  ratio %6.2f (cpu %6.2f)\n",
        what, engine.wall * 1000, engine.cpu * 1000, plain.wall * 1000, plain.cpu * 1000,
        plain.wall > 0 ? engine.wall / plain.wall : 0.0,
        plain.cpu > 0 ? engine.cpu / plain.cpu : 0.0);
}

void MakeRow(TovikRow& row, unsigned long id, const char* name)
{
    DeleteRowValues(row);
    TovikValueWithID* number = new TovikValueWithID();
    number->SetInteger((long)id);
    number->SetColumnID(1);
    row.push_back(number);
    TovikValueWithID* text = new TovikValueWithID();
    text->SetText(string(name), kTypeString);
    text->SetColumnID(2);
    row.push_back(text);
    TovikValueWithID* real = new TovikValueWithID();
    real->SetDouble(id * 0.25);
    real->SetColumnID(3);
    row.push_back(real);
}

TovikStorage* OpenTable(TovikFileAccess& access)
{
    return new TovikStorage(access.OpenFile(string("t.dat"), true, false),
                            access.OpenFile(string("t.map"), true, false));
}

std::vector<unsigned char> ReadWhole(const char* path)
{
    std::vector<unsigned char> bytes;
    int descriptor = open(path, O_RDONLY);
    std::vector<unsigned char> piece(kPiece);
    ssize_t got;
    while ((got = read(descriptor, piece.data(), piece.size())) > 0)
        bytes.insert(bytes.end(), piece.data(), piece.data() + got);
    close(descriptor);
    return bytes;
}

}  // namespace

int main(int argc, char** argv)
{
    unsigned long rows = argc > 1 ? strtoul(argv[1], nullptr, 10) : 100000;
    char folder[] = "/tmp/recordfile_bench.XXXXXX";
    if (!mkdtemp(folder)) {
        perror("mkdtemp");
        return 1;
    }
    char datPath[64], mapPath[64], plainPath[64];
    snprintf(datPath, sizeof datPath, "%s/t.dat", folder);
    snprintf(mapPath, sizeof mapPath, "%s/t.map", folder);
    snprintf(plainPath, sizeof plainPath, "%s/plain.dat", folder);
    TovikPlainFolderItem item{string(folder)};
    TovikFileAccess access(&item, false);
    TovikRow row;
    char name[64];
    unsigned long sink = 0;

    // Appending rows made beforehand: the values are the caller's work.
    std::vector<TovikRow*> made(rows + 1);
    for (unsigned long id = 1; id <= rows; ++id) {
        snprintf(name, sizeof name, "customer %08lu", id);
        made[id] = new TovikRow();
        MakeRow(*made[id], id, name);
    }
    Clock start = Now();
    TovikStorage* storage = OpenTable(access);
    for (unsigned long id = 1; id <= rows; ++id) {
        if (!storage->AddNewRecord(id, *made[id])) {
            fprintf(stderr, "append failed\n");
            return 1;
        }
    }
    storage->FlushToDisk();
    delete storage;
    Clock engineAppend = Now() - start;
    for (unsigned long id = 1; id <= rows; ++id) {
        DeleteRowValues(*made[id]);
        delete made[id];
    }

    std::vector<unsigned char> file = ReadWhole(datPath);
    start = Now();
    int plain = open(plainPath, O_RDWR | O_CREAT | O_TRUNC, 0600);
    for (size_t at = 0; at < file.size(); at += kPiece) {
        size_t length = file.size() - at < (size_t)kPiece ? file.size() - at : (size_t)kPiece;
        if (write(plain, file.data() + at, length) != (ssize_t)length)
            return 1;
    }
    Clock plainAppend = Now() - start;

    // Scanning, and learning where each record lies.
    std::vector<long> offsets(rows + 1), lengths(rows + 1);
    storage = OpenTable(access);
    start = Now();
    unsigned long scanned = 0;
    if (storage->GoToFirstRecord()) {
        do {
            storage->ReadRecordValues(row);
            sink += row.items[0]->GetInteger();
            ++scanned;
        } while (storage->NextRecord());
    }
    Clock engineScan = Now() - start;
    if (scanned != rows) {
        fprintf(stderr, "scanned %lu of %lu rows\n", scanned, rows);
        return 1;
    }
    storage->GoToFirstRecord();
    do {
        unsigned long id = storage->GetRowID();
        offsets[id] = storage->GetRecordStart();
    } while (storage->NextRecord());
    for (unsigned long id = 1; id <= rows; ++id)
        lengths[id] = (id < rows ? offsets[id + 1] : (long)file.size()) - offsets[id];

    std::vector<unsigned char> piece(kPiece);
    start = Now();
    for (off_t at = 0; pread(plain, piece.data(), kPiece, at) > 0; at += kPiece)
        sink += piece[0];
    Clock plainScan = Now() - start;

    // Reading by row ID in a shuffled order.
    std::vector<unsigned long> order(rows);
    for (unsigned long i = 0; i < rows; ++i)
        order[i] = i + 1;
    unsigned seed = 12345;
    for (unsigned long i = rows - 1; i > 0; --i) {
        seed = seed * 1103515245u + 12345u;
        unsigned long j = (seed >> 8) % (i + 1);
        unsigned long swap = order[i];
        order[i] = order[j];
        order[j] = swap;
    }
    start = Now();
    for (unsigned long id : order) {
        if (!storage->GoToRowID(id, false))
            return 1;
        storage->ReadRecordValues(row);
        sink += row.items[0]->GetInteger();
    }
    Clock engineByID = Now() - start;
    start = Now();
    for (unsigned long id : order)
        sink += pread(plain, piece.data(), (size_t)lengths[id], offsets[id]);
    Clock plainByID = Now() - start;

    // Rewriting every tenth row in place (an Integer), then moving every
    // tenth row (a longer text).
    TovikRow change;
    TovikValueWithID* number = new TovikValueWithID();
    number->SetColumnID(1);
    change.push_back(number);
    start = Now();
    for (unsigned long i = 0; i < rows; i += 10) {
        number->SetInteger(-(long)order[i]);
        if (!storage->GoToRowID(order[i], false) || !storage->UpdateRecord(change))
            return 1;
    }
    storage->FlushToDisk();
    Clock engineInPlace = Now() - start;

    DeleteRowValues(change);
    TovikValueWithID* text = new TovikValueWithID();
    text->SetText(string("a customer whose name grew longer"), kTypeString);
    text->SetColumnID(2);
    change.push_back(text);
    start = Now();
    for (unsigned long i = 5; i < rows; i += 10) {
        if (!storage->GoToRowID(order[i], false) || !storage->UpdateRecord(change))
            return 1;
    }
    storage->FlushToDisk();
    Clock engineMoved = Now() - start;
    delete storage;
    DeleteRowValues(change);

    start = Now();
    for (unsigned long i = 0; i < rows; i += 10) {
        unsigned long id = order[i];
        if (pwrite(plain, file.data() + offsets[id], (size_t)lengths[id], offsets[id]) !=
            lengths[id])
            return 1;
    }
    Clock plainRewrite = Now() - start;
    close(plain);

    printf("%lu rows, record file %zu bytes (%lu scanned)\n", rows, file.size(), scanned);
    Report("append + flush", engineAppend, plainAppend);
    Report("scan", engineScan, plainScan);
    Report("read by row ID (shuffled)", engineByID, plainByID);
    Report("rewrite 10% in place", engineInPlace, plainRewrite);
    Report("rewrite 10% moved", engineMoved, plainRewrite);
    DeleteRowValues(row);
    unlink(datPath);
    unlink(mapPath);
    unlink(plainPath);
    rmdir(folder);
    return sink == 0 ? 2 : 0;
}
