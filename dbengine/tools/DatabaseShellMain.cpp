// dbshell: runs SQL against a database folder or volume file and prints
// each statement's result rows and status. Changes are kept only when the
// SQL commits them.
#include <string.h>

#include <fstream>
#include <iostream>

#include "dbengine/storage/TovikDatabase.h"
#include "dbengine/tools/EngineShell.h"

namespace {

int Usage()
{
    std::cerr << "usage: dbshell [--new-folder] DATABASE [SQL-FILE]\n"
                 "  DATABASE  a database folder or volume file; a missing one is created\n"
                 "            (a volume file, or a folder with --new-folder)\n"
                 "  SQL-FILE  statements, each ending with ';' at the end of a line\n"
                 "            (standard input when omitted)\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    bool newFolder = false;
    int next = 1;
    if (next < argc && strcmp(argv[next], "--new-folder") == 0) {
        newFolder = true;
        ++next;
    }
    if (argc - next < 1 || argc - next > 2)
        return Usage();
    const std::string path = argv[next];
    std::ifstream file;
    if (argc - next == 2) {
        file.open(argv[next + 1]);
        if (!file) {
            std::cerr << "dbshell: cannot read " << argv[next + 1] << '\n';
            return 2;
        }
    }
    std::string error;
    std::unique_ptr<TovikDatabase> database = OpenShellDatabase(path, newFolder, &error);
    if (!database) {
        std::cerr << "dbshell: " << error << '\n';
        return 2;
    }
    const long failures = RunShellInput(*database, file.is_open() ? file : std::cin, std::cout, std::cerr);
    if (database->TransactionInProgress())
        std::cerr << "dbshell: changes not committed are discarded\n";
    return failures == 0 ? 0 : 1;
}
