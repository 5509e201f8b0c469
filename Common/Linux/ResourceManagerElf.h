// What the resources of the appended image give beyond the plain table:
// the application's version record.
#pragma once

#include <stdint.h>

#include "Universal/QZString.h"

// The 'VERS' record: six numbers, then three texts (tagged UTF-8).
struct VersionInfo {
    int32_t majorVersion;
    int32_t minorVersion;
    int32_t bugVersion;
    int32_t nonReleaseVersion;
    int32_t stageCode;
    int32_t regionCode;
    string shortVersion;
    string longVersion;
    string packageInfo;
};

class ResourceManagerElf {
public:
    // The version record of the 'VERS' resource with id 0, read once and
    // kept; null when there is none (asked again on the next call) or when
    // the resource is cut short.
    static const VersionInfo* GetVersionInfo();
};
