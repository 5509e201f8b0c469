// JPEG bytes through temporary files (see JPEGBytes.h).
#include "Common/database/JPEGBytes.h"

#include <memory>
#include <new>

#include "Common/files/FolderItemObject.h"
#include "Universal/FileIO/RandomAccessMechanism.h"
#include "Universal/FolderItemImp/FolderItemImp.h"

// The FolderItem's picture file readers and writers.
extern "C" {
RuntimeObject* FolderItemOpenJPEG(RuntimeObject* item);
void FolderItemSaveAsJPEG(RuntimeObject* item, RuntimeObject* picture);
}

namespace {

// A new temporary FolderItem, deleted from the disk and released when the
// holder goes.
class TemporaryFile {
public:
    TemporaryFile() : mItem(getTemporaryFolderItem()) {}
    ~TemporaryFile()
    {
        // The disk file goes while mItem is still held, because Imp() reaches it through that
        // reference.
        if (FolderItemImp* imp = Imp()) imp->DeleteFile();
        RuntimeUnlockObject(mItem);
    }
    // A copy would delete the same file and release the one reference twice.
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    RuntimeObject* Item() const { return mItem; }
    FolderItemImp* Imp() const { return mItem ? FolderItemGetImp(mItem) : nullptr; }

private:
    RuntimeObject* mItem;
};

}  // namespace

RuntimeObject* PictureFromJPEGBytes(const string& bytes)
{
    if (bytes.IsEmpty()) return nullptr;
    TemporaryFile file;
    if (!file.Imp()) return nullptr;
    {
        // The block ends the stream before FolderItemOpenJPEG opens the file by itself. Close is
        // called by hand so that a failure there gives nil too.
        std::unique_ptr<RandomAccessMechanism> stream(file.Imp()->OpenFile(true, true));
        if (!stream || !stream->WriteData(bytes.CString(), (int)bytes.Length()) || !stream->Close()) return nullptr;
    }
    return FolderItemOpenJPEG(file.Item());
}

string JPEGBytesOfPicture(RuntimeObject* picture)
{
    string bytes;
    if (!picture) return bytes;
    TemporaryFile file;
    if (!file.Imp()) return bytes;
    FolderItemSaveAsJPEG(file.Item(), picture);
    // FolderItemSaveAsJPEG returns nothing, so success is judged by what the file holds: no stream
    // or a length of 0 or less gives the empty string. Declared after `file`, the stream is
    // destroyed first, before the file is deleted.
    std::unique_ptr<RandomAccessMechanism> stream(file.Imp()->OpenFile(true, false));
    if (!stream) return bytes;
    const int length = stream->GetLength();
    if (length <= 0) return bytes;
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[length]);
    int read = 0;
    // A read that falls short leaves `bytes` empty, so a caller gets no cut-off picture.
    if (buffer && stream->SeekFromStart(0) && stream->ReadData(buffer.get(), length, &read) && read == length)
        bytes.ConstructFromBuffer(buffer.get(), length);
    return bytes;
}
