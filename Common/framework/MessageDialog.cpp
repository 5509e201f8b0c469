#include "Common/framework/MessageDialog.h"

#include <gtk/gtk.h>

#include "Common/builtins/StripAmpersand.h"
#include "Common/controls/PushButton.h"
#include "Common/framework/Pane.h"
#include "Common/framework/Screen.h"
#include "Common/framework/Window.h"
#include "Common/graphics/Graphics.h"
#include "Common/kernel/RuntimeMain.h"
#include "Universal/FailedAssertion.h"

namespace {

const int kIconSize = 32;  // S
const int kIconLeft = 10;
const int kIconTop = 12;

}  // namespace

// The native window of one showing of a dialog: a movable modal window
// that draws the icon and the texts itself and holds up to three push
// button panes, whose clicks it answers as their delegate.
class MessageDialog::Imp : public Window, public PushButtonDelegate {
public:
    Imp(MessageDialog* dialog, QZ::Rect bounds);
    ~Imp() override;

    static int32_t Show(MessageDialog* dialog);

    void Redraw(Graphics* g) override;
    bool CloseBoxClicked() override;
    void PushButtonClicked(PushButton* pane) override;
    SubPane* getDefaultPane() override;

private:
    PushButton* AddButton(const string& caption, QZ::Rect bounds, const char* name);
    static void FocusDefaultOnShow(GtkWidget* window, gpointer imp);

    MessageDialog* mDialog;
    PushButton* mActionButton;     // null when not shown
    PushButton* mCancelButton;
    PushButton* mAlternateButton;
    int mIconLeft, mIconTop, mIconSize;
    QZ::Rect mMessageRect;
    QZ::Rect mExplanationRect;
    FontStructure mMessageFont;
    FontStructure mExplanationFont;
    FontStructure mButtonFont;
    // The button that has the focus when the dialog opens: the default one.
    PushButton* mFirstFocus;
    // The answer of this showing: -1 until a button or the close box ends
    // it. Kept per window, so a dialog opened while another one waits (by
    // a timer, say) cannot overwrite the answer of the one below it.
    int32_t mResponse;
};

int32_t MessageDialog::cActionShortcutKey = 0;
int32_t MessageDialog::cCancelShortcutKey = 0;
int32_t MessageDialog::cAlternateActionShortcutKey = 0;

MessageDialog::MessageDialog()
    : actionButton(nullptr),
      cancelButton(nullptr),
      alternateActionButton(nullptr),
      icon(kIconNote),
      cancelButtonVisible(0),
      alternateActionButtonVisible(0),
      defaultButtonIndex(kActionButton),
      cancelButtonIndex(kCancelButton)
{
}

MessageDialog::~MessageDialog()
{
    Destroy(false);
}

int32_t MessageDialog::ShowModal()
{
    Pane::AboutToYield();
    return Imp::Show(this);
}

int32_t MessageDialog::ShowWithin(RuntimeObject*)
{
    return ShowModal();
}

int32_t MessageDialog::Imp::Show(MessageDialog* dialog)
{
    QZ::Rect bounds;
    QZ::SetRect(&bounds, 0, 0, 1, 1);
    Imp* imp = new Imp(dialog, bounds);
    // Held until the answer is read: the close box closes the window.
    imp->Protect();
    imp->ShowWindow();
    imp->DoModal();
    const int32_t response = imp->mResponse;
    imp->Close();
    imp->UnprotectCausesDeath();
    return response;
}

