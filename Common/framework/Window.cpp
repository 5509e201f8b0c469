#include "Common/framework/Window.h"

Window::Window(QZ::Rect bounds)
    : ContainerPane(nullptr, -1,
                    QZ::Rect{0, 0, (int16_t)(bounds.bottom - bounds.top),
                             (int16_t)(bounds.right - bounds.left)}),
      mFocusPane(nullptr),
      mHasMenuBar(0),
      mGtkWindow(nullptr),
      mGtkBox(nullptr)
{
    Pane::AboutToYield();
}

Window::~Window()
{
    // The panes themselves were closed through the pane protocol.
    mPanes.array.SetCount(0);
}
