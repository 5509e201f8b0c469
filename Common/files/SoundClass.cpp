// The Sound class: each member forwards to the object's platform sound,
// with volume and pan clamped to their ranges.
#include "Common/files/FileClasses.h"
#include "Common/files/SoundImp.h"
#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/RelocEntry.h"
#include "Universal/FolderItemImp/FolderItemImp.h"

namespace {

// Ties the language's Sound objects to SoundImp, the platform's player. SoundClass builds the
// class description on first use; its constructor hook stores a new player in the object and its
// destructor hook deletes it, so the object owns its player throughout. The entry points reach the
// player through ImpOf, which gives null for a nil object or an object without a player; they then
// answer 0 or do nothing. SetSoundFile attaches the sound data.
SoundImp* ImpOf(RuntimeObject* object)
{
    return object ? reinterpret_cast<SoundObject*>(object)->mImp : nullptr;
}

void ConstructSound(RuntimeObject* object)
{
    // The result is stored unchecked, since ImpOf's callers test for a null player.
    reinterpret_cast<SoundObject*>(object)->mImp = SoundImp::New();
}

void DestroySound(RuntimeObject* object)
{
    SoundObject* sound = reinterpret_cast<SoundObject*>(object);
    SoundImp* imp = sound->mImp;
    // Cleared before the delete, so the object never points at a player that is being destroyed.
    sound->mImp = nullptr;
    delete imp;
}

long Clamp(long value, long low, long high)
{
    // Expects low <= high. With -100 and 100, a pan of 150 becomes 100 and -250 becomes -100.
    return value < low ? low : value > high ? high : value;
}

}  // namespace

void SetSoundFile(RuntimeObject* sound, FolderItemImp* file, long offset)
{
    // Ownership of the file ends here for the caller on both paths: the player takes it over, or
    // it is deleted.
    if (SoundImp* imp = ImpOf(sound))
        imp->SetFile(file, offset);
    else
        delete file;
}

extern "C" {

int32_t SoundPanGetter(RuntimeObject* object, int32_t)
{
    QZ_ENTRY_FRAME();
    SoundImp* imp = ImpOf(object);
    return imp ? (int32_t)imp->GetPan() : 0;
}

void SoundPanSetter(RuntimeObject* object, int32_t, int32_t pan)
{
    QZ_ENTRY_FRAME();
    if (SoundImp* imp = ImpOf(object)) imp->SetPan(Clamp(pan, -100, 100));
}

int32_t SoundVolumeGetter(RuntimeObject* object, int32_t)
{
    QZ_ENTRY_FRAME();
    SoundImp* imp = ImpOf(object);
    // A nil object reads 0 here, although a player that keeps SoundImp's default GetVolume reports
    // 100.
    return imp ? (int32_t)imp->GetVolume() : 0;
}

void SoundVolumeSetter(RuntimeObject* object, int32_t, int32_t volume)
{
    QZ_ENTRY_FRAME();
    if (SoundImp* imp = ImpOf(object)) imp->SetVolume(Clamp(volume, 0, 100));
}

void soundPlay(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    if (SoundImp* imp = ImpOf(object)) imp->Play();
}

void soundStop(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    if (SoundImp* imp = ImpOf(object)) imp->Stop();
}

void soundPlayLooping(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    if (SoundImp* imp = ImpOf(object)) imp->PlayLooping();
}

int32_t soundIsPlaying(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    SoundImp* imp = ImpOf(object);
    return imp && imp->IsPlaying() ? 1 : 0;
}

RuntimeObject* SoundClone(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    RuntimeObject* clone = CreateInstance(SoundClass());
    SoundImp* source = ImpOf(object);
    if (clone && source) {
        SoundObject* sound = reinterpret_cast<SoundObject*>(clone);
        // The new instance may already hold the player that ConstructSound made; it would leak if
        // the field were simply overwritten.
        delete sound->mImp;
        sound->mImp = source->Clone();
    }
    // Without a source player the new object is still returned, with the player it was constructed
    // with.
    return clone;
}

}  // extern "C"

// ---------------------------------------------------------------------------
// The class description.

#define QZ_ACCESSOR(function) (void*)function, #function

ObjectDefinition* SoundClass()
{
    static ObjectDefinition definition;
    // The class name is set last, so a name that is not empty means the description is complete.
    if (!definition.className.IsEmpty()) return &definition;
    static ObjectInstanceTemplate properties[2] = {
        {0, "Pan", &integerType, QZ_ACCESSOR(SoundPanGetter), QZ_ACCESSOR(SoundPanSetter), 0, 0},
        {0, "Volume", &integerType, QZ_ACCESSOR(SoundVolumeGetter), QZ_ACCESSOR(SoundVolumeSetter), 0, 0},
    };
    static PropertyMethod methods[5];
    SetUpMethod(methods[0], "Play", nullptr, 0, nullptr, QZ_ACCESSOR(soundPlay));
    SetUpMethod(methods[1], "Stop", nullptr, 0, nullptr, QZ_ACCESSOR(soundStop));
    SetUpMethod(methods[2], "PlayLooping", nullptr, 0, nullptr, QZ_ACCESSOR(soundPlayLooping));
    SetUpMethod(methods[3], "IsPlaying", nullptr, 0, &booleanType, QZ_ACCESSOR(soundIsPlaying));
    SetUpMethod(methods[4], "Clone", nullptr, 0, nullptr, QZ_ACCESSOR(SoundClone));
    // Clone returns the class being described, so its type is filled in by address after the
    // set-up call, which was given none.
    methods[4].returnType = &definition;

    definition.objectSize = sizeof(SoundObject);
    definition.constructor = ConstructSound;
    definition.destructor = DestroySound;
    definition.creatable = 1;
    definition.SetPropertyListHead(FillInstances(properties, 2));
    definition.methods = FillMethods(methods, 5);
    definition.staticRecords = 1;
    definition.className = string("Sound");
    return &definition;
}
