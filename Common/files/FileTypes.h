// The file types an application registers (a name, creator and type codes,
// and the file-name extensions of its documents), in registration order.
#pragma once

#include <stdint.h>

#include "Universal/QZString.h"

class RandomAccessMechanism;

struct FileTypeEntry {
    FileTypeEntry* next = nullptr;
    string name;
    string macCreator;  // four characters
    string macType;     // four characters
    string extensions;  // separated by ";"

    // 2 when the file name ends with one of the extensions (case ignored),
    // else 0.
    int testMatch(const string& fileName) const;
    // The creator and type as codes in memory order: the first four bytes
    // of each over four spaces, "????" for an empty one.
    void getCreatorType(uint32_t& creator, uint32_t& type) const;
};

// The head of the list; entries are never removed.
extern FileTypeEntry* gFileTypes;

extern "C" void RuntimeRegisterFileType(stringStorage* name, stringStorage* macCreator,
                                        stringStorage* macType, stringStorage* extensions);

// The name of the registered file type whose extension matches the file
// name best; "" (ASCII) when none does.
string getFileType(const string& fileName);

// Every entry's extensions, each followed by ";", in registration order;
// `count` gets the number of entries.
void GetAllFileTypes(string& list, long& count);

// The distinct four-byte type codes a ";"-separated filter of type names
// (or of four-character codes) stands for; `anyType` is set, and the list
// ends, at the first field that stands for any type ("????").
void getFileTypeList(const string& filter, string& typeCodes, bool& anyType);

// Replaces the registry with the list stored in the stream: an encoded
// integer count, then per entry four encoded strings (an encoded-integer
// length and that many bytes: name, creator, type, extensions). A stream
// that ends early or holds a negative count or length changes nothing and
// answers false.
bool LoadRuntimeFileTypes(RandomAccessMechanism& stream);
