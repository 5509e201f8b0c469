// dbshell: runs SQL against a database folder or volume file and prints
// each statement's result rows and status. Changes are kept only when the
// SQL commits them.
#include <string.h>

#include <fstream>
#include <iostream>
#include <vector>

#include "Universal/FileIO/FileSizeSignal.h"
#include "dbengine/storage/TovikDatabase.h"
#include "dbengine/tools/EngineShell.h"

namespace {

const char kUsage[] =
    "usage: dbshell [--new-folder] DATABASE [SQL-FILE]\n"
    "       dbshell --help\n"
    "  DATABASE      a database folder or volume file; a missing one is created\n"
    "                (a volume file, or a folder with --new-folder)\n"
    "  SQL-FILE      statements, each ended by a ';' outside quotes, any number\n"
    "                to a line (standard input when omitted)\n"
    "  --new-folder  make a missing DATABASE as a folder\n"
    "  -h, --help    print this and exit\n"
    "A name that begins with '-' is written after \"--\" (dbshell -- -name).\n";

int Usage()
{
    std::cerr << kUsage;
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    // A write past the file size limit fails (EFBIG) as on a full disk, and
    // the statement or the output it was for says so, instead of ending the
    // shell with nothing said.
    IgnoreFileSizeSignal();
    bool newFolder = false;
    std::vector<const char*> operands;
    // Anything starting with '-' before "--" is an option: a mistyped one is
    // refused, never taken for a database to create under that name.
    bool optionsEnd = false;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (optionsEnd || argument[0] != '-') {
            operands.push_back(argument);
        } else if (strcmp(argument, "--") == 0) {
            optionsEnd = true;
        } else if (strcmp(argument, "--help") == 0 || strcmp(argument, "-h") == 0) {
            std::cout << kUsage;
            return 0;
        } else if (strcmp(argument, "--new-folder") == 0) {
            newFolder = true;
        } else {
            std::cerr << "dbshell: unknown option " << argument << '\n';
            return Usage();
        }
    }
    if (operands.empty() || operands.size() > 2)
        return Usage();
    const std::string path = operands[0];
    std::ifstream file;
    if (operands.size() == 2) {
        file.open(operands[1]);
        if (!file) {
            std::cerr << "dbshell: cannot read " << operands[1] << '\n';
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
    // Output that could not be written (a full disk, a file size limit) is
    // a failure like any other.
    if (!std::cout.flush()) {
        std::cerr << "dbshell: the output could not be written\n";
        return 1;
    }
    return failures == 0 ? 0 : 1;
}
