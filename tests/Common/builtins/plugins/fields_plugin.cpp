// A library built on its own, as the database plug-in is: it carries no
// copy of the core library and binds replaceAll, split and the string's own
// functions by name to the program that loads it. The image calls it
// through this plain C interface.
#include "Common/builtins/StringFields.h"

extern "C" {

stringStorage* FieldsPluginReplaceAll(stringStorage* source, stringStorage* find, stringStorage* replacement)
{
    return replaceAll(source, find, replacement).ExtractStringStorage();
}

// The fields of `source` after `first` (which split does not remove),
// joined by '|'.
stringStorage* FieldsPluginSplit(stringStorage* first, stringStorage* source, stringStorage* delimiter)
{
    SimpleVector<string> fields;
    fields.push_back(string(first));
    split(source, delimiter, fields);
    string joined;
    for (unsigned long i = 0; i < fields.count; ++i) {
        if (i > 0) joined += "|";
        joined += fields.items[i];
    }
    return joined.ExtractStringStorage();
}
}
