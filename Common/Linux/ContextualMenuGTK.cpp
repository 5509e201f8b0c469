// Contextual-menu contexts on GTK menus: rows are menu items under a root
// whose custom action records the chosen row; the pop-up runs a nested
// loop until GTK hides the menu.
#include "Common/Linux/ContextualMenuGTK.h"

#include <gtk/gtk.h>

#include "Common/Linux/MenuPopUpLoop.h"
#include "Common/Linux/XMenuGTK.h"
#include "Common/framework/MenuItemClass.h"
#include "Universal/FailedAssertion.h"

namespace {

const char kContextualMenuFile[] = "../Common/ContextualMenuGTK";

XMenuGTK* Imp(RunMenuItem* item)
{
    return static_cast<XMenuGTK*>(item->mImp);
}

void AppendRow(CMMContext* context, const string& text, RuntimeObject* data)
{
    if (!context) return;
    RunMenuItem* row = CreateRunMenuItem();
    if (!row) return;
    row->mImp->SetText(text);
    if (data) row->mImp->SetTag(data);
    context->mRoot->mImp->AddChild(row);
    RuntimeUnlockObject(row);  // the root holds it
}

void Destroy(CMMContext* context)
{
    // The Tag is a plain back-reference: it is no counted object.
    context->mRoot->mImp->mTag = nullptr;
    RuntimeUnlockObject(context->mRoot);
    delete context;
}

}  // namespace

void CMMContext::HandleMenuAction(XMenuGTK* item)
{
    XMenuGTK* top = item ? item->GetParent() : nullptr;
    if (!top) {
        DisplayRuntimeError(4, kContextualMenuFile, __LINE__, "parent", nullptr);
        return;
    }
    while (top->GetParent()) top = top->GetParent();
    CMMContext* context = reinterpret_cast<CMMContext*>(top->mTag);
    if (context) context->mHit = item;
}

CMMContext* newCMMContext()
{
    RunMenuItem* root = CreateRunMenuItem();
    if (!root) return nullptr;
    CMMContext* context = new CMMContext;
    context->mRoot = root;
    context->mHit = nullptr;
    context->mPopUps = 0;
    context->mClosePending = false;
    root->mImp->SetText(string("TopLevel"));
    // Not through SetTag: the context is no language object.
    root->mImp->mTag = reinterpret_cast<RuntimeObject*>(context);
    Imp(root)->SetCustomMenuActionFunction(CMMContext::HandleMenuAction);
    return context;
}

void closeCMMContext(CMMContext* context)
{
    if (!context) return;
    if (context->mPopUps > 0) {
        // Its rows are on screen and its pop-up waits on them.
        context->mClosePending = true;
        gtk_menu_popdown(GTK_MENU(Imp(context->mRoot)->mMenuWidget));
        return;
    }
    Destroy(context);
}

void addCMMContextItem(CMMContext* context, const string& text, RuntimeObject* data)
{
    AppendRow(context, text, data);
}

void addCMMContextSeparator(CMMContext* context)
{
    AppendRow(context, string("-"), nullptr);
}

bool triggerCMMContext(CMMContext* context, unsigned char, Window*)
{
    if (!context || context->mClosePending) return false;
    context->mHit = nullptr;
    ++context->mPopUps;
    PopUpMenuAndWait(GTK_MENU(Imp(context->mRoot)->mMenuWidget), nullptr, nullptr);
    --context->mPopUps;
    if (context->mClosePending) {
        if (context->mPopUps == 0) Destroy(context);
        return false;
    }
    return context->mHit != nullptr;
}

string GetCMMHitText(CMMContext* context)
{
    if (!context || !context->mHit) return string();
    return context->mHit->mText;
}

RuntimeObject* GetCMMHitData(CMMContext* context)
{
    if (!context || !context->mHit) return nullptr;
    RuntimeObject* data = context->mHit->mTag;
    RuntimeLockObject(data);
    return data;
}

void* addCMMParentItem(void*, const string&, RuntimeObject*)
{
    return nullptr;
}

void* addCMMContextParent(CMMContext*, const string&)
{
    return nullptr;
}

void* addCMMParentParent(void*, const string&)
{
    return nullptr;
}

void* GetCMMHitParent(CMMContext*)
{
    return nullptr;
}

RuntimeObject* GetCMMParentData(void*)
{
    return nullptr;
}
