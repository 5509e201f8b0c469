// Backslash escapes of source-code string literals, both ways, and the
// extraction of key/value pairs from a separated text. They work on bytes
// and never look at a text's encoding. Exported under their plain names,
// like replaceAll, for code built by the same compiler.
#pragma once

#include <stdint.h>

#include "Universal/QZString.h"

#ifdef __clang__
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wreturn-type-c-linkage"
#endif
// Control bytes and quotes as \n, \t, \" ...; other printable ASCII as it
// is; every other byte as \xHH. Tagged ASCII.
extern "C" string EncodeBackslashEscape(string text);
// The bytes the escapes stand for, tagged UTF-8. A backslash before a byte
// that is no escape gives that byte; a backslash at the end gives itself;
// \x with fewer than two bytes after it reads the digits there are.
extern "C" string DecodeBackslashEscape(string text);
#ifdef __clang__
#pragma clang diagnostic pop
#endif

// Splits `text` at `pairSeparator`, then each piece holding
// `keyValueSeparator` into its first and second field. With two or more
// pieces, *keys and *values receive two arrays (new[], owned by the caller)
// with a slot per piece; the pairs fill them from the start and their
// number is returned. Fewer than two pieces: 0, nothing stored.
extern "C" int32_t ExtractKeyValuePairs(string text, string keyValueSeparator, string pairSeparator, string** keys,
                                        string** values);
