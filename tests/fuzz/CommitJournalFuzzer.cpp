// Feeds arbitrary commit journals to the recovery an opening runs, in a
// scratch folder that holds a few tables' files, put back before each
// input. Recovery must end without reading or allocating beyond what the
// journal holds, whatever it says; it may undo, complete or refuse. A
// failed internal check is a finding: it aborts. So is a recovery that
// reports success and leaves the journal, and one that changes a file for
// a journal that is none (its tag is not a journal's).
//
// Input: the journal's bytes.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Universal/FailedAssertion.h"
#include "dbengine/DatabasePlaces.h"
#include "dbengine/storage/TovikCommitJournal.h"
#include "dbengine/storage/TovikFileAccess.h"
#include "dbengine/storage/TovikStream.h"

namespace {

void AbortOnAlert(short, const char*, long, const char*, const char*)
{
    abort();
}

// The files the folder holds before each input: a table's record file,
// map and index, another table's record file and one it set aside.
const std::vector<std::pair<std::string, std::string>>& TableFiles()
{
    static const std::vector<std::pair<std::string, std::string>> files = {
        {"t.dat", std::string(700, 'r')},     {"t.map", std::string(96, 'm')},
        {"t.ti.idx", std::string(300, 'i')},  {"u.dat", std::string(40, 'u')},
        {"u.dat.del", std::string(40, 'd')},
    };
    return files;
}

struct Setup {
    std::string folder;
    std::unique_ptr<TovikFileAccess> files;
};

std::string Path(const Setup& setup, const std::string& name)
{
    return setup.folder + "/db/" + name;
}

// Removes every file of the database folder.
void Clear(const Setup& setup)
{
    SimpleVector<string> names;
    setup.files->FindFiles(string(""), names);
    for (unsigned long i = 0; i < names.count; ++i)
        unlink(Path(setup, std::string(names.items[i].CString())).c_str());
}

void RemoveSetup(Setup& setup)
{
    Clear(setup);
    setup.files.reset();
    rmdir((setup.folder + "/db").c_str());
    rmdir(setup.folder.c_str());
}

Setup& TheSetup()
{
    static Setup* setup = nullptr;
    if (setup)
        return *setup;
    setup = new Setup;
    char inMemory[] = "/dev/shm/fuzz_commit_journal.XXXXXX";
    char onDisk[] = "/tmp/fuzz_commit_journal.XXXXXX";
    const char* made = mkdtemp(inMemory);
    if (!made)
        made = mkdtemp(onDisk);
    if (!made)
        abort();
    setup->folder = made;
    setup->files = OpenDatabasePlace(kDatabasePlaces[0], setup->folder + "/db");
    if (!setup->files)
        abort();
    atexit([] { RemoveSetup(TheSetup()); });
    return *setup;
}

bool WriteFile(TovikFileAccess& files, const std::string& name, const std::string& bytes)
{
    std::unique_ptr<TovikStream> stream(files.OpenFile(string(name.c_str()), true, false));
    return stream && stream->SetLength(0) && stream->SeekFromStart(0) &&
           (bytes.empty() || stream->WriteData(bytes.data(), (long)bytes.size())) && stream->Close();
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    gFailedAssertionSeam = AbortOnAlert;
    Setup& setup = TheSetup();
    Clear(setup);
    for (const auto& file : TableFiles())
        if (!WriteFile(*setup.files, file.first, file.second))
            abort();
    const std::string journal(reinterpret_cast<const char*>(data), size);
    if (!WriteFile(*setup.files, TovikCommitJournal::kFileName, journal))
        abort();
    if (TovikCommitJournal::Recover(*setup.files) && setup.files->ContainsFile(string(TovikCommitJournal::kFileName)))
        abort();
    const bool isJournal = size >= 4 && (memcmp(data, "TJn2", 4) == 0 || memcmp(data, "TJnl", 4) == 0);
    if (!isJournal) {
        for (const auto& file : TableFiles())
            if (ReadFile(Path(setup, file.first)) != file.second)
                abort();
    }
    return 0;
}
