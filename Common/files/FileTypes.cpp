/*
 * Keeps the application's file types in one global linked list and answers lookups against it.
 * Entries arrive singly through RuntimeRegisterFileType, which appends, or as a whole through
 * LoadRuntimeFileTypes, which builds a separate list and swaps it in once every entry has been
 * read. Lookups walk from the head, so registration order decides between equal matches. Extension
 * lists and filters go through the same splitter, ForEachField, whose callback can end the walk
 * early. A load frees the old entries, so no entry pointer may be kept across it.
 */
#include "Common/files/FileTypes.h"

#include <string.h>

#include <string>

#include "Common/files/MacType.h"
#include "Common/kernel/RelocEntry.h"
#include "Universal/FileIO/RandomAccessMechanism.h"

FileTypeEntry* gFileTypes = nullptr;

namespace {

// Four equal bytes read the same in either byte order, so this number can be compared with codes
// copied straight from memory.
const uint32_t kAnyType = 0x3F3F3F3F;  // "????"

// Calls `visit` with each ";"-separated field of the text, in order (the
// last field runs to the end); stops early when `visit` answers false.
template <typename Visit>
void ForEachField(const string& text, Visit visit)
{
    // A Pascal string starts with its length byte; the text begins one further on.
    const char* bytes = (const char*)text.PString() + 1;
    const long length = text.Length();
    long start = 0;
    // The index runs one past the last byte so that the end closes a field too: "a;;b" gives "a",
    // "" and "b", and an empty text gives one empty field.
    for (long i = 0; i <= length; ++i) {
        if (i < length && bytes[i] != ';') continue;
        string field;
        if (i > start) field = StringFromBytes(bytes + start, i - start, text.GetEncoding());
        if (!visit(field)) return;
        start = i + 1;
    }
}

uint32_t FourByteCode(const string& text)
{
    if (text.IsEmpty()) return kAnyType;
    unsigned char bytes[4] = {' ', ' ', ' ', ' '};
    // Short texts keep the trailing spaces and long ones are cut: "AB" becomes "AB  ", "TEXTS"
    // becomes "TEXT".
    memcpy(bytes, text.PString() + 1, text.Length() < 4 ? (size_t)text.Length() : 4);
    uint32_t code;
    memcpy(&code, bytes, 4);
    return code;
}

// Appends the code unless the list already holds the same four bytes.
void AddCode(string& list, uint32_t code)
{
    const unsigned char* bytes = list.PString() + 1;
    // Steps by whole codes, so "CDEF" is not found inside "ABCDEFGH".
    for (long at = 0; at + 4 <= list.Length(); at += 4)
        if (memcmp(bytes + at, &code, 4) == 0) return;
    list += StringFromBytes(&code, 4, list.GetEncoding());
}

// An encoded-integer length, then that many bytes. The length is checked
// against what the stream still holds before anything is allocated.
bool ReadEncodedString(RandomAccessMechanism& stream, string& text)
{
    int length = 0;
    if (!stream.ReadEncodedInt(length) || length < 0) return false;
    const int left = stream.GetLength() - stream.GetPosition();
    if (length > left) return false;
    std::string bytes((size_t)length, '\0');
    int count = 0;
    if (length > 0 && (!stream.ReadData(&bytes[0], length, &count) || count != length)) return false;
    text = StringFromBytes(bytes.data(), length, kEncodingUnknown);
    return true;
}

void DeleteList(FileTypeEntry* entry)
{
    while (entry) {
        FileTypeEntry* next = entry->next;
        delete entry;
        entry = next;
    }
}

}  // namespace

int FileTypeEntry::testMatch(const string& fileName) const
{
    int score = 0;
    ForEachField(extensions, [&](const string& extension) {
        // An empty extension, as a trailing ";" leaves, would otherwise be a suffix of every name.
        if (extension.IsEmpty() || extension.Length() > fileName.Length()) return true;
        if (right(fileName, extension.Length()).Compare(extension) != 0) return true;
        score = 2;
        return false;
    });
    return score;
}

void FileTypeEntry::getCreatorType(uint32_t& creator, uint32_t& type) const
{
    creator = FourByteCode(macCreator);
    type = FourByteCode(macType);
}

extern "C" void RuntimeRegisterFileType(stringStorage* name, stringStorage* macCreator,
                                        stringStorage* macType, stringStorage* extensions)
{
    QZ_ENTRY_FRAME();
    FileTypeEntry* entry = new FileTypeEntry;
    entry->name = string(name);
    entry->macCreator = string(macCreator);
    entry->macType = string(macType);
    entry->extensions = string(extensions);
    // Walking the links rather than the entries lets an empty list need no case of its own.
    FileTypeEntry** tail = &gFileTypes;
    while (*tail) tail = &(*tail)->next;
    *tail = entry;
}

string getFileType(const string& fileName)
{
    const FileTypeEntry* best = nullptr;
    int bestScore = 0;
    for (const FileTypeEntry* entry = gFileTypes; entry; entry = entry->next) {
        const int score = entry->testMatch(fileName);
        // Strictly greater, so the first registered of several matching entries wins.
        if (score > bestScore) {
            best = entry;
            bestScore = score;
        }
    }
    return best ? best->name : string("");
}

void GetAllFileTypes(string& list, long& count)
{
    count = 0;
    for (const FileTypeEntry* entry = gFileTypes; entry; entry = entry->next) {
        // Appends to what the caller's list already holds; only the count starts afresh.
        list += entry->extensions;
        list += ";";
        ++count;
    }
}

void getFileTypeList(const string& filter, string& typeCodes, bool& anyType)
{
    typeCodes = string();
    anyType = false;
    ForEachField(filter, [&](const string& field) {
        for (const FileTypeEntry* entry = gFileTypes; entry; entry = entry->next) {
            // Registered names are tried before the field is read as a raw code, and the first
            // entry of that name settles it.
            if (entry->name.Compare(field) != 0) continue;
            uint32_t creator, type;
            entry->getCreatorType(creator, type);
            // Also reached by an entry with an empty macType. Codes gathered from earlier fields
            // stay in the list.
            if (type == kAnyType) {
                anyType = true;
                return false;
            }
            AddCode(typeCodes, type);
            return true;
        }
        if (field.Length() != 4) return true;
        if (field.Compare(string("????")) == 0) {
            anyType = true;
            return false;
        }
        AddCode(typeCodes, StringToMacType(field));
        return true;
    });
}

bool LoadRuntimeFileTypes(RandomAccessMechanism& stream)
{
    int count = 0;
    if (!stream.ReadEncodedInt(count) || count < 0) return false;
    FileTypeEntry* head = nullptr;
    FileTypeEntry** tail = &head;
    for (int i = 0; i < count; ++i) {
        FileTypeEntry* entry = new FileTypeEntry;
        *tail = entry;
        // The entry is linked before its strings are read, so DeleteList(head) also frees a
        // half-read one.
        tail = &entry->next;
        if (!ReadEncodedString(stream, entry->name) || !ReadEncodedString(stream, entry->macCreator) ||
            !ReadEncodedString(stream, entry->macType) || !ReadEncodedString(stream, entry->extensions)) {
            DeleteList(head);
            return false;
        }
    }
    // The old list is given up only here, after the last read has succeeded.
    DeleteList(gFileTypes);
    gFileTypes = head;
    return true;
}