MessageDialog::Imp::Imp(MessageDialog* dialog, QZ::Rect bounds)
    : Window(dialog->title, bounds, kMovableModalDialog, false),
      mDialog(dialog),
      mActionButton(nullptr),
      mCancelButton(nullptr),
      mAlternateButton(nullptr),
      mIconLeft(kIconLeft),
      mIconTop(kIconTop),
      mIconSize(kIconSize),
      mMessageFont("System", 0),
      mExplanationFont("SmallSystem", 0),
      mButtonFont("System", 0),
      mFirstFocus(nullptr),
      mResponse(-1)
{
    if (mGtkWindow) {
        // Whoever inspects the windows on screen finds the dialog by its
        // name and what it shows through its record.
        gtk_widget_set_name(GTK_WIDGET(mGtkWindow), "MessageDialog");
        g_object_set_data(G_OBJECT(mGtkWindow), "qz-message-dialog", dialog);
        // After the window's own "show", which focuses the first button.
        g_signal_connect(mGtkWindow, "show", G_CALLBACK(FocusDefaultOnShow), this);
    }
    const int S = mIconSize;
    Graphics measure(this);

    measure.TextFont(mMessageFont);
    int w = (int)measure.StringWidth(dialog->message);
    const int explanationWidth = (int)measure.StringWidth(dialog->explanation);
    if (explanationWidth > w) w = explanationWidth;
    int W0 = w + 36 + S;
    QZ::Rect screen, available;
    GetScreenRects(0, &screen, &available);
    const double limit = 0.8 * (available.right - available.left);
    if (W0 > limit) W0 = (int)limit;

    if (dialog->actionCaption.IsEmpty()) dialog->actionCaption = string("OK");
    if (dialog->cancelCaption.IsEmpty()) dialog->cancelCaption = string("Cancel");
    if (dialog->alternateCaption.IsEmpty()) dialog->alternateCaption = string("Alternate Action");
    measure.TextFont(mButtonFont);
    auto buttonWidth = [&measure](const string& caption) {
        const int width = (int)measure.StringWidth(StripAmpersand(caption, nullptr)) + 28;
        return width > 69 ? width : 69;
    };
    const int actionWidth = buttonWidth(dialog->actionCaption);
    const int cancelWidth = buttonWidth(dialog->cancelCaption);
    const int alternateWidth = buttonWidth(dialog->alternateCaption);
    int B = actionWidth;
    if (dialog->cancelButtonVisible) B += 8 + cancelWidth;
    if (dialog->alternateActionButtonVisible) B += 8 + alternateWidth;

    const int W = S + 36 + B > W0 ? S + 36 + B : W0;
    const int T = W - S - 36;
    measure.TextFont(mMessageFont);
    const int m = (int)measure.GetWrapHeight(dialog->message, T);
    measure.TextFont(mExplanationFont);
    const int e = (int)measure.GetWrapHeight(dialog->explanation, T);
    int textHeight = e > 0 ? m + 8 + e : m;
    if (textHeight < S) textHeight = S;
    const int H = textHeight + 62;

    QZ::Rect placed;
    QZ::SetRect(&placed, 0, 0, (short)W, (short)H);
    WindowPlacement(&placed, 5, mType);
    MoveWindow(placed.left, placed.top, 0);
    SizeWindow(W, H, 0);

    QZ::SetRect(&mMessageRect, (short)(S + 26), 12, (short)(W - 10), (short)(12 + m));
    QZ::SetRect(&mExplanationRect, (short)(S + 26), (short)(mMessageRect.bottom + 8), (short)(W - 10),
                (short)(mMessageRect.bottom + 8 + e));

    // A centred row: action, then alternate, then cancel.
    const short top = (short)(H - 35), bottom = (short)(H - 12);
    int left = W / 2 - B / 2;
    QZ::Rect actionRect, alternateRect, cancelRect;
    QZ::SetRect(&actionRect, (short)left, top, (short)(left + actionWidth), bottom);
    left += actionWidth + 8;
    if (dialog->alternateActionButtonVisible) {
        QZ::SetRect(&alternateRect, (short)left, top, (short)(left + alternateWidth), bottom);
        left += alternateWidth + 8;
    }
    if (dialog->cancelButtonVisible) QZ::SetRect(&cancelRect, (short)left, top, (short)(left + cancelWidth), bottom);
    mActionButton = AddButton(dialog->actionCaption, actionRect, "ActionButton");
    if (dialog->alternateActionButtonVisible)
        mAlternateButton = AddButton(dialog->alternateCaption, alternateRect, "AlternateActionButton");
    if (dialog->cancelButtonVisible) mCancelButton = AddButton(dialog->cancelCaption, cancelRect, "CancelButton");

    PushButton* defaultButton = nullptr;
    switch (dialog->defaultButtonIndex) {
    case -1: break;
    case 1:
    case 3: defaultButton = mActionButton; break;
    case 0: defaultButton = mCancelButton; break;
    case 2: defaultButton = mAlternateButton; break;
    default:
        DisplayRuntimeError(4, "../Common/MessageDialog", 1453, "0",
                            "The MessageDialog's default button behavior was assigned to an invalid button index");
    }
    if (defaultButton) {
        defaultButton->setDefault(true);
        defaultButton->SetFocus();
        mFirstFocus = defaultButton;
    }
    PushButton* cancelButton = nullptr;
    switch (dialog->cancelButtonIndex) {
    case -1: break;
    case 0:
    case 3: cancelButton = mCancelButton; break;
    case 1: cancelButton = mActionButton; break;
    case 2: cancelButton = mAlternateButton; break;
    default:
        DisplayRuntimeError(4, "../Common/MessageDialog", 1473, "0",
                            "The MessageDialog's cancel button behavior was assigned to an invalid button index");
    }
    if (cancelButton) cancelButton->setCancel(true);
}

