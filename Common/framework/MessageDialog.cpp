#include "Common/framework/MessageDialog.h"

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>

#include "Common/Linux/GTKHelper.h"
#include "Common/Linux/GTKText.h"
#include "Common/framework/Pane.h"
#include "Common/kernel/RuntimeMain.h"
#include "Universal/FailedAssertion.h"

namespace {

const int kIconSize = 32;  // S
const int kIconLeft = 10;
const int kIconTop = 12;

// "System" at the default size is GTK's "Sans 9"; the small system font
// has no face of its own and falls back to the same.
const char kDialogFont[] = "Sans 9";

// The caption without its mnemonic marks: "&&" is "&", a lone "&" goes.
string StripAmpersand(const string& caption)
{
    const char* text = caption.CString();
    const long length = caption.Length();
    char* out = new char[length + 1];
    long n = 0;
    for (long i = 0; i < length; ++i) {
        if (text[i] == '&') {
            if (i + 1 < length && text[i + 1] == '&') out[n++] = '&', ++i;
            continue;
        }
        out[n++] = text[i];
    }
    string result;
    result.ConstructFromBuffer(out, n);
    result.SetEncoding(caption.GetEncoding());
    delete[] out;
    return result;
}

class TextMeasure {
public:
    TextMeasure() : mContext(gdk_pango_context_get()), mLayout(pango_layout_new(mContext))
    {
        PangoFontDescription* font = pango_font_description_from_string(kDialogFont);
        pango_layout_set_font_description(mLayout, font);
        pango_font_description_free(font);
    }
    ~TextMeasure()
    {
        g_object_unref(mLayout);
        g_object_unref(mContext);
    }
    TextMeasure(const TextMeasure&) = delete;
    TextMeasure& operator=(const TextMeasure&) = delete;

    int Width(const string& text)
    {
        Set(text, -1);
        int width = 0, height = 0;
        pango_layout_get_pixel_size(mLayout, &width, &height);
        return width;
    }
    int WrapHeight(const string& text, int width)
    {
        Set(text, width);
        int w = 0, height = 0;
        pango_layout_get_pixel_size(mLayout, &w, &height);
        return height;
    }

private:
    void Set(const string& text, int width)
    {
        gchar* utf8 = GtkText(text);
        pango_layout_set_text(mLayout, utf8, -1);
        g_free(utf8);
        pango_layout_set_wrap(mLayout, PANGO_WRAP_WORD_CHAR);
        pango_layout_set_width(mLayout, width < 0 ? -1 : width * PANGO_SCALE);
    }

    PangoContext* mContext;
    PangoLayout* mLayout;
};

}  // namespace

// The native window of one showing of a dialog, built on GTK directly.
class MessageDialog::Imp {
public:
    explicit Imp(MessageDialog* dialog);
    ~Imp();
    Imp(const Imp&) = delete;
    Imp& operator=(const Imp&) = delete;

    static int32_t Show(MessageDialog* dialog);

private:
    GtkWidget* AddButton(GtkWidget* fixed, const string& caption, int left, int top, int width, int height,
                         const char* name, int32_t response);
    void Respond(int32_t response);
    static void ButtonClicked(GtkButton* button, gpointer data);
    static gboolean CloseBoxClicked(GtkWidget*, GdkEvent*, gpointer data);
    static gboolean KeyPressed(GtkWidget*, GdkEventKey* event, gpointer data);

    MessageDialog* mDialog;
    GtkWidget* mWindow;
    GtkWidget* mActionButton;
    GtkWidget* mCancelButton;
    GtkWidget* mAlternateButton;
    GtkWidget* mCancelBehaviour;  // the button Escape presses, or null
    int32_t mResponse;            // -1 until a button ends the dialog
};

MessageDialog::MessageDialog()
    : icon(kIconNote),
      cancelButtonVisible(0),
      alternateActionButtonVisible(0),
      defaultButtonIndex(kActionButton),
      cancelButtonIndex(kCancelButton)
{
}

int32_t MessageDialog::ShowModal()
{
    Pane::AboutToYield();
    return Imp::Show(this);
}

