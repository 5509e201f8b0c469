// The pane of a plug-in control: a SubPane with a native widget (the
// plug-in's own, or a plain drawing area) that turns every pane event into a
// call of the control's callbacks, passing the control instance. While a
// callback the user's input caused runs, the pane and the instance are held,
// so a plug-in may close its own window from inside the callback.
#pragma once

#include <stdint.h>

#include "Common/framework/SubPane.h"
#include "Common/kernel/BackgroundTask.h"
#include "Common/kernel/RuntimeControl.h"
#include "Common/plugins/LoadedClass.h"

// A plug-in control instance: the control record, the word naming its
// plug-in class, then the plug-in's data.
struct CustomObject {
    RuntimeControl control;
    LoadedControl* mControl;  // set by the construct hook
};
static_assert(sizeof(CustomObject) == 104, "plug-in data starts at byte 104 of a control instance");

class RuntimeCustomControlPane;

// Gives the plug-in idle time every 10 ticks.
class pluginBackgroundTask : public BackgroundTask {
public:
    pluginBackgroundTask(RuntimeCustomControlPane* pane, CustomObject* instance)
        : BackgroundTask(10), mPane(pane), mOwner(instance)
    {
    }
    void PerformTask() override;

private:
    RuntimeCustomControlPane* mPane;
    CustomObject* mOwner;
};

class RuntimeCustomControlPane : public SubPane {
public:
    RuntimeCustomControlPane(CustomObject* instance, SubPane* parent, int tabPanelIndex, QZ::Rect bounds,
                             unsigned char flag);
    ~RuntimeCustomControlPane() override;

    void Redraw(Graphics* g) override;
    bool HandleClick(int x, int y, int modifiers) override;
    void HandleMouseDrag(int x, int y) override;
    void HandleMouseMove(int x, int y) override;
    void HandleMouseUp(int x, int y) override;
    void HandleMouseEnter() override;
    void HandleMouseExit() override;
    bool HasSpecialBackground() override;
    void Protect() override;
    bool UnprotectCausesDeath() override;
    void LostFocus() override;
    void GainedFocus() override;
    bool AcceptFocus() override;
    void MovePane(const QZ::Rect& bounds, unsigned char redraw) override;
    bool HandleKeyPress(unsigned char key, unsigned char keyCode, short modifiers) override;
    bool HandleCmdKeyPress(unsigned char key, unsigned char keyCode, short modifiers) override;
    void HandleAction(int action) override;
    bool ChangeCursor(int x, int y) override;
    void InvalidatePane(unsigned char erase) override;
    void Close() override;
    void EnablePane(unsigned char enable, unsigned char redraw) override;
    void VisibilityChanged(unsigned char visible) override;
    bool UpdateBounds(QZ::Rect* bounds) override;
    bool OpaqueBounds(QZ::Rect* bounds) override;
    void DrawIntoOffscreen(Graphics* g) override;
    using SubPane::DrawIntoOffscreen;
    bool HandleMouseWheel(long x, long y, long delta) override;
    GtkWidget* getControlHandle() override;

    void NotifyPluginStateChanged(unsigned long code);

    // The instance's pane forgets it (its control is going first).
    void ForgetOwner() { mOwner = nullptr; }
    CustomObject* Owner() const { return mOwner; }

private:
    friend class pluginBackgroundTask;
    const ZEFAcontrolCallbacks* Callbacks() const;
    int32_t Flags() const;
    // Draws through `callback` with a language Graphics object around `g`.
    void DrawThrough(void (*callback)(RuntimeObject*, RuntimeObject*), Graphics* g);

    pluginBackgroundTask* mIdleTask;
    CustomObject* mOwner;
    uint8_t mFocusRingFlag;  // computed by action 1000; nothing reads it here
};
