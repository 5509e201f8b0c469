/*
 * Uses dynamic_cast to find a UnixDataFile and call its 64-bit methods, and falls back to the
 * virtual 32-bit ones for other streams.
 */
#include "Universal/FileIO/FullOffsets.h"

#include "Universal/FileIO/UnixDataFile.h"

long long StreamLength(RandomAccessMechanism* stream)
{
    if (UnixDataFile* file = dynamic_cast<UnixDataFile*>(stream)) return file->FileLength();
    return stream->GetLength();
}

long long StreamPosition(RandomAccessMechanism* stream)
{
    if (UnixDataFile* file = dynamic_cast<UnixDataFile*>(stream)) return file->FilePosition();
    return stream->GetPosition();
}

bool SeekToStreamEnd(RandomAccessMechanism* stream)
{
    if (UnixDataFile* file = dynamic_cast<UnixDataFile*>(stream)) return file->SeekToEnd();
    // A length of -1 means none was found, so no seek is tried.
    const int length = stream->GetLength();
    return length >= 0 && stream->SeekFromStart(length);
}