int32_t MessageDialog::Imp::Show(MessageDialog* dialog)
{
    Imp imp(dialog);
    gtk_widget_show_all(imp.mWindow);
    // The dialog's own loop: timers and other windows go on meanwhile.
    while (gtk_widget_get_visible(imp.mWindow)) ModalEvents(true);
    return imp.mResponse;
}

MessageDialog::Imp::Imp(MessageDialog* dialog)
    : mDialog(dialog),
      mWindow(gtk_window_new(GTK_WINDOW_TOPLEVEL)),
      mActionButton(nullptr),
      mCancelButton(nullptr),
      mAlternateButton(nullptr),
      mCancelBehaviour(nullptr),
      mResponse(-1)
{
    gtk_widget_set_name(mWindow, "MessageDialog");
    gchar* title = GtkText(dialog->title);
    gtk_window_set_title(GTK_WINDOW(mWindow), title);
    g_free(title);
    gtk_window_set_modal(GTK_WINDOW(mWindow), TRUE);
    gtk_window_set_resizable(GTK_WINDOW(mWindow), FALSE);
    gtk_window_set_type_hint(GTK_WINDOW(mWindow), GDK_WINDOW_TYPE_HINT_DIALOG);

    TextMeasure measure;
    const int S = kIconSize;
    GdkScreen* screen = gdk_screen_get_default();
    const int screenWidth = gdk_screen_get_width(screen);
    const int screenHeight = gdk_screen_get_height(screen);
    int w = measure.Width(dialog->message);
    const int explanationWidth = measure.Width(dialog->explanation);
    if (explanationWidth > w) w = explanationWidth;
    int W0 = w + 36 + S;
    const double limit = 0.8 * screenWidth;
    if (W0 > limit) W0 = (int)limit;

    if (dialog->actionCaption.IsEmpty()) dialog->actionCaption = string("OK");
    if (dialog->cancelCaption.IsEmpty()) dialog->cancelCaption = string("Cancel");
    if (dialog->alternateCaption.IsEmpty()) dialog->alternateCaption = string("Alternate Action");
    auto buttonWidth = [&measure](const string& caption) {
        const int width = measure.Width(StripAmpersand(caption)) + 28;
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
    const int m = measure.WrapHeight(dialog->message, T);
    const int e = measure.WrapHeight(dialog->explanation, T);
    int textHeight = e > 0 ? m + 8 + e : m;
    if (textHeight < S) textHeight = S;
    const int H = textHeight + 62;

    gtk_window_move(GTK_WINDOW(mWindow), (screenWidth - W) / 2, (screenHeight - H) / 2);
    gtk_widget_set_size_request(mWindow, W, H);
    GtkWidget* fixed = gtk_fixed_new();
    gtk_container_add(GTK_CONTAINER(mWindow), fixed);

    const char* stock = nullptr;
    switch (dialog->icon) {
    case kIconNote: stock = GTK_STOCK_DIALOG_INFO; break;
    case kIconCaution: stock = GTK_STOCK_DIALOG_WARNING; break;
    case kIconStop: stock = GTK_STOCK_DIALOG_ERROR; break;
    case kIconQuestion: stock = GTK_STOCK_DIALOG_QUESTION; break;
    }
    if (stock) {
        GtkWidget* image = gtk_image_new_from_stock(stock, GTK_ICON_SIZE_DND);  // 32 pixels
        gtk_widget_set_name(image, "Icon");
        gtk_widget_set_size_request(image, S, S);
        gtk_fixed_put(GTK_FIXED(fixed), image, kIconLeft, kIconTop);
    }

    PangoFontDescription* font = pango_font_description_from_string(kDialogFont);
    const int textLeft = S + 26;
    const int textWidth = W - 10 - textLeft;
    struct {
        const string* text;
        const char* name;
        int top, height;
    } texts[2] = {{&dialog->message, "Message", 12, m}, {&dialog->explanation, "Explanation", 12 + m + 8, e}};
    for (const auto& t : texts) {
        gchar* utf8 = GtkText(*t.text);
        GtkWidget* label = gtk_label_new(utf8);
        g_free(utf8);
        gtk_widget_set_name(label, t.name);
        gtk_widget_modify_font(label, font);
        gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
        gtk_label_set_line_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
        gtk_misc_set_alignment(GTK_MISC(label), 0, 0);
        gtk_widget_set_size_request(label, textWidth, t.height);
        gtk_fixed_put(GTK_FIXED(fixed), label, textLeft, t.top);
    }
    pango_font_description_free(font);

    // A centred row: action, then alternate, then cancel.
    const int top = H - 35;
    const int height = 23;
    int left = W / 2 - B / 2;
    mActionButton = AddButton(fixed, dialog->actionCaption, left, top, actionWidth, height, "ActionButton",
                              kActionButton);
    left += actionWidth + 8;
    if (dialog->alternateActionButtonVisible) {
        mAlternateButton = AddButton(fixed, dialog->alternateCaption, left, top, alternateWidth, height,
                                     "AlternateActionButton", kAlternateButton);
        left += alternateWidth + 8;
    }
    if (dialog->cancelButtonVisible)
        mCancelButton = AddButton(fixed, dialog->cancelCaption, left, top, cancelWidth, height, "CancelButton",
                                  kCancelButton);

    GtkWidget* defaultButton = nullptr;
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
        gtk_widget_set_can_default(defaultButton, TRUE);
        gtk_window_set_default(GTK_WINDOW(mWindow), defaultButton);
        gtk_window_set_focus(GTK_WINDOW(mWindow), defaultButton);
    }
    switch (dialog->cancelButtonIndex) {
    case -1: break;
    case 0:
    case 3: mCancelBehaviour = mCancelButton; break;
    case 1: mCancelBehaviour = mActionButton; break;
    case 2: mCancelBehaviour = mAlternateButton; break;
    default:
        DisplayRuntimeError(4, "../Common/MessageDialog", 1473, "0",
                            "The MessageDialog's cancel button behavior was assigned to an invalid button index");
    }
    g_signal_connect(mWindow, "delete-event", G_CALLBACK(CloseBoxClicked), this);
    g_signal_connect(mWindow, "key-press-event", G_CALLBACK(KeyPressed), this);
}

