// What a power-cut disk (support/PowerCutDisk.h) saw, as lines a test can
// search: the order in which a database changed and synced its files.
#pragma once

#include <string>
#include <vector>

#include "support/PowerCutDisk.h"

// What the disk saw from change `from` on, one line per change:
// "write NAME", "length NAME", "create NAME", "remove NAME", "rename A B",
// "sync NAME" (only those that waited for something), "sync folder" (the
// same) and "failed sync NAME".
inline std::vector<std::string> DiskChanges(const PowerCutDisk& disk, size_t from)
{
    std::vector<std::string> lines;
    PowerCutDisk replay;
    replay.KeepHistory(false);
    const std::vector<PowerCutDisk::Change>& history = disk.History();
    for (size_t i = 0; i < history.size(); ++i) {
        const PowerCutDisk::Change& change = history[i];
        const unsigned long fileSyncs = replay.FileSyncs(), folderSyncs = replay.FolderSyncs();
        replay.Apply(change);
        if (i < from)
            continue;
        const std::string file = replay.NameOf(change.file);
        switch (change.kind) {
        case PowerCutDisk::Change::kWrite:
            lines.push_back("write " + file);
            break;
        case PowerCutDisk::Change::kLength:
            lines.push_back("length " + file);
            break;
        case PowerCutDisk::Change::kCreate:
            lines.push_back("create " + change.name);
            break;
        case PowerCutDisk::Change::kRemove:
            lines.push_back("remove " + change.name);
            break;
        case PowerCutDisk::Change::kRename:
            lines.push_back("rename " + change.name + " " + change.to);
            break;
        case PowerCutDisk::Change::kSyncFile:
            if (replay.FileSyncs() != fileSyncs)
                lines.push_back("sync " + file);
            break;
        case PowerCutDisk::Change::kSyncFolder:
            if (replay.FolderSyncs() != folderSyncs)
                lines.push_back("sync folder");
            break;
        case PowerCutDisk::Change::kFailedSync:
            lines.push_back("failed sync " + file);
            break;
        }
    }
    return lines;
}

// The first line from `from` on that begins with `prefix`; the count of
// lines when none does.
inline size_t FirstChange(const std::vector<std::string>& lines, const std::string& prefix, size_t from = 0)
{
    for (size_t i = from; i < lines.size(); ++i)
        if (lines[i].compare(0, prefix.size(), prefix) == 0)
            return i;
    return lines.size();
}

// The last line that begins with `prefix`; the count of lines when none
// does.
inline size_t LastChange(const std::vector<std::string>& lines, const std::string& prefix)
{
    for (size_t i = lines.size(); i-- > 0;)
        if (lines[i].compare(0, prefix.size(), prefix) == 0)
            return i;
    return lines.size();
}

inline size_t CountChanges(const std::vector<std::string>& lines, const std::string& prefix)
{
    size_t count = 0;
    for (const std::string& line : lines)
        count += line.compare(0, prefix.size(), prefix) == 0;
    return count;
}

inline std::string JoinChanges(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}
