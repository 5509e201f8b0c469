/*
 * Builds locales on demand with localedef in one temporary folder, held by a function static that
 * also remembers the names already built. The first request makes the folder and sets LOCPATH
 * before anything is built; the static's destructor removes the folder at exit.
 */
#include "support/GeneratedLocale.h"

#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <string>

namespace {

struct LocaleFolder {
    std::string path;
    std::set<std::string> built;
    ~LocaleFolder()
    {
        if (!path.empty()) {
            std::string command = "rm -rf '" + path + "'";
            if (system(command.c_str()) != 0) fprintf(stderr, "could not remove %s\n", path.c_str());
        }
    }
};

LocaleFolder& Folder()
{
    static LocaleFolder folder;
    // A failed mkdtemp leaves the path empty, so the next request tries again.
    if (folder.path.empty()) {
        char pattern[] = "/tmp/qz-locales-XXXXXX";
        if (mkdtemp(pattern)) {
            folder.path = pattern;
            setenv("LOCPATH", pattern, 1);
        }
    }
    return folder;
}

}  // namespace

const char* GeneratedLocale(const char* name)
{
    LocaleFolder& folder = Folder();
    if (folder.path.empty()) return nullptr;
    std::string full = std::string(name) + ".UTF-8";
    auto found = folder.built.find(full);
    if (found != folder.built.end()) return found->c_str();
    std::string command = "localedef -i '" + std::string(name) + "' -f UTF-8 '" + folder.path + "/" +
                          full + "' >/dev/null 2>&1";
    int status = system(command.c_str());
    // localedef reports warnings with status 1 and still writes the locale.
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) > 1) return nullptr;
    // A set's elements stay put as it grows, so the returned pointer lasts as long as the folder
    // object.
    return folder.built.insert(full).first->c_str();
}