MessageDialog::Imp::~Imp()
{
    gtk_widget_destroy(mWindow);
}

GtkWidget* MessageDialog::Imp::AddButton(GtkWidget* fixed, const string& caption, int left, int top, int width,
                                         int height, const char* name, int32_t response)
{
    gchar* text = GtkText(GTKHelper::TranslateMnemonics(caption));
    GtkWidget* button = gtk_button_new_with_mnemonic(text);
    g_free(text);
    gtk_widget_set_name(button, name);
    gtk_widget_set_size_request(button, width, height);
    gtk_fixed_put(GTK_FIXED(fixed), button, left, top);
    g_object_set_data(G_OBJECT(button), "qz-response", GINT_TO_POINTER(response + 1));
    g_signal_connect(button, "clicked", G_CALLBACK(ButtonClicked), this);
    return button;
}

void MessageDialog::Imp::Respond(int32_t response)
{
    mResponse = response;
    gtk_widget_hide(mWindow);
}

void MessageDialog::Imp::ButtonClicked(GtkButton* button, gpointer data)
{
    const int32_t response = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(button), "qz-response")) - 1;
    static_cast<Imp*>(data)->Respond(response);
}

gboolean MessageDialog::Imp::CloseBoxClicked(GtkWidget*, GdkEvent*, gpointer data)
{
    static_cast<Imp*>(data)->Respond(kCancelButton);
    return TRUE;  // the window is hidden, not destroyed, until the show ends
}

gboolean MessageDialog::Imp::KeyPressed(GtkWidget*, GdkEventKey* event, gpointer data)
{
    Imp* imp = static_cast<Imp*>(data);
    if (event->keyval == GDK_KEY_Escape && imp->mCancelBehaviour) {
        gtk_button_clicked(GTK_BUTTON(imp->mCancelBehaviour));
        return TRUE;
    }
    return FALSE;
}
