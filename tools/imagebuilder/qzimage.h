/* Helpers for the sources of test images (C compiled with the flags of
 * cmake/QZImage.cmake, gcc -m32 -fno-pic -ffreestanding ... -c, then turned
 * into an image by imagebuilder).
 *
 * String literals: an image's literal strings are static string records in
 * its data section, which the loader completes when it binds the image.
 * QZ_STRING(name, "text") defines such a record; QZ_STR(name) is the
 * record's address, to be passed wherever a string record pointer is
 * expected. Only code may take the address (the builder relocates code
 * words only), so keep tables of QZ_STR pointers const.
 */
#ifndef QZIMAGE_H
#define QZIMAGE_H

#include <stdint.h>

#define QZ_ENCODING_ASCII 0x0600u
#define QZ_ENCODING_UTF8 0x08000100u

/* The builder finds string records by this section name. */
#define QZ_STRING_SECTION ".qzstrings"

/* The layout of every string record the runtime hands an image. A static
 * one starts with reference count 1, no buffer yet (the loader points it at
 * the bytes that follow), buffer size length + 2, length, encoding. */
struct qzStaticStringHeader {
  int32_t referenceCount;
  void* buffer;
  int32_t bufferSize;
  int32_t length;
  uint32_t encoding;
};

/* The buffer follows the header directly: the length byte (255 for texts
 * longer than 254 bytes), the text and a NUL. sizeof counts the literal's
 * own NUL, so the text may hold NUL bytes of its own. */
#define QZ_STRING_WITH_ENCODING(name, text, textEncoding)                                         \
  static struct {                                                                                 \
    struct qzStaticStringHeader header;                                                           \
    unsigned char lengthByte;                                                                     \
    char bytes[sizeof(text)];                                                                     \
  } name __attribute__((section(QZ_STRING_SECTION), aligned(4), used)) = {                        \
      {1, 0, (int32_t)sizeof(text) + 1, (int32_t)sizeof(text) - 1, (textEncoding)},               \
      (unsigned char)(sizeof(text) - 1 > 254 ? 255 : sizeof(text) - 1),                           \
      text}

#define QZ_STRING(name, text) QZ_STRING_WITH_ENCODING(name, text, QZ_ENCODING_ASCII)
#define QZ_STRING_UTF8(name, text) QZ_STRING_WITH_ENCODING(name, text, QZ_ENCODING_UTF8)

#define QZ_STR(name) (&(name).header)

/* The text of a string record the runtime made or completed (NUL-terminated
 * after its length byte); "" for nil. */
static inline const char* QZ_TEXT(const void* record) {
  return record ? (const char*)((const struct qzStaticStringHeader*)record)->buffer + 1 : "";
}

#endif
