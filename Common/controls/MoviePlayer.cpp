// The MoviePlayer control and its MoviePlayerAction. There is no movie
// toolkit here: the control keeps its properties and its Movie, Play and
// Stop go to the movie layer (which does nothing), and its pane stays blank
// on screen; drawn into a picture it shows a frame with a cross.
#include <stddef.h>

#include "Common/controls/ControlClasses.h"
#include "Common/controls/ControlRouter.h"
#include "Common/database/DataBindClasses.h"
#include "Common/files/MovieLayer.h"
#include "Common/framework/SubPane.h"
#include "Common/graphics/Graphics.h"
#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/KernelClasses.h"
#include "Common/kernel/ObjectDefinition.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/RelocEntry.h"
#include "Common/kernel/RuntimeControl.h"
#include "Universal/FailedAssertion.h"

// Expands to two list items, the function's address and its name as text, so one use fills a pair
// of neighbouring fields or arguments. Where a property has no setter, two nullptr entries take
// the pair's place.
#define QZ_ACCESSOR(function) (void*)function, #function

namespace {

// RuntimeControl comes first so that a RuntimeObject pointer can be cast straight to this type.
// The property table hands the offsets of these fields to the generic getters and setters, so a
// field that moves or changes width changes what they read and write.
struct MediaControl {
    RuntimeControl control;
    int32_t controller;
    uint8_t border;
    uint8_t hasStep;
    uint8_t speaker;
    uint8_t autoResize;
    uint8_t looping;
    uint8_t palindrome;
    RuntimeObject* movie;  // held
    int32_t reserved;
};
// The figures hold for four-byte pointers: the flags end at 109, movie is aligned up to 112, and
// reserved at 116 closes the struct at 120.
static_assert(sizeof(MediaControl) == 120 && offsetof(MediaControl, controller) == 100 &&
                  offsetof(MediaControl, border) == 104 && offsetof(MediaControl, hasStep) == 105 &&
                  offsetof(MediaControl, speaker) == 106 && offsetof(MediaControl, autoResize) == 107 &&
                  offsetof(MediaControl, looping) == 108 && offsetof(MediaControl, palindrome) == 109 &&
                  offsetof(MediaControl, movie) == 112,
              "MoviePlayer layout");

enum PlayerAction : int32_t { kPlay = 1, kStop = 2 };

struct MoviePlayerActionObject {
    RuntimeObject header;
    RuntimeObject* player;  // held
    int32_t action;
};
static_assert(sizeof(MoviePlayerActionObject) == 32, "MoviePlayerAction layout");

// Unchecked cast: the object must be one made with MoviePlayerClass's objectSize. Null comes back
// as null, which is why the entry points below test the object before they use the result.
MediaControl* MediaOf(RuntimeObject* object) { return reinterpret_cast<MediaControl*>(object); }

// The pane of a movie player: blank on screen.
class RuntimeMedia : public SubPane {
public:
    // mShown starts from the control's own visibility and from then on follows actions 7 and 8 in
    // HandleAction.
    RuntimeMedia(MediaControl* control, SubPane* parent, int id, QZ::Rect bounds)
        : SubPane(parent, id, bounds, 0), mShown(control->control.mVisible), mControl(control)
    {
    }

    void Redraw(Graphics*) override { MovieRedraw(this); }

    void DrawIntoOffscreen(Graphics* g) override
    {
        if (!g) {
            DisplayRuntimeError(4, "Common/runMedia", 295, "context", nullptr);
            return;
        }
        GraphicsStateSaver saved(g);
        // The pen colour set below is undone by RestoreState, so whatever is drawn next into the
        // same picture keeps its own colour.
        saved.StoreState();
        g->RGBForeColor(QZ::RGBColor{0, 0, 0});
        g->FrameRect(mBounds);
        g->MoveTo(mBounds.left, mBounds.top);
        // The right and bottom edges lie just outside the pane, hence the minus one: with left 10
        // and right 50 the diagonals run between columns 10 and 49.
        g->LineTo(mBounds.right - 1, mBounds.bottom - 1);
        g->MoveTo(mBounds.right - 1, mBounds.top);
        g->LineTo(mBounds.left, mBounds.bottom - 1);
        saved.RestoreState();
    }

