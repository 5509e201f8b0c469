// The class builders and registration functions of files and system
// services that start-up registers.
#pragma once

class ObjectDefinition;

ObjectDefinition* AppleEventClass();
ObjectDefinition* AppleEventObjectSpecifierClass();
ObjectDefinition* AppleEventTargetClass();
ObjectDefinition* ConsoleApplicationClass();
ObjectDefinition* ServiceApplicationClass();
ObjectDefinition* FolderItemClass();
// FolderItem named as a type: the description, built on first use
// (NameBeforeBuilding).
ObjectDefinition* FolderItemType();
ObjectDefinition* NetworkInterfaceClass();
ObjectDefinition* QTInstallStatusClass();
ObjectDefinition* SystemClass();
ObjectDefinition* StdInputStreamClass();
ObjectDefinition* StdOutputStreamClass();
ObjectDefinition* RegistryItemClass();
ObjectDefinition* VirtVolClass();
ObjectDefinition* ResourceForkClass();
ObjectDefinition* KeyChainClass();
ObjectDefinition* KeyChainItemClass();
ObjectDefinition* OLEObjectClass();
ObjectDefinition* OLEParameterClass();
ObjectDefinition* OLEContainerClass();
ObjectDefinition* SoundClass();
ObjectDefinition* SpecialFoldersClass();
void CreateTextInputStreamClass();
void CreateTextOutputStreamClass();
void CreateBinaryStreamClass();
void CreateResourceForkClass();
void InitFolderItemDialogClasses();
void RegisterAppleEventClasses();
