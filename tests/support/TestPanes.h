// Panes and a language window for control tests while the window framework
// is not built: a pane that keeps a plain tree and records what the
// controls ask of it, and a window object with its controls map.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "Common/framework/RuntimeView.h"
#include "Common/framework/SubPane.h"
#include "Common/kernel/KernelClasses.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/RuntimeControl.h"
#include "Universal/QZString.h"

class TestPane : public SubPane {
public:
    explicit TestPane(TestPane* parent = nullptr, QZ::Rect bounds = {0, 0, 0, 0})
    {
        mBounds = bounds;
        if (parent) Attach(parent);
    }
    ~TestPane() override
    {
        for (TestPane* child : children) child->mParent = nullptr;
        Detach();
    }

    bool Contains(SubPane* other, unsigned char deep) override
    {
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            if (*it == other || (deep && (*it)->Contains(other, true))) return true;
        }
        return false;
    }
    void ReassignParent(SubPane* newParent) override
    {
        Detach();
        Attach(static_cast<TestPane*>(newParent));
    }
    // Records the action for this pane only: what the control asks of each
    // pane is what the tests look at.
    void HandleAction(int action) override { actions.push_back(action); }
    void MovePane(const QZ::Rect& bounds, unsigned char) override
    {
        moves.push_back(bounds);
        mBounds = bounds;
    }
    void InvalidatePane(unsigned char erase) override { invalidations.push_back(erase); }
    void ShowPane(unsigned char visible) override { shown.push_back(visible); }
    void Close() override { ++closeCount; }
    void SetHelpTag(const string& text) override { helpTags.push_back(text.CString()); }
    void setBalloonHelp(const string& text) override { balloonHelps.push_back(text.CString()); }
    void setDisabledBalloonHelp(const string& text) override { disabledBalloonHelps.push_back(text.CString()); }
    void SetTabPanelIndex(long index) override { tabPanelIndexes.push_back(index); }
    void* getControlHandle() override { return handle; }

    std::vector<TestPane*> children;
    std::vector<int> actions;
    std::vector<QZ::Rect> moves;
    std::vector<unsigned char> invalidations;
    std::vector<unsigned char> shown;
    std::vector<std::string> helpTags;
    std::vector<std::string> balloonHelps;
    std::vector<std::string> disabledBalloonHelps;
    std::vector<long> tabPanelIndexes;
    int closeCount = 0;
    void* handle = nullptr;

private:
    void Attach(TestPane* parent)
    {
        mParent = parent;
        if (parent) parent->children.push_back(this);
    }
    void Detach()
    {
        if (TestPane* parent = static_cast<TestPane*>(mParent)) {
            auto& siblings = parent->children;
            siblings.erase(std::find(siblings.begin(), siblings.end(), this));
        }
        mParent = nullptr;
    }
};

// A language window: a Window-sized object with its controls map, and its
// pane, the root of the pane tree. Controls are entered in the map the way
// the window adds them: under their name, or name + "$" + index, with one
// reference for the map.
class TestWindow {
public:
    TestWindow()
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
        control->mWindowPane = &pane_;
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
    TestPane pane_;

private:
    RuntimeClass* mClass;
    std::vector<RuntimeControl*> mOwn;
};
