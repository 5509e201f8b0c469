/*
 * Counts references, joins and compares texts given as raw record pointers. Locking acts on the
 * record itself, while adding and comparing go through temporary strings that release what they
 * hold on return.
 */
#include "Universal/StringEntryPoints.h"

#include "Universal/ByteStrings.h"
#include "Universal/QZString.h"
#include "Universal/TextEncodingConversion.h"
#include "Universal/Unicode.h"

stringStorage* RuntimeLockString(stringStorage* s)
{
    stringStorage::AddReference(s);
    return s;
}

void RuntimeUnlockString(stringStorage* s)
{
    stringStorage::RemoveReference(s);
}

void RuntimeLockUnlockStrings(stringStorage* newValue, stringStorage* oldValue)
{
    if (newValue == oldValue)
        return;
    stringStorage::AddReference(newValue);
    stringStorage::RemoveReference(oldValue);
}

stringStorage* RuntimeAddString(stringStorage* a, stringStorage* b)
{
    string sum = string(a) + string(b);
    // An empty sum becomes nil, so the caller then has no reference to drop.
    return sum.IsEmpty() ? nullptr : sum.ExtractStringStorage();
}

int RuntimeStringCompare(stringStorage* a, stringStorage* b)
{
    // Also settles nil against nil, so below at most one side is nil.
    if (a == b)
        return 0;
    if (!a)
        return -1;
    if (!b)
        return 1;
    string ca(a), cb(b);
    // Converts the local strings; the caller's pointers stay as they were.
    unsigned long common = ConvertToSameEncoding(&ca, &cb);
    const unsigned char* ta = ca.PString() + 1;
    const unsigned char* tb = cb.PString() + 1;
    if (common == kEncodingUTF8)
        return UTF8StringCompare(ta, ca.Length(), tb, cb.Length(), true);
    if (common == kEncodingUTF16)
        return UCS2StringCompare((const unsigned short*)ta, ca.Length(),
                                 (const unsigned short*)tb, cb.Length(), true);
    return ustrcmpi((const char*)ta, ca.Length(), (const char*)tb, cb.Length());
}
