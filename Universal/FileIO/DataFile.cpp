/*
 * Gives the file stream its failing defaults for platform classes to override: false, or -1 for a
 * length or position, while the temporary-file and flush hooks do nothing.
 */
#include "Universal/FileIO/DataFile.h"

bool DataFile::ReadData(void*, int, int*)
{
    return false;
}

bool DataFile::WriteData(const void*, int)
{
    return false;
}

bool DataFile::Close()
{
    return false;
}

bool DataFile::IsEOF()
{
    // With both defaults at -1 this holds, so the base stream counts as ended.
    return GetPosition() >= GetLength();
}

bool DataFile::SeekFromStart(long)
{
    return false;
}

int DataFile::GetLength()
{
    return -1;
}

bool DataFile::SetLength(int)
{
    return false;
}

int DataFile::GetPosition()
{
    return -1;
}

bool DataFile::Create(const string&)
{
    return false;
}

bool DataFile::Open(const string&, int)
{
    return false;
}

bool DataFile::CreateTemporaryFile(const string&)
{
    return false;
}

void DataFile::TemporaryClose() {}

void DataFile::TemporaryReopen() {}

void DataFile::FlushBuffer() {}
