// The media classes that need no pane: Movie, NotePlayer, OpenURLMovie and
// movies from resources. There is no movie toolkit and no synthesizer here:
// a Movie reports zero sizes, a NotePlayer keeps its Instrument and sounds
// nothing, and no movie is ever opened.
#include <stddef.h>

#include "Common/controls/ControlClasses.h"
#include "Common/controls/ControlRouter.h"
#include "Common/controls/MovieObject.h"
#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/KernelClasses.h"
#include "Common/kernel/ObjectDefinition.h"
#include "Common/kernel/RelocEntry.h"
#include "Common/kernel/RuntimeControl.h"
#include "Universal/FailedAssertion.h"

// Expands to two arguments, the function's address and its name as text, so the two cannot drift
// apart when a function is renamed.
#define QZ_ACCESSOR(function) (void*)function, #function

namespace {

// The control part takes the first 100 bytes, which puts instrument at 104. The property record
// below hands that offset to intGetter, so the field must not move.
struct NotePlayerControl {
    RuntimeControl control;
    int32_t unused;
    int32_t instrument;
    int32_t reserved;
};
static_assert(sizeof(NotePlayerControl) == 112 && offsetof(NotePlayerControl, instrument) == 104,
              "NotePlayer layout");

// No native movie is ever made, and without a toolkit there is nothing to
// dispose of one a plug-in stored.
void DestroyMovie(RuntimeObject*) {}

// Serves as both constructor and destructor: the fields added to the control are plain integers,
// with nothing to release.
void NotePlayerHook(RuntimeObject*) {}

}  // namespace

extern "C" {

int32_t movieWidthGetter(RuntimeObject*, int32_t) { QZ_ENTRY_FRAME(); return 0; }
int32_t movieHeightGetter(RuntimeObject*, int32_t) { QZ_ENTRY_FRAME(); return 0; }
int32_t movieBaseWidthGetter(RuntimeObject*, int32_t) { QZ_ENTRY_FRAME(); return 0; }
int32_t movieBaseHeightGetter(RuntimeObject*, int32_t) { QZ_ENTRY_FRAME(); return 0; }
int32_t movieHandleGetter(RuntimeObject*, int32_t) { QZ_ENTRY_FRAME(); return 0; }

RuntimeObject* openURLMovie(stringStorage*)
{
    QZ_ENTRY_FRAME();
    return nullptr;
}

RuntimeObject* RuntimeGetMovieFromResource(int32_t)
{
    QZ_ENTRY_FRAME();
    // Unlike openURLMovie, which returns nil silently, this reports a runtime error before it
    // returns nil.
    DisplayRuntimeError(4, "Common/runMedia", 613, "0", nullptr);
    return nullptr;
}

void notePlayerInstrumentSetter(RuntimeObject* object, int32_t, int32_t instrument)
{
    QZ_ENTRY_FRAME();
    // A nil object is ignored without an error.
    if (!object) return;
    NotePlayerControl* player = reinterpret_cast<NotePlayerControl*>(object);
    if (player->instrument != instrument) player->instrument = instrument;
}

void notePlayerPlayNote(RuntimeObject*, int32_t, int32_t)
{
    QZ_ENTRY_FRAME();
}

}  // extern "C"

ObjectDefinition* MovieClass()
{
    static ObjectDefinition definition;
    // The class name doubles as the mark that the definition is complete, so later calls return
    // the same one. It has to be assigned last, after everything else is in place.
    if (!definition.className.IsEmpty()) return &definition;
    // Static because the definition goes on pointing to these records after the function returns.
    static ObjectInstanceTemplate properties[5] = {
        {0, "MovieWidth", &integerType, QZ_ACCESSOR(movieWidthGetter), nullptr, nullptr, 0, 0},
        {0, "MovieHeight", &integerType, QZ_ACCESSOR(movieHeightGetter), nullptr, nullptr, 0, 0},
        {0, "BaseMovieWidth", &integerType, QZ_ACCESSOR(movieBaseWidthGetter), nullptr, nullptr, 0, 0},
        {0, "BaseMovieHeight", &integerType, QZ_ACCESSOR(movieBaseHeightGetter), nullptr, nullptr, 0, 0},
        {0, "Handle", &integerType, QZ_ACCESSOR(movieHandleGetter), nullptr, nullptr, 0, 0},
    };
    definition.nonGUI = 1;
    definition.staticRecords = 1;
    definition.objectSize = sizeof(MovieObject);
    definition.destructor = DestroyMovie;
    // The count has to match the array: a sixth property needs both numbers changed.
    definition.SetPropertyListHead(FillInstances(properties, 5));
    definition.className = string("Movie");
    return &definition;
}

ObjectDefinition* NotePlayerClass()
{
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;
    // Reading goes through the generic intGetter, which finds the field by the offset given here,
    // while writing has its own function.
    static ObjectInstanceTemplate properties[1] = {
        {0, "Instrument", &integerType, QZ_ACCESSOR(intGetter), QZ_ACCESSOR(notePlayerInstrumentSetter),
         offsetof(NotePlayerControl, instrument), 0},
    };
    static ObjectParameterTemplate note[2] = {
        {"pitch", &integerType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
        {"velocity", &integerType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
    };
    static PropertyMethod methods[1];
    // The 2 is the number of entries in note, and their order, pitch then velocity, is that of the
    // two integers after the object in notePlayerPlayNote.
    SetUpMethod(methods[0], "PlayNote", note, 2, nullptr, QZ_ACCESSOR(notePlayerPlayNote));

    // NotePlayer derives from the control class, which is why its record begins with a
    // RuntimeControl and why it needs a pane hook, unlike Movie.
    definition.super = ControlClass();
    definition.staticRecords = 1;
    definition.creatable = 1;
    definition.objectSize = sizeof(NotePlayerControl);
    definition.constructor = NotePlayerHook;
    definition.destructor = NotePlayerHook;
    // NilCreatePane fills the pane hook of a control that has nothing to show.
    SetCreatePane(&definition, NilCreatePane);
    definition.SetPropertyListHead(FillInstances(properties, 1));
    definition.methods = FillMethods(methods, 1);
    // Assigned last for the same reason as in MovieClass: the test at the top takes a nonempty
    // name to mean a finished definition.
    definition.className = string("NotePlayer");
    return &definition;
}