    bool HandleClick(int, int, int) override
    {
        SetFocus();
        return true;
    }

    bool AcceptFocus() override { return mShown && mTabVisible; }
    bool HandleKeyPress(unsigned char, unsigned char, short) override { return false; }
    bool ChangeCursor(int, int) override { return true; }

    // Action 7 shows the movie and 8 hides it. The flag changes before the movie layer is called,
    // so AcceptFocus already answers for the new state, and the base class still receives each
    // action, these two included.
    void HandleAction(int action) override
    {
        if (action == 7 || action == 8) {
            mShown = action == 7;
            if (mShown)
                ShowMovie(this);
            else
                HideMovie(this);
            InvalidatePane(1);
        }
        SubPane::HandleAction(action);
    }

    // A border lies one pixel outside the pane, so the area to redraw grows by one on each side:
    // 10,10 to 50,30 becomes 9,9 to 51,31.
    void InvalidatePane(unsigned char erase) override
    {
        const int grow = mControl->border ? 1 : 0;
        InvalidatePaneRect(mBounds.left - grow, mBounds.top - grow, mBounds.right + grow, mBounds.bottom + grow,
                           erase);
    }

    // The base class moves the pane first; the movie layer is told afterwards, when the pane is in
    // its new place.
    void MovePane(const QZ::Rect& bounds, unsigned char redraw) override
    {
        SubPane::MovePane(bounds, redraw);
        UpdateMoviePosition(this);
    }

    bool mShown;
    MediaControl* mControl;
};

// The movie is attached before the control learns of its pane, and the bounds are copied back from
// the pane, so the control ends up with those the pane really has. MoveIntoInitialParent comes
// last because it is given only the control and needs mPane filled in by then.
void MediaCreatePane(RuntimeObject* object)
{
    MediaControl* media = MediaOf(object);
    RuntimeControl& control = media->control;
    RuntimeMedia* pane = new RuntimeMedia(media, control.mWindowPane, control.mTabPanelIndex, control.mBounds);
    AddMovie(&control, pane);
    control.mBounds = pane->mBounds;
    control.mPane = pane;
    MoveIntoInitialParent(&control);
}

// Gives back the lock mediaMovieSetter took on the movie. Clearing the field keeps a second run
// from unlocking it twice.
void RuntimeMediaDestructor(RuntimeObject* object)
{
    MediaControl* media = MediaOf(object);
    if (media->movie) RuntimeUnlockObject(media->movie);
    media->movie = nullptr;
}

void MediaActionDestructor(RuntimeObject* object)
{
    MoviePlayerActionObject* action = reinterpret_cast<MoviePlayerActionObject*>(object);
    if (action->player) RuntimeUnlockObject(action->player);
    action->player = nullptr;
}

// Makes an action that holds its player, so the player outlives it; MediaActionDestructor gives
// the lock back. The lock is taken only once the instance exists, so a failed creation returns
// null and leaves the player's count as it was.
RuntimeObject* NewAction(RuntimeObject* player, int32_t which)
{
    RuntimeObject* object = CreateInstance(MoviePlayerActionClass());
    if (!object) return nullptr;
    MoviePlayerActionObject* action = reinterpret_cast<MoviePlayerActionObject*>(object);
    RuntimeLockObject(player);
    action->player = player;
    action->action = which;
    return object;
}

}  // namespace

