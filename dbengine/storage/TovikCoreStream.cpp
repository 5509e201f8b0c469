#include "dbengine/storage/TovikCoreStream.h"

#include <errno.h>

#include "Universal/FileIO/RandomAccessMechanism.h"
#include "Universal/FileIO/RegularFile.h"
#include "Universal/FileIO/UnixDataFile.h"

TovikCoreStream* TovikCoreStream::Adopt(RandomAccessMechanism* stream, bool writable)
{
    if (!stream)
        return nullptr;
    // A file of the host's file system is opened without waiting; one that
    // is no regular file (a FIFO, whose reads would wait for a writer, a
    // device, a socket) is refused before anything is read from it.
    UnixDataFile* plain = dynamic_cast<UnixDataFile*>(stream);
    if (plain && !(plain->file && IsRegularFileDescriptor(fileno(plain->file)))) {
        delete stream;
        return nullptr;
    }
    int length = stream->GetLength();
    if (length < 0) {
        delete stream;
        return nullptr;
    }
    // A file of the host's file system waits for the disk at every flush,
    // as a database folder's own files do.
    if (plain)
        plain->WaitForTheDisk();
    TovikCoreStream* adopted = new TovikCoreStream(stream);
    adopted->Attach(length, writable);
    return adopted;
}

TovikCoreStream::~TovikCoreStream()
{
    if (mStream)
        Close();
}

bool TovikCoreStream::Fail()
{
    mLastError = mStream && mStream->lastError ? mStream->lastError : EIO;
    return false;
}

// The buffered base never asks for a position past kMaxStreamLength, so
// every offset fits the core stream's 32-bit positions.
bool TovikCoreStream::RawRead(int64_t offset, void* buffer, long length, long* count)
{
    *count = 0;
    if (!mStream->SeekFromStart((long)offset))
        return Fail();
    long done = 0;
    while (done < length) {
        int got = 0;
        mStream->lastError = 0;
        bool ok = mStream->ReadData((char*)buffer + done, (int)(length - done), &got);
        if (got > 0)
            done += got;
        if (!ok && done < length && mStream->lastError) {
            *count = done;
            return Fail();
        }
        if (got <= 0)
            break;  // the end of the file
    }
    *count = done;
    return true;
}

bool TovikCoreStream::RawWrite(int64_t offset, const void* data, long length)
{
    mStream->lastError = 0;
    if (!mStream->SeekFromStart((long)offset) || !mStream->WriteData(data, (int)length))
        return Fail();
    return true;
}

bool TovikCoreStream::RawSetLength(int64_t length)
{
    // A core stream may still hold written bytes of its own; they reach the
    // file first, so none lands past the new end afterwards. A plain file
    // hands its own over when it is cut.
    mStream->lastError = 0;
    if (!dynamic_cast<UnixDataFile*>(mStream))
        mStream->FlushToDisk();
    if (mStream->lastError != 0)
        return Fail();
    return mStream->SetLength((int)length) || Fail();
}

bool TovikCoreStream::RawFlush()
{
    mStream->lastError = 0;
    mStream->FlushToDisk();
    return mStream->lastError == 0 || Fail();
}

bool TovikCoreStream::RawClose()
{
    RandomAccessMechanism* stream = mStream;
    stream->lastError = 0;
    bool closed = stream->Close();
    if (!closed)
        mLastError = stream->lastError ? stream->lastError : EIO;
    mStream = nullptr;
    delete stream;
    return closed;
}
