// The FolderItem class: its instance record (the object owns one platform
// item, deleted with it) and its description: 29 properties, 33 methods and
// 21 constants, in the order compiled code binds them. The members are in
// FolderItemPaths.cpp, FolderItemAccessors.cpp and FolderItemMembers.cpp,
// the volume members in VirtVolClass.cpp.
#include "Common/builtins/BuiltinClasses.h"
#include "Common/controls/ControlClasses.h"
#include "Common/files/FileClasses.h"
#include "Common/files/FileStreams.h"
#include "Common/files/FolderItemEntryPoints.h"
#include "Common/files/FolderItemObject.h"
#include "Common/files/OwningObject.h"
#include "Common/graphics/GraphicsClasses.h"
#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/ObjectDefinition.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Universal/FolderItemImp/FolderItemImp.h"

#include <initializer_list>

// Expands to two initializers, the function's address and its name as text. An absent setter
// therefore has to be written as two nullptr entries, or the fields after it shift by one.
#define QZ_ACCESSOR(function) (void*)function, #function

namespace {

// Installed as the definition's destructor, this ends the item's life along with its object.
// Deleting a null item is harmless, so an object that never received one needs no test.
void DestroyFolderItem(RuntimeObject* object)
{
    FolderItemObject* item = reinterpret_cast<FolderItemObject*>(object);
    delete item->mImp;
    // Cleared so that a later FolderItemGetImp on the same record finds no item instead of a freed
    // one.
    item->mImp = nullptr;
}

// The platform word of members that only some platforms have.
const int32_t kNotOnAllPlatforms = -9;

// Four-character codes as numbers, the first character most significant.
constexpr int32_t FourCharCode(const char (&code)[5])
{
    // Each character passes through uint8_t first so that one above 127 cannot spread its sign
    // over the higher bytes, and the shifts are done unsigned. "desk" gives 0x6465736B. The
    // parameter type admits only arrays of five chars, so a literal that is not four characters
    // long does not compile.
    return (int32_t)(((uint32_t)(uint8_t)code[0] << 24) | ((uint32_t)(uint8_t)code[1] << 16) |
                     ((uint32_t)(uint8_t)code[2] << 8) | (uint32_t)(uint8_t)code[3]);
}

// The values are kept as text. They are unique only within a family: "100" is both an error code
// and a picture format, and "0" starts three families. The length is repeated by hand in the
// FillConstants call, so a new row means changing both numbers.
ObjectConstantTemplate FolderItemConstants[21] = {
    {0, "DestDoesNotExistError", 1, "100"},
    {0, "FileNotFound", 1, "101"},
    {0, "AccessDenied", 1, "102"},
    {0, "NotEnoughMemory", 1, "103"},
    {0, "FileInUse", 1, "104"},
    {0, "InvalidName", 1, "105"},
    {0, "SaveInfoDefaultMode", 1, "0"},
    {0, "SaveInfoRelativeMode", 1, "1"},
    {0, "SaveInfoAbsoluteMode", 1, "2"},
    {0, "SaveAsMostCompatible", 1, "0"},
    {0, "SaveAsMostComplete", 1, "1"},
    {0, "SaveAsDefault", 1, "2"},
    {0, "SaveAsDefaultVector", 1, "3"},
    {0, "SaveAsDefaultRaster", 1, "4"},
    {0, "SaveAsMactintoshPICT", 1, "100"},
    {0, "SaveAsMactintoshRasterPICT", 1, "250"},
    {0, "SaveAsWindowsWMF", 1, "300"},
    {0, "SaveAsWindowsEMF", 1, "301"},
    {0, "SaveAsWindowsBMP", 1, "350"},
    {0, "PathTypeAbsolute", 1, "0"},
    {0, "PathTypeShell", 1, "1"},
};

}  // namespace

// Gives out the definition's address without building its members. Classes that refer to
// FolderItem, and are themselves named by its methods, can thus point to it before it is complete;
// the static keeps that address the same afterwards.
ObjectDefinition* FolderItemType()
{
    // Its methods name pictures, edit fields, streams, sounds and movies.
    static ObjectDefinition definition;
    return NameBeforeBuilding(definition, "FolderItem", FolderItemClass);
}

