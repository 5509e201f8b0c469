// Folder items on POSIX path names. The path is kept as the system uses it
// and never normalised ("." and ".." components, doubled slashes and
// symbolic links stay in it); an existing folder's path ends in "/", a
// file's does not. An item holds no open file or directory between calls:
// every query goes to the file system again.
#pragma once

#include <sys/stat.h>

#include "Universal/FolderItemImp/FolderItemImp.h"
#include "Universal/SimpleVector.h"

class FolderItemImpUnix : public FolderItemImp {
public:
    // An absolute path is used as it stands; a relative name (also "") is
    // taken in the application's folder, never in the working directory.
    // An existing folder gets a trailing "/". When `failed` is given and
    // the final path cannot be examined, it is set to whether the reason
    // was anything but a missing file; it is not written otherwise.
    FolderItemImpUnix(const string& path, bool* failed);
    // The path stored exactly as given, without looking at the file system.
    enum PathAsGiven { kPathAsGiven };
    FolderItemImpUnix(const string& path, PathAsGiven);
    ~FolderItemImpUnix() override;

    // The file of the running executable (App.ExecutableFile).
    static FolderItemImpUnix* GetAppFolderItem();
    // The application's folder, ending in "/".
    static string GetAppFolderPath();
    // The working directory the program was started in, ending in "/"
    // (the current one when it could not be read then): where the
    // relative names on its command line lie. "" when neither can be read.
    static string GetStartFolderPath();
    // The executable's path as it is found from `argv0` alone, for when
    // the system cannot name the running executable: an absolute argv0
    // as it stands, one with a "/" followed from the working directory,
    // a bare name looked up in PATH. "" when it cannot be found.
    static string ExecutablePathFromArgument(const char* argv0);
    // A new item made by the path constructor, without the error flag.
    static FolderItemImpUnix* ConstructFromShellPath(const string& path);
    static FolderItemImpUnix* ConstructFromSaveInfoString(const string& saveInfo, FolderItemImp* base);
    // The absolute path that `relative` (as GetRelativePath writes it)
    // names from the base's folder; "" when it climbs to or above the root.
    static string RelativePathToAbsolutePath(const string& relative, FolderItemImpUnix* base);

    // Stores `error` as the last error.
    void MapError(long error);

    FolderItemImpUnix& operator=(const FolderItemImp& other) override;
    FolderItemImp* Clone() override;
    bool Exists() override;
    bool IsAlias() override;
    bool IsDirectory() override;
    string GetName() override;
    bool SetName(const string& name) override;
    string GetAbsolutePath() override;
    string GetDisplayName() override;
    bool SetDisplayName(const string& name) override;
    int32_t GetPermissions() override;
    bool SetPermissions(int32_t mode) override;
    bool SetOwner(const string& user) override;
    string GetOwner() override;
    bool SetGroup(const string& group) override;
    string GetGroup() override;
    bool GetVisible() override;
    bool SetVisible(bool visible) override;
    bool GetLocked() override;
    bool SetLocked(bool locked) override;
    string GetSaveInfo(FolderItemImp* base, eSaveInfoMode mode) override;
    double GetCreationDate() override;
    bool SetCreationDate(double date) override;
    double GetModificationDate() override;
    bool SetModificationDate(double date) override;
    bool IsCurrentlyReadable() override;
    bool IsCurrentlyWriteable() override;
    int32_t GetLength() override;
    bool SetLength(int32_t length) override;
    RandomAccessMechanism* OpenFile(bool read, bool write) override;
    FolderItemImp* GetParent() override;
    FolderItemImp* GetSpecialFolder(uint32_t code) override;
    int32_t GetChildCount() override;
    FolderItemImp* GetChildByIndex(int32_t index, int32_t resolve) override;
    FolderItemImp* GetChildByName(const string& name, int32_t resolve) override;
    FolderItemImp* ResolveAlias(int32_t resolve) override;
    void MakeFileExecutable() override;
    bool CreateFolder() override;
    RandomAccessMechanism* CreateFile(const string& typeName) override;
    bool DeleteFile() override;
    bool CopyFileTo(FolderItemImp* destination) override;
    bool MoveFileTo(FolderItemImp* destination) override;
    bool Launch(bool activate) override;
    // Formats 0, 4 and 350 (any other raises UnsupportedFormatException):
    // a 24-bit BMP file of the picture's pixels.
    bool SaveAsPicture(PictureObject* picture, ePictureFormat format) override;
    // Format 0 only (any other raises UnsupportedFormatException): the
    // picture the file holds, as its name or its first bytes say.
    RuntimeObject* OpenAsImage(eOpenPictureFormat format) override;
    // A Sound object over this file when it begins with "RIFF" or "FORM".
    RuntimeObject* OpenAsSound() override;
    // The field's pane loads or saves its text: false without a pane, or
    // when the pane refused the file or could not save (LastErrorCode then
    // says why).
    bool OpenAsStyledEditField(EditControlObject* field) override;
    bool SaveAsStyledEditField(EditControlObject* field) override;
    // 150 PNG, 151 JPEG, 400 XPM, 401 XBM, 402 GIF, 403 TIFF by the name's
    // ending (case ignored); 350 BMP when the file begins with "BM"; else 0.
    int32_t GetPictureFormat();
    bool IsValidSoundFormat();
    // Slot 72, after the shared ones: the path from the base's folder to
    // this item, components separated by a backslash.
    virtual string GetRelativePath(FolderItemImpUnix* base);

    string mPath;  // tagged ASCII

    FolderItemImpUnix& operator=(const FolderItemImpUnix& other)
    {
        return operator=(static_cast<const FolderItemImp&>(other));
    }

private:
    // The path without its last component: the containing folder's path,
    // ending in "/" ("" for "/" and for an empty path).
    string ParentPath() const;
    // The path of the entry `name` inside this folder.
    string ChildPath(const char* name) const;
    // The path as the link itself is named: without a trailing "/".
    string LinkPath() const;
    // stat on the path; a failure records the error.
    bool Examine(struct stat* status);
    // Names of the folder's entries without "." and "..", in the order the
    // system lists them; stops after `limit` names.
    void ListEntries(SimpleVector<string>& names, unsigned long limit) const;
};
