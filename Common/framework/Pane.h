// The root of every surface that can be drawn on: the panes inside windows,
// the native windows and the off-screen picture surfaces. It keeps what they
// all share (bounds, font, one delegate) and the process-wide notion of the
// pane that drawing is currently directed to.
#pragma once

#include <stdint.h>

#include "Universal/QZString.h"
#include "Universal/Rectangles.h"
#include "Universal/SimpleVector.h"

class Graphics;
class Pane;
class PaneDelegate;
// The native drawing types, as GDK declares them (the core library's
// allocator includes this header without GDK).
typedef struct _GdkGC GdkGC;
typedef struct _GdkDrawable GdkDrawable;

// The drawing context selected for direct drawing. Nothing selects one on
// this platform.
extern Graphics* const currentGraphics;

// Told when a pane is about to go (closed or destroyed; a receiver may hear
// of one pane twice).
class PaneDeathNotificationReceiver {
public:
    // Removes every occurrence of the receiver from the list.
    virtual ~PaneDeathNotificationReceiver();
    virtual void PaneImpendingDeath(Pane* pane) = 0;
};

class Pane {
public:
    // Font size 12, no delegate, empty font name, no styles.
    explicit Pane(QZ::Rect bounds);

    // The virtual operations keep this order; SubPane appends to it.
    virtual void SetFontSize(long size);
    virtual ~Pane();
    virtual void EstablishDrawingSurface();
    virtual void EstablishFont();
    virtual void ResetDrawingSurface();
    virtual void Redraw(Graphics* g);
    virtual bool isSubPane();
    virtual bool IsContainerPane();
    // Draws the pane now through a context of its own.
    virtual void Update();
    // Clicks, in window coordinates; true when taken.
    virtual bool HandleClick(int x, int y, int modifiers);
    virtual bool HandleCMMClick(int x, int y, int modifiers);
    virtual bool HasCMMClick(int x, int y, int modifiers);
    // The mouse moved with the button down, in window coordinates.
    virtual void HandleMouseDrag(int x, int y);
    // Pane-local coordinates.
    virtual void HandleMouseMove(int x, int y);
    virtual void HandleMouseUp(int x, int y);
    virtual void HandleMouseEnter();
    virtual void HandleMouseExit();
    // A new drawing context on the pane with the pane's font applied, for
    // the caller to release; none when it cannot be made.
    virtual Graphics* getGraphics();
    virtual void NextPage();
    virtual bool HasSpecialBackground();
    virtual void ValidatePane();
    virtual void ValidatePaneRect(const QZ::Rect* rect);
    virtual GdkGC* GetGC();
    virtual void ReleaseGC();
    virtual GdkDrawable* GetGdkDrawable();

    // A pane has at most one delegate; a second one is reported and then
    // replaces the first. The pane never owns it.
    void addDelegate(PaneDelegate* delegate);
    // Directs drawing to this pane.
    void SelectPane();
    // Tells every receiver that this pane is about to go.
    void NoteImpendingDeath();
    // Sets the bounds and with them the width and height.
    void SetBounds(const QZ::Rect& bounds);

    // Stops directing drawing to any pane: before nested event loops, when a
    // pane closes, when a window is made, before the program ends for lack
    // of memory.
    static void AboutToYield();
    static void AddPaneDeathNotificationReceiver(PaneDeathNotificationReceiver* receiver);
    // Removes the last occurrence, or every one when `all` is set.
    static void RemovePaneDeathNotificationReceiver(PaneDeathNotificationReceiver* receiver,
                                                    unsigned char all);

    static Pane* currentPane;
    static SimpleVector<PaneDeathNotificationReceiver*> cDeathReceivers;

    int32_t mFontSize;
    PaneDelegate* mDelegate;
    QZ::Rect mBounds;  // window coordinates for panes inside a window
    int32_t mWidth;
    int32_t mHeight;
    string mFontName;
    uint32_t mTextStyle;  // style bits in the low byte
    uint8_t mMouseInside;  // kept by the parent's mouse-move dispatch
};
