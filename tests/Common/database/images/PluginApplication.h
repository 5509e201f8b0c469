// An application built while the test runs, from image objects compiled by
// the build, appended to apphost and carrying a plug-in library as its
// 'QZPl' resource (imagebuilder's own form of a plug-in).
#pragma once

#include "support/ProgramRun.h"
#include "tools/imagebuilder/ImageBuilder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <sstream>
#include <string>
#include <vector>

// The file "app" in the folder: the objects (CMake's list of their paths,
// ';' between them) with the C library functions `libs` names ("printf,
// getenv"), the plug-in `library` (the name it is carried under) read from
// `libraryFile`, and the further resources ("TYPE:ID:FILE").
inline std::string BuildPluginApplication(const ScratchFolder& folder, const std::string& objects,
                                          const std::string& libs, const std::string& library,
                                          const std::string& libraryFile,
                                          const std::vector<std::string>& resources = {})
{
    const std::string plugin = std::string(1, (char)library.size()) + library + ReadTestFile(libraryFile);
    EXPECT_TRUE(WriteTestFile(folder / "plugin", plugin));
    std::vector<std::string> arguments;
    std::stringstream list(objects);
    for (std::string object; std::getline(list, object, ';');) arguments.push_back(object);
    const std::string application = folder / "app";
    arguments.insert(arguments.end(), {"--lib", "libc.so.6:" + libs, "--resource", "QZPl:128:" + (folder / "plugin")});
    for (const std::string& resource : resources) arguments.insert(arguments.end(), {"--resource", resource});
    arguments.insert(arguments.end(), {"--append-to", APPHOST, "-o", application});
    std::string error;
    EXPECT_TRUE(RunImageBuilder(arguments, error)) << error;
    chmod(application.c_str(), 0755);
    return application;
}