extern "C" {

// A value equal to the stored byte ends here without touching the movie layer. After a real change
// getMoviePlayerController is called for its effect alone and its result is dropped.
void mediaControllerLoopingSetter(RuntimeObject* object, int32_t, int32_t value)
{
    QZ_ENTRY_FRAME();
    if (!object || MediaOf(object)->looping == (uint8_t)value) return;
    MediaOf(object)->looping = (uint8_t)value;
    getMoviePlayerController(&MediaOf(object)->control);
}

void mediaControllerPalindromeSetter(RuntimeObject* object, int32_t, int32_t value)
{
    QZ_ENTRY_FRAME();
    if (!object || MediaOf(object)->palindrome == (uint8_t)value) return;
    MediaOf(object)->palindrome = (uint8_t)value;
    getMoviePlayerController(&MediaOf(object)->control);
}

// The order matters. The old movie is taken off the pane while the control still holds it, and the
// new one is locked before the old is unlocked, so assigning the same movie again cannot release
// its last hold. Without a pane the movie is just stored, and MediaCreatePane attaches it later.
void mediaMovieSetter(RuntimeObject* object, int32_t, RuntimeObject* movie)
{
    QZ_ENTRY_FRAME();
    if (!object) return;
    MediaControl* media = MediaOf(object);
    if (media->control.mPane) KillMovie(media->control.mPane);
    if (movie) RuntimeLockObject(movie);
    if (media->movie) RuntimeUnlockObject(media->movie);
    media->movie = movie;
    if (media->control.mPane) AddMovie(&media->control, media->control.mPane);
}

int32_t mediaControllerWidthGetter(RuntimeObject*, int32_t) { QZ_ENTRY_FRAME(); return 0; }
int32_t mediaControllerHeightGetter(RuntimeObject*, int32_t) { QZ_ENTRY_FRAME(); return 0; }

// The controller's address is handed out as an integer, narrowed to 32 bits; a null object gives
// 0.
int32_t mediaMovieControllerGetter(RuntimeObject* object, int32_t)
{
    QZ_ENTRY_FRAME();
    return object ? (int32_t)(intptr_t)getMoviePlayerController(&MediaOf(object)->control) : 0;
}

// Does nothing until the control has a pane. Both the Play method and an action made by NewAction
// end up here, so the null test also covers an action whose player has been cleared.
void RuntimeMediaPlay(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    if (object && MediaOf(object)->control.mPane) PlayMovie(MediaOf(object)->control.mPane);
}

void RuntimeMediaStop(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    if (object && MediaOf(object)->control.mPane) StopMovie(MediaOf(object)->control.mPane);
}

// Each call with a known name makes a fresh action bound to this player; two requests for
// getPlayAction give two objects. Other names give null.
RuntimeObject* mediaGetBoundPart(RuntimeObject* object, stringStorage* name)
{
    QZ_ENTRY_FRAME();
    if (!object) return nullptr;
    const string part(name);
    if (part.Compare(string("getPlayAction")) == 0) return NewAction(object, kPlay);
    if (part.Compare(string("getStopAction")) == 0) return NewAction(object, kStop);
    return nullptr;
}

void mediaActionPerformAction(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    if (!object) return;
    MoviePlayerActionObject* action = reinterpret_cast<MoviePlayerActionObject*>(object);
    if (action->action == kPlay) RuntimeMediaPlay(action->player);
    if (action->action == kStop) RuntimeMediaStop(action->player);
}

}  // extern "C"

// The length is repeated in the FillHooks call of MoviePlayerClass, so a hook added here must be
// counted there too.
ObjectHookTemplate MoviePlayerHooks[3] = {
    {0, "Play", nullptr, nullptr, nullptr, 0},
    {0, "Stop", nullptr, nullptr, nullptr, 0},
    {0, "ControllerSizeChanged", nullptr, nullptr, nullptr, 0},
};

