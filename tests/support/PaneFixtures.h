// Panes for tests of the pane tree and of what acts on it: a window that is
// only the root of a tree (no native window) and panes that log what happens
// to them.
#pragma once

#include "Common/framework/PaneDelegate.h"
#include "Common/framework/SubPane.h"
#include "Common/framework/Window.h"

#include <string>

namespace panetest {

// What the panes below did, in order.
inline std::string& Log()
{
    static std::string log;
    return log;
}

// Edges in the order left, top, right, bottom.
inline QZ::Rect R(int left, int top, int right, int bottom)
{
    QZ::Rect r;
    QZ::SetRect(&r, (short)left, (short)top, (short)right, (short)bottom);
    return r;
}

class TestWindow : public Window {
public:
    explicit TestWindow(QZ::Rect bounds = R(0, 0, 400, 300)) : Window(bounds) {}
    ~TestWindow() override { Log() += "~W;"; }

    long FlatCount() { return mPanes.array.GetCount(); }
    SubPane* Flat(long i) { return static_cast<SubPane*>(mPanes.array.GetElement(i)); }
};

class LogPane : public ContainerPane {
public:
    LogPane(SubPane* parent, const char* name, QZ::Rect bounds, int page = 0)
        : ContainerPane(parent, page, bounds), name(name)
    {
    }
    ~LogPane() override { Log() += "~" + name + ";"; }

    void LostFocus() override { Log() += "lost " + name + ";"; }
    void GainedFocus() override { Log() += "gained " + name + ";"; }
    void HandleMouseEnter() override { Log() += "enter " + name + ";"; }
    void HandleMouseExit() override { Log() += "exit " + name + ";"; }
    void HandleMouseMove(int x, int y) override
    {
        Log() += "move " + name + " " + std::to_string(x) + "," + std::to_string(y) + ";";
        SubPane::HandleMouseMove(x, y);
    }
    void ResetRadio() override { Log() += "reset " + name + ";"; }

    std::string name;
};

// A delegate that logs the closing and may act on it.
class ClosingDelegate : public PaneDelegate {
public:
    void PaneClosing(Pane* pane) override
    {
        Log() += "closing " + static_cast<LogPane*>(pane)->name + ";";
        if (alsoClose) alsoClose->Close();
    }
    SubPane* alsoClose = nullptr;
};

}  // namespace panetest