ObjectDefinition* FolderItemClass()
{
    ObjectDefinition& definition = *FolderItemType();
    // A null builder means the description is finished or under construction; either way the
    // address is already the final one.
    if (!definition.builder) return &definition;
    // Cleared before any other class is asked for. The calls below may lead back here through a
    // class that uses FolderItem, and that inner call must return at once instead of starting a
    // second build.
    definition.builder = nullptr;
    ObjectDefinition* folderItem = &definition;
    const int32_t na = kNotOnAllPlatforms;
    // Static because the definition goes on referring to these rows after the call. Rows with a
    // null type get it below, since it comes from a function call or from this definition itself.
    // The order is the one compiled code binds by, so a row may not be moved, and the word after
    // the accessors reaches them as their second argument: folderFindFolder serves four properties
    // and tells them apart by it.
    static ObjectInstanceTemplate properties[29] = {
        {5, "AbsolutePath", &stringType, QZ_ACCESSOR(fileAbsolutePathGetter), nullptr, nullptr, 0, 0},
        {5, "Count", &integerType, QZ_ACCESSOR(fileCountGetter), nullptr, nullptr, 0, 0},
        {5, "Name", &stringType, QZ_ACCESSOR(fileNameGetter), QZ_ACCESSOR(fileNameSetter), 0, 0},
        {5, "DisplayName", &stringType, QZ_ACCESSOR(FileDisplayNameGetter), nullptr, nullptr, 0, 0},
        {5, "Length", &integerType, QZ_ACCESSOR(fileSizeGetter), nullptr, nullptr, 0, 0},
        {5, "ResourceForkLength", &integerType, QZ_ACCESSOR(fileRFSizeGetter), nullptr, nullptr, 0, na},
        {5, "ExtensionVisible", &booleanType, QZ_ACCESSOR(FileExtensionVisibleGetter),
         QZ_ACCESSOR(FileExtensionVisibleSetter), 0, na},
        {5, "Locked", &booleanType, QZ_ACCESSOR(fileLockedGetter), QZ_ACCESSOR(fileLockedSetter), 0, 0},
        {5, "Exists", &booleanType, QZ_ACCESSOR(fileExistsGetter), nullptr, nullptr, 0, 0},
        {5, "Alias", &booleanType, QZ_ACCESSOR(fileAliasGetter), nullptr, nullptr, 0, 0},
        {5, "Visible", &booleanType, QZ_ACCESSOR(fileVisibleGetter), QZ_ACCESSOR(fileVisibleSetter), 0, 0},
        {5, "Directory", &booleanType, QZ_ACCESSOR(fileDirectoryGetter), nullptr, nullptr, 0, 0},
        {5, "Type", &stringType, QZ_ACCESSOR(fileTypeGetter), nullptr, nullptr, 0, 0},
        {5, "Parent", nullptr, QZ_ACCESSOR(folderParentGetter), nullptr, nullptr, 0, 0},
        {5, "CreationDate", nullptr, QZ_ACCESSOR(folderGetCreation), QZ_ACCESSOR(folderSetCreation), 0, 0},
        {5, "ModificationDate", nullptr, QZ_ACCESSOR(folderGetModified), QZ_ACCESSOR(folderSetModified), 0, 0},
        {5, "MacType", &stringType, QZ_ACCESSOR(fileMacTypeGetter), QZ_ACCESSOR(fileMacTypeSetter), 0, na},
        {5, "MacCreator", &stringType, QZ_ACCESSOR(fileMacCreatorGetter), QZ_ACCESSOR(fileMacCreatorSetter), 0,
         na},
        {5, "DesktopFolder", nullptr, QZ_ACCESSOR(folderFindFolder), nullptr, nullptr, FourCharCode("desk"), 0},
        {5, "TrashFolder", nullptr, QZ_ACCESSOR(folderFindFolder), nullptr, nullptr, FourCharCode("trsh"), 0},
        {5, "SharedTrashFolder", nullptr, QZ_ACCESSOR(folderFindFolder), nullptr, nullptr, FourCharCode("empt"), 0},
        {5, "TemporaryFolder", nullptr, QZ_ACCESSOR(folderFindFolder), nullptr, nullptr, FourCharCode("temp"), 0},
        {5, "VirtualVolume", nullptr, QZ_ACCESSOR(folderVirtVolGetter), nullptr, nullptr, 0, 0},
        {5, "IsReadable", &booleanType, QZ_ACCESSOR(FolderItemIsCurrentlyReadable), nullptr, nullptr, 0, 0},
        {5, "IsWriteable", &booleanType, QZ_ACCESSOR(FolderItemIsCurrentlyWriteable), nullptr, nullptr, 0, 0},
        {5, "LastErrorCode", &integerType, QZ_ACCESSOR(FolderItemGetLastError), QZ_ACCESSOR(FolderItemSetLastError),
         0, 0},
        {5, "MacVRefNum", &integerType, QZ_ACCESSOR(fileVRefNumGetter), nullptr, nullptr, 0, na},
        {5, "MacDirID", &integerType, QZ_ACCESSOR(fileDirIDGetter), nullptr, nullptr, 0, na},
        {5, "ShellPath", &stringType, QZ_ACCESSOR(FileShellPathGetter), nullptr, nullptr, 0, 0},
    };
    // Parent (13) and the four special folders (18 to 21) are FolderItems themselves. These
    // positions are counted from 0 in the table above, so a row inserted before them would give
    // the types to the wrong properties.
    for (int i : {13, 18, 19, 20, 21}) properties[i].type = folderItem;
    // CreationDate and ModificationDate.
    properties[14].type = properties[15].type = DateClass();
    // VirtualVolume.
    properties[22].type = VirtVolClass();

    // The parameter tables are static so that they outlast this call, as the method table does
    // that is set up from them.
    static ObjectParameterTemplate pathParameters[2] = {
        {"Path", &stringType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
        {"pathMode", &integerType, 0, 1, {0, 0}, 0, {0, 0, 0, 0}},
    };
    // Types that come from class functions are left null here and filled in before the first
    // SetUpMethod call.
    static ObjectParameterTemplate sourceParameter[1] = {{"Source", nullptr, 0, 0, {0, 0}, 0, {0, 0, 0, 0}}};
    // Shared by Item, TrueItem and OpenResourceMovie; a change to it reaches all three.
    static ObjectParameterTemplate indexParameter[1] = {{"Index", &integerType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}}};
    static ObjectParameterTemplate nameParameter[1] = {{"Name", &stringType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}}};
    static ObjectParameterTemplate readWriteParameter[1] = {
        {"ReadWrite", &booleanType, 0, 1, {0, 0}, 0, {0, 0, 0, 0}}};
    // Shared by CreateBinaryFile and CreateResourceFork.
    static ObjectParameterTemplate typeParameter[1] = {{"Type", &stringType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}}};
    static ObjectParameterTemplate fieldParameter[1] = {{"Field", nullptr, 0, 0, {0, 0}, 0, {0, 0, 0, 0}}};
    // Shared by SaveAsPicture, which takes both rows, and SaveAsJPEG, which takes only the first.
    // Image therefore has to stay in front.
    static ObjectParameterTemplate pictureParameters[2] = {
        {"Image", nullptr, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
        {"Format", &integerType, 0, 1, {0, 0}, 0, {0, 0, 0, 0}},
    };
    static ObjectParameterTemplate activateParameter[1] = {
        {"Activate", &booleanType, 0, 1, {0, 0}, 1, {0, 0, 0, 0}}};
    static ObjectParameterTemplate destinationParameter[1] = {
        {"Destination", nullptr, 0, 0, {0, 0}, 0, {0, 0, 0, 0}}};
    static ObjectParameterTemplate saveInfoParameters[2] = {
        {"RelativeTo", nullptr, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
        {"Mode", &integerType, 0, 1, {0, 0}, 0, {0, 0, 0, 0}},
    };
    static ObjectParameterTemplate relativeParameter[1] = {{"SaveInfo", &stringType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}}};
    // Only the address is stored, so it does not matter that the FolderItem description is still
    // incomplete at this point.
    sourceParameter[0].parameterType = destinationParameter[0].parameterType = folderItem;
    saveInfoParameters[0].parameterType = folderItem;
    // Asking for this class may build it, and its description may in turn refer to FolderItem; the
    // builder cleared above keeps that from looping.
    fieldParameter[0].parameterType = EditClass();
    pictureParameters[0].parameterType = PictureClass();

    static PropertyMethod methods[33];
    // Moves on by one row per SetUpMethod call. The calls have to number exactly 33: one more
    // would write past the array, one fewer would leave an empty row at its end.
    PropertyMethod* m = methods;
    // The three constructors carry the class's own name and differ only in their parameters: none,
    // a path with its mode, or a source item to copy.
    SetUpMethod(*m++, "FolderItem", nullptr, 0, nullptr, QZ_ACCESSOR(FolderItemPathCtorNoParams), 4);
    SetUpMethod(*m++, "FolderItem", pathParameters, 2, nullptr, QZ_ACCESSOR(FolderItemPathCtor), 4);
    SetUpMethod(*m++, "FolderItem", sourceParameter, 1, nullptr, QZ_ACCESSOR(FolderItemCopyCtor), 4);
    // Methods that answer another FolderItem use this definition as their result type; those that
    // answer nothing pass nullptr there.
    SetUpMethod(*m++, "Item", indexParameter, 1, folderItem, QZ_ACCESSOR(FolderItemItem), 4);
    SetUpMethod(*m++, "TrueItem", indexParameter, 1, folderItem, QZ_ACCESSOR(FolderItemTrueItem), 4);
    SetUpMethod(*m++, "Child", nameParameter, 1, folderItem, QZ_ACCESSOR(FolderChild), 4);
    SetUpMethod(*m++, "TrueChild", nameParameter, 1, folderItem, QZ_ACCESSOR(FolderTrueChild), 4);
    // The class functions for the result types are called while the table is being filled, so
    // these classes may be built in the middle of this one.
    SetUpMethod(*m++, "OpenAsTextFile", nullptr, 0, TextInputStreamClass(), QZ_ACCESSOR(FolderItemOpenTextFile), 4);
    SetUpMethod(*m++, "AppendToTextFile", nullptr, 0, TextOutputStreamClass(),
                QZ_ACCESSOR(FolderItemAppendTextFile), 4);
    SetUpMethod(*m++, "CreateTextFile", nullptr, 0, TextOutputStreamClass(), QZ_ACCESSOR(FolderItemCreateTextFile),
                4);
    SetUpMethod(*m++, "CreateVirtualVolume", nullptr, 0, VirtVolClass(),
                QZ_ACCESSOR(FolderItemCreateVirtualVolume), 4);
    SetUpMethod(*m++, "OpenAsVirtualVolume", nullptr, 0, VirtVolClass(),
                QZ_ACCESSOR(FolderItemOpenAsVirtualVolume), 4);
    SetUpMethod(*m++, "OpenAsBinaryFile", readWriteParameter, 1, BinaryStreamClass(),
                QZ_ACCESSOR(FolderItemOpenBinaryFile), 4);
    SetUpMethod(*m++, "CreateBinaryFile", typeParameter, 1, BinaryStreamClass(),
                QZ_ACCESSOR(FolderItemCreateBinaryFile), 4);
    SetUpMethod(*m++, "OpenResourceFork", nullptr, 0, ResourceForkClass(), QZ_ACCESSOR(folderOpenResourceFork), 4);
    SetUpMethod(*m++, "CreateResourceFork", typeParameter, 1, ResourceForkClass(),
                QZ_ACCESSOR(folderCreateResourceFork), 4);
    SetUpMethod(*m++, "OpenAsPicture", nullptr, 0, PictureClass(), QZ_ACCESSOR(FolderItemOpenImage), 0);
    SetUpMethod(*m++, "OpenAsVectorPicture", nullptr, 0, PictureClass(), QZ_ACCESSOR(FolderItemOpenVectorImage), 0);
    SetUpMethod(*m++, "OpenAsSound", nullptr, 0, SoundClass(), QZ_ACCESSOR(FolderItemOpenSound), 0);
    SetUpMethod(*m++, "OpenAsMovie", nullptr, 0, MovieClass(), QZ_ACCESSOR(FolderItemOpenMovie), 0);
    SetUpMethod(*m++, "OpenResourceMovie", indexParameter, 1, MovieClass(), QZ_ACCESSOR(FolderItemOpenResourceMovie),
                0);
    SetUpMethod(*m++, "OpenStyledEditField", fieldParameter, 1, nullptr, QZ_ACCESSOR(FolderItemOpenStyledEditField),
                0);
    SetUpMethod(*m++, "SaveStyledEditField", fieldParameter, 1, nullptr, QZ_ACCESSOR(FolderItemSaveStyledEditField),
                0);
    SetUpMethod(*m++, "SaveAsPicture", pictureParameters, 2, nullptr, QZ_ACCESSOR(FolderItemSaveAsPicture), 0);
    // The count of 1 hides the Format row, so this method takes the image alone.
    SetUpMethod(*m++, "SaveAsJPEG", pictureParameters, 1, nullptr, QZ_ACCESSOR(FolderItemSaveAsJPEG), 0);
    SetUpMethod(*m++, "Delete", nullptr, 0, nullptr, QZ_ACCESSOR(FolderItemDelete), 4);
    SetUpMethod(*m++, "CreateAsFolder", nullptr, 0, nullptr, QZ_ACCESSOR(FolderItemCreateAsFolder), 4);
    SetUpMethod(*m++, "Launch", activateParameter, 1, nullptr, QZ_ACCESSOR(FolderItemLaunch), 0);
    SetUpMethod(*m++, "CopyFileTo", destinationParameter, 1, nullptr, QZ_ACCESSOR(FolderItemCopyFileTo), 4);
    SetUpMethod(*m++, "MoveFileTo", destinationParameter, 1, nullptr, QZ_ACCESSOR(FolderItemMoveFileTo), 4);
    SetUpMethod(*m++, "GetSaveInfo", saveInfoParameters, 2, &stringType, QZ_ACCESSOR(FolderItemGetSaveInfo), 4);
    SetUpMethod(*m++, "GetRelative", relativeParameter, 1, folderItem, QZ_ACCESSOR(FolderItemGetRelative), 4);
    SetUpMethod(*m++, "_MakeFileExecutable", nullptr, 0, nullptr, QZ_ACCESSOR(FolderItemImpMakeFileExecutable), 4);
    // OpenResourceFork and CreateResourceFork, at positions 14 and 15 counted from 0, get the
    // platform word that the ResourceForkLength property has. A method inserted before them moves
    // these positions.
    methods[14].unavailablePlatforms = methods[15].unavailablePlatforms = na;

    definition.nonGUI = 1;
    definition.staticRecords = 1;
    definition.creatable = 1;
    // The record size has to be that of the struct to which DestroyFolderItem and FolderItemGetImp
    // cast an object.
    definition.objectSize = sizeof(FolderItemObject);
    definition.destructor = DestroyFolderItem;
    // The counts here and in the next two calls repeat the array sizes by hand and have to change
    // with them.
    definition.SetPropertyListHead(FillInstances(properties, 29));
    definition.methods = FillMethods(methods, 33);
    FillConstants(&definition, FolderItemConstants, 21);
    return &definition;
}

// Wraps a platform item in a new object and builds the class description on first use. The object
// then owns the item and DestroyFolderItem deletes it, so the caller must not delete it as well.
RuntimeObject* NewFolderItemObject(FolderItemImp* item)
{
    return NewOwningObject(FolderItemClass(), item);
}

// Lends the item without giving it up: the pointer is good only while the object lives. Null means
// either a nil object or an object without an item. The object's class is not checked, so the
// caller has to pass a FolderItem.
extern "C" FolderItemImp* FolderItemGetImp(RuntimeObject* object)
{
    return object ? reinterpret_cast<FolderItemObject*>(object)->mImp : nullptr;
}
