/*
 * Holds a counted root menu item for the object's lifetime; showing does nothing, and the factory
 * returns null.
 */
#include "Common/framework/ContextualMenuImp.h"

#include "Common/framework/MenuItemClass.h"

ContextualMenuImp::ContextualMenuImp() : mRoot(CreateRunMenuItem()) {}

ContextualMenuImp::~ContextualMenuImp()
{
    RuntimeUnlockObject(mRoot);
}

int32_t ContextualMenuImp::ShowContextualMenu(QZ::Point*)
{
    return 0;
}

ContextualMenuImp* CreateContextualMenu()
{
    return nullptr;
}
