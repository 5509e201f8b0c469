// The bytes of a record file as the engine writes them (TovikStorage.h): a
// 256-byte metadata block, then records of a 12-byte header ("RcSt" or
// "Trsh", the row ID and the body's length, big-endian) and a body
// (TovikRecordBody.h), which tests change to give the engine damaged files;
// and where a volume file keeps the bytes of its files.
#pragma once

#include <stdint.h>
#include <string.h>

#include <map>
#include <string>
#include <vector>

inline uint32_t BigLong(const std::string& bytes, size_t at)
{
    const unsigned char* b = reinterpret_cast<const unsigned char*>(bytes.data()) + at;
    return (uint32_t)b[0] << 24 | (uint32_t)b[1] << 16 | (uint32_t)b[2] << 8 | b[3];
}

inline void PutBigLong(std::string& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i) bytes[at + (size_t)i] = (char)(value >> (24 - 8 * i));
}

// Where record `n` (from 0) of a record file starts.
inline size_t RecordStart(const std::string& records, int n)
{
    size_t at = 256;
    for (int i = 0; i < n; ++i) at += 12 + BigLong(records, at + 8);
    return at;
}

// The offset, in a record, of the type byte of its body's first value (a
// body of fewer than 255 values whose first column ID is below 255).
const size_t kFirstTypeByte = 14;

// Where the live record of row `rowID` starts in `bytes`, a record file or
// a volume file holding one, found by its tag and row ID; npos unless there
// is exactly one.
inline size_t FindRecordOfRow(const std::string& bytes, uint32_t rowID)
{
    std::string header = "RcSt    ";
    PutBigLong(header, 4, rowID);
    const size_t at = bytes.find(header);
    return at != std::string::npos && bytes.find(header, at + 1) == std::string::npos ? at : std::string::npos;
}
// Where the data of each file of the volume file's blocks lie in `bytes`
// (the volume file): per owner (file number), the offset of every data byte
// in the order of its chain. A block is a 28-byte header ("BlkS", owner,
// sequence, and the block's length as a big-endian double, as the
// database's volumes write it), its data and a 4-byte trailer; the blocks
// follow the volume's 8-byte head. Free blocks (owner 0) are left out.
inline std::map<uint32_t, std::vector<size_t>> VolumeFileBytes(const std::string& bytes)
{
    auto word = [&bytes](size_t at) {
        uint32_t value = 0;
        for (size_t i = 0; i < 4; ++i) value = value << 8 | (unsigned char)bytes[at + i];
        return value;
    };
    std::map<uint32_t, std::map<uint32_t, std::pair<size_t, size_t>>> chains;  // owner, sequence: data
    for (size_t at = 8; at + 28 <= bytes.size();) {
        if (bytes.compare(at, 4, "BlkS") != 0) break;
        uint64_t bits = (uint64_t)word(at + 12) << 32 | word(at + 16);
        double length;
        memcpy(&length, &bits, sizeof length);
        if (!(length >= 32) || at + (size_t)length > bytes.size()) break;
        if (word(at + 4) != 0) chains[word(at + 4)][word(at + 8)] = {at + 28, (size_t)length - 32};
        at += (size_t)length;
    }
    std::map<uint32_t, std::vector<size_t>> files;
    for (const auto& chain : chains)
        for (const auto& block : chain.second)
            for (size_t i = 0; i < block.second.second; ++i) files[chain.first].push_back(block.second.first + i);
    return files;
}

// Where the type byte of the first value of the live record of row `rowID`
// lies in `bytes`, a record file or (`inVolume`) a volume file, where the
// record is looked for in the data of each file (a record may lie across
// two blocks); npos unless exactly one record is found.
inline size_t FirstTypeByteOfRow(const std::string& bytes, uint32_t rowID, bool inVolume)
{
    if (!inVolume) {
        const size_t record = FindRecordOfRow(bytes, rowID);
        return record == std::string::npos ? record : record + kFirstTypeByte;
    }
    size_t found = std::string::npos;
    int records = 0;
    for (const auto& file : VolumeFileBytes(bytes)) {
        std::string data;
        for (size_t at : file.second) data += bytes[at];
        const size_t record = FindRecordOfRow(data, rowID);
        if (record == std::string::npos || record + kFirstTypeByte >= data.size()) continue;
        found = file.second[record + kFirstTypeByte];
        ++records;
    }
    return records == 1 ? found : std::string::npos;
}
