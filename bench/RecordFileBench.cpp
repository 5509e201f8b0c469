// Timings of a table's record file and row-position map through the engine's
// container on a plain folder, against plain system calls doing the same
// work on the same bytes, which is as fast as the disk and the decoding can
// go:
//   append + flush - ours appends the rows and flushes the record file and
//                    the map; plain encodes the same records and map into
//                    memory, write()s them in 64 KiB pieces and
//                    fdatasync()s both, as ours syncs its files
//   scan           - ours reads every record's values; plain pread()s the
//                    file in 64 KiB pieces and decodes every record
//   by row ID      - in a shuffled order: ours finds the row and reads its
//                    values; plain pread()s the record at its offset and
//                    decodes it
//   rewrite 10%    - in place (an Integer), then moved (a longer text each
//                    round), each flushed: plain encodes the record,
//                    pwrite()s it at its offset (a moved one at the end, and
//                    the old one's tag) and fdatasync()s
// Both sides decode and encode with the same record code, so the difference
// is how the engine reaches the bytes. Each figure is the best of several
// rounds, the sides taking turns, in the folder given. Before a ratio is
// printed the two sides' results are compared: the files they wrote byte
// for byte, the values they read.
//   build/bench/recordfile_bench [folder [rows [rounds]]]
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "Universal/ByteOrder.h"
#include "dbengine/storage/TovikFileAccess.h"
#include "dbengine/storage/TovikPlainFolderItem.h"
#include "dbengine/storage/TovikRecordBody.h"
#include "dbengine/storage/TovikStorage.h"
#include "dbengine/storage/TovikStream.h"