// Builds the definition on the first call and returns the same one afterwards. The class name
// doubles as the mark that it is built, which is why it is assigned last: set earlier, it would
// let a nested call return a half-filled definition.
ObjectDefinition* MoviePlayerClass()
{
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;
// A plain flag property: the generic accessors reach the byte through its offset, with no call to
// the movie layer when it changes.
#define QZ_FLAG(name, field) \
    {0, name, &booleanType, QZ_ACCESSOR(boolGetter), QZ_ACCESSOR(boolSetter), offsetof(MediaControl, field), 0}
    static ObjectInstanceTemplate properties[11] = {
        {0, "Controller", &integerType, QZ_ACCESSOR(intGetter), QZ_ACCESSOR(intSetter),
         offsetof(MediaControl, controller), 0},
        {0, "Looping", &booleanType, QZ_ACCESSOR(boolGetter), QZ_ACCESSOR(mediaControllerLoopingSetter),
         offsetof(MediaControl, looping), 0},
        {0, "Palindrome", &booleanType, QZ_ACCESSOR(boolGetter), QZ_ACCESSOR(mediaControllerPalindromeSetter),
         offsetof(MediaControl, palindrome), 0},
        QZ_FLAG("AutoResize", autoResize),
        QZ_FLAG("Border", border),
        QZ_FLAG("Speaker", speaker),
        QZ_FLAG("HasStep", hasStep),
        {0, "Movie", nullptr, QZ_ACCESSOR(objGetter), QZ_ACCESSOR(mediaMovieSetter), offsetof(MediaControl, movie), 0},
        {0, "ControllerWidth", &integerType, QZ_ACCESSOR(mediaControllerWidthGetter), nullptr, nullptr, 0, 0},
        {0, "ControllerHeight", &integerType, QZ_ACCESSOR(mediaControllerHeightGetter), nullptr, nullptr, 0, 0},
        {0, "QTMovieController", &integerType, QZ_ACCESSOR(mediaMovieControllerGetter), nullptr, nullptr, 0, 0},
    };
#undef QZ_FLAG
    // Index 7 is the Movie row, whose type is left null in the table. If rows are added or moved
    // above it, this index must follow, as must the count given to FillInstances.
    properties[7].type = MovieClass();
    static ObjectParameterTemplate partName[1] = {{"v", &stringType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}}};
    static PropertyMethod methods[3];
    SetUpMethod(methods[0], "Play", nullptr, 0, nullptr, QZ_ACCESSOR(RuntimeMediaPlay));
    SetUpMethod(methods[1], "Stop", nullptr, 0, nullptr, QZ_ACCESSOR(RuntimeMediaStop));
    SetUpMethod(methods[2], "getBoundPart", partName, 1, ObjectClass(), QZ_ACCESSOR(mediaGetBoundPart));

    definition.super = RectControlClass();
    definition.staticRecords = 1;
    definition.objectSize = sizeof(MediaControl);
    definition.destructor = RuntimeMediaDestructor;
    SetCreatePane(&definition, MediaCreatePane);
    FillHooks(&definition, MoviePlayerHooks, 3);
    definition.SetPropertyListHead(FillInstances(properties, 11));
    definition.methods = FillMethods(methods, 3);
    definition.addInterface(BindingPartInterfaceClass());
    definition.className = string("MoviePlayer");
    return &definition;
}

ObjectDefinition* MoviePlayerActionClass()
{
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;
    static PropertyMethod methods[1];
    SetUpMethod(methods[0], "PerformAction", nullptr, 0, nullptr, QZ_ACCESSOR(mediaActionPerformAction));
    // No super is set here, unlike the control's definition, so objectSize has to cover the whole
    // action, header included.
    definition.nonGUI = 1;
    definition.staticRecords = 1;
    definition.objectSize = sizeof(MoviePlayerActionObject);
    definition.destructor = MediaActionDestructor;
    definition.methods = FillMethods(methods, 1);
    definition.addInterface(ActionNotificationReceiverClass());
    definition.className = string("MoviePlayerAction");
    return &definition;
}
