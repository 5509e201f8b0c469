// The media classes without a toolkit: movies report nothing, a note
// player keeps its Instrument and sounds nothing.
#include "Common/controls/ControlClasses.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/KernelClasses.h"
#include "Common/kernel/ObjectDefinition.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "support/AlertRecorder.h"
#include "support/HeldObject.h"

#include <gtest/gtest.h>

#include <string>

extern "C" {
// These are declared by hand with C linkage, so the linker matches them by name alone: a changed
// parameter list in a definition still links and goes wrong only when called.
RuntimeObject* openURLMovie(stringStorage*);
RuntimeObject* RuntimeGetMovieFromResource(int32_t);
void notePlayerInstrumentSetter(RuntimeObject*, int32_t, int32_t);
void notePlayerPlayNote(RuntimeObject*, int32_t, int32_t);
}

namespace {

TEST(MediaClasses, MoviesReportZeroAndNoneIsOpened)
{
    const string url("http://example.test/clip.mov");
    EXPECT_EQ(openURLMovie(url.GetStringStorage()), nullptr);
    HeldObject movie(CreateInstance(MovieClass()));
    ASSERT_NE(movie.object, nullptr);
    int properties = 0;
    // Walks the class's own property list, so a newly added property is checked for zero as well.
    // Each getter is called through a cast to a function returning int32_t, whatever type the
    // property has.
    for (const InstanceVariable* p = MovieClass()->GetPropertyListHead(); p; p = p->Next(), ++properties)
        EXPECT_EQ(reinterpret_cast<int32_t (*)(RuntimeObject*, int32_t)>(p->getter)(movie, p->parameter), 0)
            << p->name.CString();
    // Without this count an empty list would pass, as the loop would check nothing.
    EXPECT_EQ(properties, 5);

    // Set up before the call whose alert it is to record. The failed lookup must return null and
    // also raise exactly one alert, with the file and line expected below.
    AlertRecorder alerts;
    EXPECT_EQ(RuntimeGetMovieFromResource(128), nullptr);
    ASSERT_EQ(alerts.count(), 1u);
    EXPECT_EQ(alerts.alerts()[0].file, "Common/runMedia");
    EXPECT_EQ(alerts.alerts()[0].line, 613);
}

TEST(MediaClasses, ANotePlayerKeepsItsInstrumentAndHasNoPane)
{
    HeldObject player(CreateInstance(NotePlayerClass()));
    ASSERT_NE(player.object, nullptr);
    // The setter is passed 0 and the value is read back with 104, so here the parameter does not
    // say where the Instrument is kept.
    notePlayerInstrumentSetter(player, 0, 41);
    EXPECT_EQ(intGetter(player, 104), 41);
    // Nothing is compared after this call: the test asks only that playing a note returns.
    notePlayerPlayNote(player, 60, 100);
    EXPECT_EQ(NotePlayerClass()->super, ControlClass());
}

}  // namespace

extern "C" {
void mediaMovieSetter(RuntimeObject*, int32_t, RuntimeObject*);
int32_t mediaControllerWidthGetter(RuntimeObject*, int32_t);
int32_t mediaMovieControllerGetter(RuntimeObject*, int32_t);
void mediaControllerLoopingSetter(RuntimeObject*, int32_t, int32_t);
void RuntimeMediaPlay(RuntimeObject*);
void RuntimeMediaStop(RuntimeObject*);
RuntimeObject* mediaGetBoundPart(RuntimeObject*, stringStorage*);
void mediaActionPerformAction(RuntimeObject*);
}

namespace {

TEST(MediaClasses, AMoviePlayerKeepsItsPropertiesAndPlaysNothing)
{
    HeldObject player(CreateInstance(MoviePlayerClass()));
    ASSERT_NE(player.object, nullptr);
    mediaControllerLoopingSetter(player, 108, 1);
    EXPECT_EQ(boolGetter(player, 108), 1);
    boolSetter(player, 104, 1);
    EXPECT_EQ(boolGetter(player, 104), 1);
    EXPECT_EQ(mediaControllerWidthGetter(player, 0), 0);
    EXPECT_EQ(mediaMovieControllerGetter(player, 0), 0);
    RuntimeMediaPlay(player);
    RuntimeMediaStop(player);

    // Held as plain pointers, so the test gives back both references itself at the end. Its own
    // reference keeps the first Movie alive while refCount is read after the player has dropped
    // it.
    RuntimeObject* first = CreateInstance(MovieClass());
    RuntimeObject* second = CreateInstance(MovieClass());
    mediaMovieSetter(player, 112, first);
    HeldObject readBack(objGetter(player, 112));
    EXPECT_EQ(readBack.object, first);
    // Counted after the read-back, so any reference that took is on both sides of the comparison,
    // and the difference of one is the player's.
    const int32_t held = first->refCount;
    mediaMovieSetter(player, 112, second);
    EXPECT_EQ(first->refCount, held - 1) << "the previous Movie is released";
    RuntimeUnlockObject(first);
    RuntimeUnlockObject(second);

    // The upper-case name still finds the play action, so the lookup ignores case; the second name
    // yields null.
    const string play("GETPLAYACTION"), other("getPauseAction");
    HeldObject action(mediaGetBoundPart(player, play.GetStringStorage()));
    ASSERT_NE(action.object, nullptr);
    EXPECT_STREQ(string(action.object->objectClass->name).CString(), "MoviePlayerAction");
    mediaActionPerformAction(action);
    EXPECT_EQ(mediaGetBoundPart(player, other.GetStringStorage()), nullptr);
}

}  // namespace
