// Feeds arbitrary key cache files to searches beside a fixed index file in a
// scratch folder. A search must end without reading or allocating beyond
// what the files hold, whatever the cache holds; it may find anything (a
// cache that passes its checks is taken as true, as it is only ever made
// by the engine) or nothing. Stamping and discarding the cache must end
// the same way. A failed internal check is a finding: it aborts.
//
// Input: an option byte, then the cache's bytes. Option bit 0: the bytes
// are the whole cache file; else they follow the header of a cache made for
// the index file (so its stamp holds), cut or padded with zeros to the
// length that header gives, so that the searches read past the header. The
// option's other bits pick the range searched.
#include <limits.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "Universal/FailedAssertion.h"
#include "dbengine/DatabasePlaces.h"
#include "dbengine/storage/TovikFileAccess.h"
#include "dbengine/storage/TovikIndex.h"
#include "dbengine/storage/TovikKeyCache.h"
#include "dbengine/storage/TovikKeyLookup.h"
#include "dbengine/storage/TovikStream.h"

namespace {

const char kIndexFile[] = "t.k.idx";
const char kCacheFile[] = "t.k.key";
const unsigned long kColumn = 3;
const long kHeaderSize = 88;

void AbortOnAlert(short, const char*, long, const char*, const char*)
{
    abort();
}

// The folder with its index file and the header of a cache made for it,
// set up once; the folder is removed at exit.
struct Setup {
    std::string folder;
    std::unique_ptr<TovikFileAccess> files;
    std::string header;
    long cacheLength = 0;
};

// Removes what a setup made in its folder, and the folder.
void RemoveSetup(Setup& setup)
{
    const std::string db = setup.folder + "/db";
    setup.files.reset();
    for (const char* file : {kIndexFile, kCacheFile, "t.k.key.new"})
        unlink((db + "/" + file).c_str());
    rmdir(db.c_str());
    rmdir(setup.folder.c_str());
}

// The index file and a cache made for it in a new folder from `pattern`;
// false where no cache could be made there (a file system without birth
// times, which the cache's stamp needs).
bool SetUpIn(Setup& setup, char* pattern)
{
    const char* made = mkdtemp(pattern);
    if (!made)
        return false;
    setup.folder = made;
    setup.files = OpenDatabasePlace(kDatabasePlaces[0], setup.folder + "/db");
    if (!setup.files)
        abort();
    // Over 64 KB of entries: many values repeated, and a few that are not
    // Integers.
    SimpleVector<unsigned long> columns;
    columns.push_back(kColumn);
    TovikIndex index(columns);
    for (unsigned long row = 1; row <= 4000; ++row) {
        TovikValue value;
        if (row % 500 == 0)
            value.SetDouble(0.5);
        else
            value.SetInteger((long)(row * 31 % 997) - 500);
        TovikKeyList keys;
        keys.push_back(&value);
        index.Add(keys, row);
    }
    if (!index.SaveToFile(setup.files->OpenFile(string(kIndexFile), true, false)))
        abort();
    if (!TovikKeyCache::Make(*setup.files, string(kIndexFile), string(kCacheFile), kColumn)) {
        RemoveSetup(setup);
        return false;
    }
    std::unique_ptr<TovikStream> cache(setup.files->OpenFile(string(kCacheFile), false, true));
    setup.cacheLength = cache ? cache->GetLength() : 0;
    setup.header.resize(kHeaderSize);
    if (!cache || !cache->ReadData(&setup.header[0], kHeaderSize, nullptr))
        abort();
    return true;
}

Setup& TheSetup()
{
    static Setup* setup = nullptr;
    if (setup)
        return *setup;
    setup = new Setup;
    // In memory where it can be; a run without a cache would test nothing.
    char inMemory[] = "/dev/shm/fuzz_key_cache.XXXXXX";
    char onDisk[] = "/tmp/fuzz_key_cache.XXXXXX";
    if (!SetUpIn(*setup, inMemory) && !SetUpIn(*setup, onDisk)) {
        fprintf(stderr, "fuzz_key_cache: no key cache could be made in /dev/shm or /tmp\n");
        abort();
    }
    atexit([] { RemoveSetup(TheSetup()); });
    return *setup;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    gFailedAssertionSeam = AbortOnAlert;
    if (size < 1)
        return 0;
    Setup& setup = TheSetup();
    const uint8_t options = data[0];
    std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    if (!(options & 1) && !setup.header.empty()) {
        bytes = setup.header + bytes;
        bytes.resize((size_t)setup.cacheLength, '\0');
    }
    {
        std::unique_ptr<TovikStream> cache(setup.files->OpenFile(string(kCacheFile), true, false));
        if (!cache || !cache->SetLength(0) || !cache->SeekFromStart(0) ||
            (!bytes.empty() && !cache->WriteData(bytes.data(), (long)bytes.size())) || !cache->Close())
            abort();
    }
    TovikKeyRange range;
    switch ((options >> 1) % 4) {
    case 0:
        range.EqualTo((long)(options >> 3) - 16);
        break;
    case 1:
        range.AtLeast(-500);
        range.AtMost(-480);
        break;
    case 2:
        range.EqualTo(LONG_MIN);
        break;
    default:
        range.Above(LONG_MAX);
        break;
    }
    SimpleVector<unsigned long> rows;
    TovikKeyCache::FindRows(*setup.files, string(kIndexFile), string(kCacheFile), kColumn, range, rows);
    TovikFileStamp stamp;
    if (setup.files->FileStamp(string(kIndexFile), &stamp))
        TovikKeyCache::Restamp(*setup.files, string(kIndexFile), string(kCacheFile), stamp);
    TovikKeyCache::FindRows(*setup.files, string(kIndexFile), string(kCacheFile), kColumn, range, rows);
    TovikKeyCache::Discard(*setup.files, string(kCacheFile));
    return 0;
}
