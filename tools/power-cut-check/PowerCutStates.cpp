// Replays a program's file changes on the tests' power-cut disk
// (tests/support/PowerCutDisk.h) and writes out every disk state the cuts
// the tests make would leave, at each moment asked for, so that the same
// rules of what a cut keeps serve the tests and the check from the outside
// (power-cut-check.py).
//
//   power_cut_states CHANGES START OUT
//
// START is the folder as the program found it, every byte on the disk.
// CHANGES holds one change a line, in order:
//   open FD CREATE EMPTY NAME   a file of the folder opened (CREATE, EMPTY:
//                               0 or 1, as O_CREAT and O_TRUNC)
//   folder FD                   the folder itself opened
//   write FD OFFSET HEX         bytes written
//   length FD LENGTH            the file cut or grown to LENGTH
//   sync FD                     a file, or the folder, synced
//   remove NAME / rename FROM TO
//   moment                      cut here
// Each different state goes to OUT/<n>/; standard output says, for each
// moment in order, which state each of its cuts left ("<moment> <cut> <n>"),
// and OUT/now/ holds the files as the program left them.
#include <dirent.h>
#include <sys/stat.h>

#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

#include "support/PowerCutDisk.h"

namespace {

PowerCutDisk::Image ReadFolder(const std::string& folder)
{
    PowerCutDisk::Image image;
    DIR* list = opendir(folder.c_str());
    while (const struct dirent* entry = list ? readdir(list) : nullptr) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        std::ifstream in(folder + "/" + name, std::ios::binary);
        image[name] = PowerCutDisk::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (list)
        closedir(list);
    return image;
}

bool WriteFolder(const std::string& folder, const PowerCutDisk::Image& image)
{
    if (mkdir(folder.c_str(), 0700) != 0)
        return false;
    for (const auto& file : image) {
        std::ofstream out(folder + "/" + file.first, std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.second.data()), (std::streamsize)file.second.size());
        if (!out)
            return false;
    }
    return true;
}

PowerCutDisk::Bytes FromHex(const std::string& hex)
{
    PowerCutDisk::Bytes bytes(hex.size() / 2);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = (unsigned char)std::stoi(hex.substr(2 * i, 2), nullptr, 16);
    return bytes;
}

const char* KindName(PowerCutDisk::CutKind kind)
{
    switch (kind) {
    case PowerCutDisk::kLoseAll:
        return "lose-all";
    case PowerCutDisk::kKeepAll:
        return "keep-all";
    case PowerCutDisk::kKeepFirst:
        return "keep-first-torn";
    case PowerCutDisk::kScatter:
        return "scatter";
    case PowerCutDisk::kHole:
        return "hole";
    }
    return "?";
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::cerr << "usage: power_cut_states CHANGES START OUT\n";
        return 2;
    }
    std::ifstream changes(argv[1]);
    const std::string out = argv[3];
    if (!changes) {
        std::cerr << "power_cut_states: cannot read " << argv[1] << '\n';
        return 2;
    }
    PowerCutDisk disk(ReadFolder(argv[2]));
    disk.KeepHistory(false);
    std::map<long, long> opened;  // descriptor -> file; -1 for the folder
    std::map<PowerCutDisk::Image, size_t> states;
    size_t moment = 0;
    std::string line;
    while (std::getline(changes, line)) {
        std::istringstream fields(line);
        std::string kind;
        fields >> kind;
        if (kind == "open") {
            long fd;
            int create, empty;
            std::string name;
            fields >> fd >> create >> empty >> name;
            long file = disk.Find(name);
            if ((file < 0 && create) || (file >= 0 && empty))
                file = disk.Create(name);
            if (file >= 0)
                opened[fd] = file;
        } else if (kind == "folder") {
            long fd;
            fields >> fd;
            opened[fd] = -1;
        } else if (kind == "write") {
            long fd;
            uint64_t offset;
            std::string hex;
            fields >> fd >> offset >> hex;
            const PowerCutDisk::Bytes bytes = FromHex(hex);
            disk.Write(opened.at(fd), offset, bytes.data(), bytes.size());
        } else if (kind == "length") {
            long fd;
            uint64_t length;
            fields >> fd >> length;
            disk.SetLength(opened.at(fd), length);
        } else if (kind == "sync") {
            long fd;
            fields >> fd;
            if (opened.at(fd) < 0)
                disk.SyncFolder();
            else
                disk.SyncFile(opened.at(fd));
        } else if (kind == "remove") {
            std::string name;
            fields >> name;
            disk.Remove(name);
        } else if (kind == "rename") {
            std::string from, to;
            fields >> from >> to;
            disk.Rename(from, to);
        } else if (kind == "moment") {
            for (const PowerCutDisk::Cut& cut : disk.CutsToTry(moment)) {
                const PowerCutDisk::Image image = disk.AfterCut(cut);
                auto state = states.emplace(image, states.size());
                if (state.second && !WriteFolder(out + "/" + std::to_string(state.first->second), image)) {
                    std::cerr << "power_cut_states: cannot write the states in " << out << '\n';
                    return 2;
                }
                std::cout << moment << ' ' << KindName(cut.kind) << ' ' << state.first->second << '\n';
            }
            ++moment;
        } else if (!kind.empty()) {
            std::cerr << "power_cut_states: not a change: " << line << '\n';
            return 2;
        }
    }
    return WriteFolder(out + "/now", disk.Now()) ? 0 : 2;
}
