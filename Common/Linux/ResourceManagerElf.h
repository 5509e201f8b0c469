// What the resources of the appended image give beyond the plain table:
// the application's version record, mouse cursors and sounds.
#pragma once

#include <stdint.h>

#include "Universal/QZString.h"

struct RuntimeObject;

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

// A 'CURS' resource's 68 bytes as GDK bitmaps take them: the image and the
// mask (16 rows of 2 bytes each) with the bits of every byte reversed, GDK
// keeping the leftmost pixel in the least significant bit, and the hot
// spot converted from big-endian.
struct CursorBits {
    uint8_t image[32];
    uint8_t mask[32];
    int hotX, hotY;
};
CursorBits ReadCursorResource(const uint8_t* resource);

class ResourceManagerElf {
public:
    // The version record of the 'VERS' resource with id 0, read once and
    // kept; null when there is none (asked again on the next call) or when
    // the resource is cut short.
    static const VersionInfo* GetVersionInfo();
    // A MouseCursor object (one reference) made from the 'CURS' resource
    // of the id; nil without one, or when it is shorter than a cursor.
    static RuntimeObject* GetCursor(uint16_t id);
    // A Sound object (one reference) playing the 'WAVE' resource of the
    // id, from a temporary file deleted at exit (or, without one, in place
    // inside the executable); nil without the resource.
    static RuntimeObject* GetSound(uint16_t id);
};

extern "C" {
RuntimeObject* RuntimeGetCursorFromResourceManager(int32_t id);
RuntimeObject* RuntimeGetSoundFromResourceManager(int32_t id);
}
