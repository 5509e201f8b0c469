// Panes and a language window for control tests without native windows:
// panes of the real pane tree, under a window that is only the root of the
// tree, which record what the controls ask of them and then do it as every
// pane does; and a window object with its controls map.
#pragma once

#include <string>
#include <vector>

#include "Common/framework/RuntimeView.h"
#include "Common/kernel/KernelClasses.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/RuntimeControl.h"
#include "Universal/QZString.h"
#include "support/PaneFixtures.h"

// Hiding, showing and closing go to the shared log (panetest::Log()), as
// "hide Name;", "show Name;" and "close Name;": a closed pane is gone when
// the test looks. Its destructor logs "~Name;".
class TestPane : public panetest::LogPane {
public:
    // Created in the window (`parent` is the root), the pane takes the last
    // enclosing pane of the window's flat list as its parent.
    explicit TestPane(SubPane* parent, const char* name = "Pane", QZ::Rect bounds = {0, 0, 0, 0})
        : LogPane(parent, name, bounds)
    {
    }

    void HandleAction(int action) override
    {
        actions.push_back(action);
        SubPane::HandleAction(action);
    }
    void MovePane(const QZ::Rect& bounds, unsigned char redraw) override
    {
        moves.push_back(bounds);
        SubPane::MovePane(bounds, redraw);
    }
    void InvalidatePane(unsigned char erase) override
    {
        invalidations.push_back(erase);
        SubPane::InvalidatePane(erase);
    }
    void ShowPane(unsigned char visible) override
    {
        panetest::Log() += (visible ? "show " : "hide ") + name + ";";
        SubPane::ShowPane(visible);
    }
    void Close() override
    {
        panetest::Log() += "close " + name + ";";
        SubPane::Close();
    }
    void SetHelpTag(const string& text) override
    {
        helpTags.push_back(text.CString());
        SubPane::SetHelpTag(text);
    }
    void setBalloonHelp(const string& text) override { balloonHelps.push_back(text.CString()); }
    void setDisabledBalloonHelp(const string& text) override { disabledBalloonHelps.push_back(text.CString()); }
    void SetTabPanelIndex(long index) override
    {
        tabPanelIndexes.push_back(index);
        SubPane::SetTabPanelIndex(index);
    }
    // A stand-in for the native widget, which needs a display.
    GtkWidget* getControlHandle() override { return handle; }

    std::vector<int> actions;
    std::vector<QZ::Rect> moves;
    std::vector<unsigned char> invalidations;
    std::vector<std::string> helpTags;
    std::vector<std::string> balloonHelps;
    std::vector<std::string> disabledBalloonHelps;
    std::vector<long> tabPanelIndexes;
    GtkWidget* handle = nullptr;
};

// A language window: a Window-sized object with its controls map, and the
// root of its pane tree. Controls are entered in the map the way the window
// adds them: under their name, or name + "$" + index, with one reference
// for the map.
class TestWindow {
public:
    TestWindow() : root(new panetest::TestWindow)
    {
        mClass = RuntimeNewClass(nullptr, 0, 0, 0, 0, 0);
        mClass->instanceSize = sizeof(RuntimeView);
        view = RuntimeNewObject(mClass);
        View()->controls = new StringMap<RuntimeObject*>(256);
    }
    ~TestWindow()
    {
        // The map goes first, so the controls find no window when they go.
        std::vector<RuntimeObject*> held;
        StringMapIterator<RuntimeObject*>* it = map()->NewIterator();
        for (RuntimeObject* object = nullptr; it->Next(object);) held.push_back(object);
        delete it;
        delete map();
        View()->controls = nullptr;
        for (RuntimeObject* object : held) {
            if (IsControl(object)) reinterpret_cast<RuntimeControl*>(object)->m_view = nullptr;
            RuntimeUnlockObject(object);
        }
        for (RuntimeControl* control : mOwn) RuntimeUnlockObject(&control->header);
        RuntimeUnlockObject(view);
        // The panes still open go with the tree.
        root->Close();
    }
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    RuntimeView* View() const { return reinterpret_cast<RuntimeView*>(view); }
    StringMap<RuntimeObject*>* map() const { return View()->controls; }

    // A RectControl (or an object of `cls`, a subclass of it) of this
    // window; the test's own reference is dropped with the window.
    RuntimeControl* Add(const char* name, int32_t index, TestPane* pane, QZ::Rect bounds = {0, 0, 0, 0},
                        RuntimeClass* cls = nullptr)
    {
        RuntimeObject* object = cls ? RuntimeNewObject(cls) : CreateInstance(RectControlClass());
        RuntimeControl* control = reinterpret_cast<RuntimeControl*>(object);
        mOwn.push_back(control);
        control->mName = string(name).ExtractStringStorage();
        control->mIndex = index;
        control->mPane = pane;
        control->mBounds = bounds;
        control->mVisible = 1;
        control->mEnabled = 1;
        control->m_view = view;
        control->mWindowPane = root;
        RuntimeLockObject(&control->header);
        map()->AddEntry(Key(name, index), &control->header);
        return control;
    }

    static string Key(const char* name, int32_t index)
    {
        return index >= 0 ? string((std::string(name) + "$" + std::to_string(index)).c_str()) : string(name);
    }
    RuntimeObject* Entry(const char* key) const
    {
        RuntimeObject* object = nullptr;
        map()->GetEntry(string(key), object);
        return object;
    }

    RuntimeObject* view;
    panetest::TestWindow* root;  // closed with the window

private:
    RuntimeClass* mClass;
    std::vector<RuntimeControl*> mOwn;
};
