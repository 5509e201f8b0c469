/*
 * The append functions grow a buffer at its end, while ReadU32 and WriteU32 work on four bytes
 * that must already exist. Values are moved by shifts, one byte at a time.
 */
#pragma once
// Little-endian byte assembly and reading: image sections are unaligned
// little-endian streams, whatever the host does.

#include <cstdint>
#include <string>
#include <vector>

using ByteBuffer = std::vector<uint8_t>;

inline void AppendByte(ByteBuffer& out, uint8_t value) { out.push_back(value); }

inline void AppendU16(ByteBuffer& out, uint16_t value) {
  out.push_back(uint8_t(value));
  out.push_back(uint8_t(value >> 8));
}

inline void AppendU32(ByteBuffer& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(uint8_t(value >> shift));
}

inline void AppendBytes(ByteBuffer& out, const ByteBuffer& bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

inline void AppendText(ByteBuffer& out, const std::string& text) {
  out.insert(out.end(), text.begin(), text.end());
}

// Each byte is widened before its shift; otherwise a top byte of 0x80 or more would be shifted
// into the sign bit of an int.
inline uint32_t ReadU32(const uint8_t* at) {
  return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

inline void WriteU32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = uint8_t(value >> (8 * i));
}