MessageDialog::Imp::~Imp() = default;

PushButton* MessageDialog::Imp::AddButton(const string& caption, QZ::Rect bounds, const char* name)
{
    // The standard button font; the caption keeps its ampersands, so GTK
    // shows the mnemonic.
    PushButton* button = newPushButton(this, FontStructure("System", 12), this, 0, bounds, caption);
    if (button->mWidget) {
        gtk_widget_set_name(button->mWidget, name);
        // Any button may be the default: GTK draws the one with the focus so.
        gtk_widget_set_can_default(button->mWidget, TRUE);
    }
    return button;
}

void MessageDialog::Imp::Redraw(Graphics* g)
{
    Window::Redraw(g);
    int standardIcon = -1;
    switch (mDialog->icon) {
    case kIconNote: standardIcon = 1; break;
    case kIconCaution: standardIcon = 2; break;
    case kIconStop: standardIcon = 0; break;
    case kIconQuestion: standardIcon = 3; break;
    }
    if (standardIcon >= 0) g->DrawStandardIcon(standardIcon, mIconLeft, mIconTop, mIconSize, mIconSize);
    g->TextFont(mMessageFont);
    g->DrawWrapText(mDialog->message, mMessageRect, 0);
    g->TextFont(mExplanationFont);
    g->DrawWrapText(mDialog->explanation, mExplanationRect, 0);
}

bool MessageDialog::Imp::CloseBoxClicked()
{
    // As the cancel button, whether or not it is shown; the window then
    // closes, which ends the modal loop.
    mResponse = kCancelButton;
    HideWindow();
    return false;
}

void MessageDialog::Imp::FocusDefaultOnShow(GtkWidget*, gpointer imp)
{
    Imp* self = static_cast<Imp*>(imp);
    if (self->mFirstFocus && !self->mClosing) self->mFirstFocus->SetFocus();
}

SubPane* MessageDialog::Imp::getDefaultPane()
{
    // Return presses the default button, and the default is the button
    // that has the focus: GTK draws the focused button as the default (each
    // button can be one), so Return answers what the screen shows, also
    // once Tab has moved the focus on.
    SubPane* focus = GetFocusPane();
    if (focus && (focus == mActionButton || focus == mAlternateButton || focus == mCancelButton) &&
        focus->mEnabled && focus->mVisible)
        return focus;
    return Window::getDefaultPane();
}

void MessageDialog::Imp::PushButtonClicked(PushButton* pane)
{
    if (pane == mActionButton)
        mResponse = kActionButton;
    else if (pane == mCancelButton)
        mResponse = kCancelButton;
    else if (pane == mAlternateButton)
        mResponse = kAlternateButton;
    else
        return;
    HideWindow();
}