namespace {

const long kPiece = 64 * 1024;
int gRounds = 5;

double Now()
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

int gDisagreements = 0;

// The best time of each side over the rounds, the sides taking turns; the
// ratio only when `same` says, after the rounds, that both sides' results
// agree.
void BestOf(const char* what, const std::function<void()>& ours, const std::function<void()>& plain,
            const std::function<bool()>& same)
{
    double best[2] = {1e9, 1e9};
    for (int round = 0; round < gRounds; ++round) {
        for (int turn = 0; turn < 2; ++turn) {
            const int side = (turn + round) % 2;
            const double start = Now();
            (side == 0 ? ours : plain)();
            best[side] = std::min(best[side], Now() - start);
        }
    }
    if (!same()) {
        printf("| %-26s | %10.1f ms | %10.1f ms | results differ |\n", what, best[0] * 1000, best[1] * 1000);
        ++gDisagreements;
        return;
    }
    printf("| %-26s | %10.1f ms | %10.1f ms | %6.2f |\n", what, best[0] * 1000, best[1] * 1000, best[0] / best[1]);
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

std::vector<unsigned char> ReadWhole(const std::string& path)
{
    std::vector<unsigned char> bytes;
    int descriptor = open(path.c_str(), O_RDONLY);
    std::vector<unsigned char> piece(kPiece);
    ssize_t got;
    while ((got = read(descriptor, piece.data(), piece.size())) > 0)
        bytes.insert(bytes.end(), piece.data(), piece.data() + got);
    close(descriptor);
    return bytes;
}

void WriteWhole(const std::string& path, const std::vector<unsigned char>& bytes)
{
    int descriptor = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    for (size_t at = 0; at < bytes.size(); at += kPiece) {
        size_t length = std::min(bytes.size() - at, (size_t)kPiece);
        if (write(descriptor, bytes.data() + at, length) != (ssize_t)length)
            exit(1);
    }
    if (fdatasync(descriptor) != 0)
        exit(1);
    close(descriptor);
}

// Decodes the record at `bytes` (its header and body) into `row`; its
// length, or 0 at the end.
long DecodeRecord(const unsigned char* bytes, long available, TovikRow& row)
{
    if (available < TovikStorage::kHeaderSize)
        return 0;
    const long body = (long)nloadlong(bytes + 8);
    TovikRecordReader in(bytes + TovikStorage::kHeaderSize, std::min(body, available - TovikStorage::kHeaderSize));
    ReadRecordBody(in, row);
    return TovikStorage::kHeaderSize + body;
}

// Reads the record of `length` bytes at `offset` of the plain file and
// decodes it into `row`.
void ReadPlainRecord(int plain, long offset, long length, std::vector<unsigned char>& bytes, TovikRow& row)
{
    bytes.resize((size_t)length);
    if (pread(plain, bytes.data(), bytes.size(), offset) != length)
        exit(1);
    DecodeRecord(bytes.data(), length, row);
}

// Encodes a record of `row` for `rowID` into `bytes`.
void EncodeRecord(unsigned long rowID, const TovikRow& row, std::vector<unsigned char>& bytes)
{
    const long body = CalcSchemaAndDataSize(row);
    bytes.resize((size_t)(TovikStorage::kHeaderSize + body));
    memcpy(bytes.data(), "RcSt", 4);
    nstorelong(bytes.data() + 4, (uint32_t)rowID);
    nstorelong(bytes.data() + 8, (uint32_t)body);
    WriteRecordBody(bytes.data() + TovikStorage::kHeaderSize, row);
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string base = argc > 1 ? argv[1] : "/tmp";
    unsigned long rows = argc > 2 ? strtoul(argv[2], nullptr, 10) : 100000;
    if (argc > 3)
        gRounds = atoi(argv[3]);
    std::string folder = base + "/recordfile_bench.XXXXXX";
    if (rows < 10 || gRounds < 1 || !mkdtemp(&folder[0])) {
        fprintf(stderr, "usage: recordfile_bench [folder [rows [rounds]]]\n");
        return 2;
    }
    const std::string datPath = folder + "/t.dat", mapPath = folder + "/t.map";
    const std::string plainPath = folder + "/plain.dat", plainMapPath = folder + "/plain.map";
    TovikPlainFolderItem item{string(folder.c_str())};
    TovikFileAccess access(&item, false);
    TovikRow row;

    // The rows, made beforehand: the values are the caller's work.
    std::vector<TovikRow*> made(rows + 1);
    for (unsigned long id = 1; id <= rows; ++id) {
        char name[64];
        snprintf(name, sizeof name, "customer %08lu", id);
        made[id] = new TovikRow();
        MakeRow(*made[id], id, name);
    }
    printf("%lu rows, best of %d rounds, the sides taking turns\n", rows, gRounds);
    printf("| %-26s | %13s | %13s | %6s |\n", "", "ours", "plain", "ratio");
    printf("|%s|%s|%s|%s|\n", std::string(28, '-').c_str(), std::string(15, '-').c_str(),
           std::string(15, '-').c_str(), std::string(8, '-').c_str());

    auto appendOurs = [&] {
        unlink(datPath.c_str());
        unlink(mapPath.c_str());
        TovikStorage* storage = OpenTable(access);
        for (unsigned long id = 1; id <= rows; ++id)
            if (!storage->AddNewRecord(id, *made[id]))
                exit(1);
        if (!storage->FlushToDisk())
            exit(1);
        delete storage;
    };
    // Ours once beforehand, untimed: its files give the plain side the
    // metadata and the map's tags.
    appendOurs();
    std::vector<unsigned char> file = ReadWhole(datPath), map = ReadWhole(mapPath);
    BestOf(
        "append + flush", appendOurs,
        [&] {
            // The same records and map encoded anew.
            std::vector<unsigned char> records(file.begin(), file.begin() + TovikStorage::kMetadataSize);
            std::vector<unsigned char> pairs(map.begin(), map.begin() + 8), record;
            for (unsigned long id = 1; id <= rows; ++id) {
                EncodeRecord(id, *made[id], record);
                unsigned char pair[8];
                nstorelong(pair, (uint32_t)id);
                nstorelong(pair + 4, (uint32_t)records.size());
                pairs.insert(pairs.end(), pair, pair + 8);
                records.insert(records.end(), record.begin(), record.end());
            }
            pairs.insert(pairs.end(), map.end() - 4, map.end());
            WriteWhole(plainPath, records);
            WriteWhole(plainMapPath, pairs);
        },
        [&] {
            file = ReadWhole(datPath);
            return file == ReadWhole(plainPath) && ReadWhole(mapPath) == ReadWhole(plainMapPath);
        });
    for (unsigned long id = 1; id <= rows; ++id) {
        DeleteRowValues(*made[id]);
        delete made[id];
    }
    WriteWhole(plainPath, file);
    const int plain = open(plainPath.c_str(), O_RDWR);

    // Where each record lies, for the plain side.
    std::vector<long> offsets(rows + 1), lengths(rows + 1);
    TovikStorage* storage = OpenTable(access);
    storage->GoToFirstRecord();
    do {
        offsets[storage->GetRowID()] = storage->GetRecordStart();
        lengths[storage->GetRowID()] = storage->GetRecordEnd() - storage->GetRecordStart();
    } while (storage->NextRecord());

    // What each side read: a checksum of every value.
    unsigned long read[2] = {0, 0};
    auto take = [&](int side, const TovikRow& values) {
        unsigned long h = read[side] * 31 + (unsigned long)values.items[0]->GetInteger();
        const string text = values.items[1]->Text();
        for (long i = 0; i < text.Length(); ++i)
            h = h * 131 + (unsigned char)text.CString()[i];
        read[side] = h * 7 + (unsigned long)(long)(values.items[2]->GetDouble() * 4);
    };
    auto readAlike = [&] {
        const bool same = read[0] == read[1];
        read[0] = read[1] = 0;
        return same;
    };
    BestOf(
        "scan",
        [&] {
            if (storage->GoToFirstRecord()) {
                do {
                    storage->ReadRecordValues(row);
                    take(0, row);
                } while (storage->NextRecord());
            }
        },
        [&] {
            std::vector<unsigned char> bytes;
            std::vector<unsigned char> piece(kPiece);
            long at = TovikStorage::kMetadataSize;
            ssize_t got;
            for (off_t offset = 0; (got = pread(plain, piece.data(), kPiece, offset)) > 0; offset += got) {
                bytes.insert(bytes.end(), piece.data(), piece.data() + got);
                // Whole records are decoded as they arrive.
                for (long length; (length = DecodeRecord(bytes.data() + at, (long)bytes.size() - at, row)) > 0 &&
                                  at + length <= (long)bytes.size();
                     at += length)
                    take(1, row);
            }
        },
        readAlike);

    std::vector<unsigned long> order(rows);
    for (unsigned long i = 0; i < rows; ++i)
        order[i] = i + 1;
    unsigned seed = 12345;
    for (unsigned long i = rows - 1; i > 0; --i) {
        seed = seed * 1103515245u + 12345u;
        std::swap(order[i], order[(seed >> 8) % (i + 1)]);
    }
    BestOf(
        "read by row ID (shuffled)",
        [&] {
            for (unsigned long id : order) {
                if (!storage->GoToRowID(id, false))
                    exit(1);
                storage->ReadRecordValues(row);
                take(0, row);
            }
        },
        [&] {
            std::vector<unsigned char> bytes;
            for (unsigned long id : order) {
                ReadPlainRecord(plain, offsets[id], lengths[id], bytes, row);
                take(1, row);
            }
        },
        readAlike);
    // The rewrites leave both record files alike, byte for byte.
    auto filesAlike = [&] { return ReadWhole(datPath) == ReadWhole(plainPath); };

    // Every tenth row: an Integer rewritten in place.
    TovikRow change;
    TovikValueWithID* number = new TovikValueWithID();
    number->SetColumnID(1);
    change.push_back(number);
    // Each side turns the sign of its Integers every round.
    long flip[2] = {1, 1};
    BestOf(
        "rewrite 10% in place",
        [&] {
            flip[0] = -flip[0];
            for (unsigned long i = 0; i < rows; i += 10) {
                number->SetInteger(flip[0] * (long)order[i]);
                if (!storage->GoToRowID(order[i], false) || !storage->UpdateRecord(change))
                    exit(1);
            }
            if (!storage->FlushToDisk())
                exit(1);
        },
        [&] {
            flip[1] = -flip[1];
            std::vector<unsigned char> bytes;
            for (unsigned long i = 0; i < rows; i += 10) {
                const unsigned long id = order[i];
                ReadPlainRecord(plain, offsets[id], lengths[id], bytes, row);
                row.items[0]->SetInteger(flip[1] * (long)id);
                std::vector<unsigned char> record;
                EncodeRecord(id, row, record);
                if (pwrite(plain, record.data(), record.size(), offsets[id]) != (ssize_t)record.size())
                    exit(1);
            }
            if (fdatasync(plain) != 0)
                exit(1);
        },
        filesAlike);

    // Every tenth row: a text longer in each round than the last, so the
    // record moves to the end.
    DeleteRowValues(change);
    TovikValueWithID* text = new TovikValueWithID();
    text->SetColumnID(2);
    change.push_back(text);
    long plainEnd = (long)file.size();
    int moves[2] = {0, 0};
    auto longer = [&](int side, TovikValue& value) {
        const int round = moves[side]++;
        const std::string grown = "a customer whose name grew longer" + std::string((size_t)round + 1, '!');
        value.SetText(string(grown.c_str()), kTypeString);
        return 5 + (unsigned long)(round % 5);
    };
    BestOf(
        "rewrite 10% moved",
        [&] {
            const unsigned long first = longer(0, *text);
            for (unsigned long i = first; i < rows; i += 10)
                if (!storage->GoToRowID(order[i], false) || !storage->UpdateRecord(change))
                    exit(1);
            if (!storage->FlushToDisk())
                exit(1);
        },
        [&] {
            std::vector<unsigned char> bytes, record;
            TovikValue grown;
            const unsigned long first = longer(1, grown);
            for (unsigned long i = first; i < rows; i += 10) {
                const unsigned long id = order[i];
                ReadPlainRecord(plain, offsets[id], lengths[id], bytes, row);
                static_cast<TovikValue&>(*row.items[1]) = grown;
                EncodeRecord(id, row, record);
                if (pwrite(plain, record.data(), record.size(), plainEnd) != (ssize_t)record.size() ||
                    pwrite(plain, "Trsh", 4, offsets[id]) != 4)
                    exit(1);
                offsets[id] = plainEnd;
                lengths[id] = (long)record.size();
                plainEnd += (long)record.size();
            }
            if (fdatasync(plain) != 0)
                exit(1);
        },
        filesAlike);
    delete storage;
    DeleteRowValues(change);
    DeleteRowValues(row);
    close(plain);
    for (const std::string& path : {datPath, mapPath, plainPath, plainMapPath})
        unlink(path.c_str());
    rmdir(folder.c_str());
    return gDisagreements ? 1 : 0;
}
