// The portable contextual-menu implementation. This platform shows
// contextual menus through its own contexts (ContextualMenuGTK.h), so
// CreateContextualMenu makes none and the class stays inert.
#pragma once

#include "Common/framework/Menu.h"
#include "Universal/Rectangles.h"

class ContextualMenuImp {
public:
    // A root item with empty name and text.
    ContextualMenuImp();
    virtual ~ContextualMenuImp();
    // Shows nothing and reports 0.
    virtual int32_t ShowContextualMenu(QZ::Point* where);

    RunMenuItem* mRoot;
};

// None on this platform.
ContextualMenuImp* CreateContextualMenu();
