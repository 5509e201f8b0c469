// The edit control on GTK: the factories, construction, the simple
// settings and drawing into another drawing context.
#include "Common/Linux/EditControlGTK.h"

#include "Common/Linux/GTKHelper.h"
#include "Common/Linux/GTKText.h"
#include "Common/Linux/LongTextScrollBar.h"
#include "Common/Linux/ScrollBarGTK.h"
#include "Common/Linux/TextLayoutSteps.h"
#include "Common/framework/StyledTextObjects.h"
#include "Common/graphics/Drawable.h"
#include "Common/graphics/Graphics.h"

// Builds a text field out of GTK 2 widgets, keeps its simple settings and paints a copy of it into
// another drawing context. The factories differ only in the flags they hand to the constructor,
// which makes either a text view with a buffer inside a scrolled window or a plain entry. The
// later methods tell the two apart by mTextView, null for an entry, or by mMultiline. Settings go
// straight to the widget that holds the text, and the ones that can alter the style runs also mark
// that cache stale. Drawing rebuilds the look from theme painting, an offscreen picture of the
// text and imitation scroll bars.
const char* const kTextFontName = "fontName";
const char* const kTextFontSize = "fontSize";
const char* const kTextForegroundColor = "foregroundColor";

EditControl* newEditControl(EditControlDelegate* delegate, ContainerPane* parent, int tabPage, QZ::Rect bounds,
                            bool border, const FontStructure& font)
{
    // The four flags are multiline, styled, vScroll and hScroll, in that order; the two scroll
    // flags are easily swapped, since both are plain bools.
    return new EditControlGTK(delegate, parent, tabPage, bounds, border, font, false, false, false, false);
}

EditControl* newMultiLineEditControl(EditControlDelegate* delegate, ContainerPane* parent, int tabPage,
                                     QZ::Rect bounds, bool border, const FontStructure& font, bool vScroll,
                                     bool hScroll)
{
    return new EditControlGTK(delegate, parent, tabPage, bounds, border, font, true, false, vScroll, hScroll);
}

EditControl* newStyledEditControl(EditControlDelegate* delegate, ContainerPane* parent, int tabPage,
                                  QZ::Rect bounds, bool border, const FontStructure& font)
{
    // Styled without multiline: mStyled is set, but StyledMultiline() stays false and no tags are
    // made, so the range setters leave such a field alone.
    return new EditControlGTK(delegate, parent, tabPage, bounds, border, font, false, true, false, false);
}

EditControl* newMultiLineStyledEditControl(EditControlDelegate* delegate, ContainerPane* parent, int tabPage,
                                           QZ::Rect bounds, bool border, const FontStructure& font, bool vScroll,
                                           bool hScroll)
{
    return new EditControlGTK(delegate, parent, tabPage, bounds, border, font, true, true, vScroll, hScroll);
}

EditControlGTK::EditControlGTK(EditControlDelegate* delegate, ContainerPane* parent, int tabPage, QZ::Rect bounds,
                               bool border, const FontStructure& font, bool multiline, bool styled, bool vScroll,
                               bool hScroll)
    : EditControl(parent, tabPage, bounds),
      mAcceptTabs(0),
      mBuffer(nullptr),
      mFont(font),
      mHasBorder(border),
      mHasHScrollBar(hScroll),
      mHasVScrollBar(vScroll),
      mLastSelLength(0),
      mLastSelStart(0),
      mStyled(styled),
      mRunsStale(1),
      mBoldTag(nullptr),
      mItalicTag(nullptr),
      mUnderlineTag(nullptr),
      mTextView(nullptr),
      mLayoutSteps(nullptr),
      mLongTextBar(nullptr),
      mEditDelegate(delegate)
{
    mMultiline = multiline ? 1 : 0;
    if (multiline) {
        GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
        // From here mWidget is the scrolled window and not the text view, which is why text calls
        // go through TextWidget() or mTextView.
        SetWidget(scrolled);
        gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), hScroll ? GTK_POLICY_AUTOMATIC : GTK_POLICY_NEVER,
                                       vScroll ? GTK_POLICY_AUTOMATIC : GTK_POLICY_NEVER);
        mTextView = gtk_text_view_new();
        // Showing a container does not show its children, so the view has to be shown itself.
        gtk_widget_show(mTextView);
        // The view owns its buffer and this call adds no reference, so the pointer is good only as
        // long as the view lives and must not be released.
        mBuffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(mTextView));
        gtk_container_add(GTK_CONTAINER(scrolled), mTextView);
        gtk_text_view_set_left_margin(GTK_TEXT_VIEW(mTextView), 2);
        gtk_text_view_set_right_margin(GTK_TEXT_VIEW(mTextView), 2);
        // Without a horizontal bar, long lines could not be reached, so they wrap at words; with
        // one, the view keeps GTK's default of not wrapping.
        if (!hScroll) gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(mTextView), GTK_WRAP_WORD);
        mLayoutSteps = new TextLayoutSteps(GTK_TEXT_VIEW(mTextView));
        if (vScroll) mLongTextBar = new LongTextScrollBar(GTK_SCROLLED_WINDOW(scrolled), GTK_TEXT_VIEW(mTextView));
        if (styled) {
            // The buffer's tag table owns the tags, so the destructor does not release them.
            // Single-line and unstyled fields leave all three pointers null, and callers must
            // check StyledMultiline() before using them.
            mBoldTag = gtk_text_buffer_create_tag(mBuffer, "bold", "weight", 700, nullptr);
            mItalicTag = gtk_text_buffer_create_tag(mBuffer, "italic", "style", PANGO_STYLE_ITALIC, nullptr);
            mUnderlineTag =
                gtk_text_buffer_create_tag(mBuffer, "underline", "underline", PANGO_UNDERLINE_SINGLE, nullptr);
        }
        if (border) gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scrolled), GTK_SHADOW_ETCHED_IN);
    } else {
        SetWidget(gtk_entry_new());
        gtk_entry_set_has_frame(GTK_ENTRY(mWidget), border ? TRUE : FALSE);
    }
    GTKHelper::SetupWidget(this, true);
    // The font goes to the text widget, because a font set on the scrolled window would not reach
    // the view inside it.
    GTKHelper::SetupFont(TextWidget(), mFont);

    // The callbacks turn the untyped pointer back into a SubPane first and then into an
    // EditControlGTK. It has to go in as a SubPane pointer too, since a trip through gpointer
    // makes no adjustment between base and derived addresses.
    SubPane* self = this;
    // A text view has no "changed" signal of its own; its buffer emits it. An entry emits it
    // directly, so the callback's first argument varies in type and is ignored there.
    if (mBuffer)
        g_signal_connect(mBuffer, "changed", G_CALLBACK(TextChangedCallBack), self);
    else
        g_signal_connect(mWidget, "changed", G_CALLBACK(TextChangedCallBack), self);
    GtkWidget* text = TextWidget();
    // After the widget's own focus grab, which selects an entry's whole
    // text: the field's focus handling (a display format puts back its
    // text and selection) has the last word.
    g_signal_connect_after(text, "grab-focus", G_CALLBACK(GTKHelper::GenericFocusCallBack), self);
    g_signal_connect(text, "button-press-event", G_CALLBACK(GTKHelper::GenericButtonPressedCallBack), self);
    // A selection can move without any change of text, so the button and key releases are where it
    // gets compared with the last one reported.
    g_signal_connect(text, "button-release-event", G_CALLBACK(ButtonReleasedCallBack), self);
    g_signal_connect(text, "key-release-event", G_CALLBACK(KeyReleasedCallBack), self);
}

EditControlGTK::~EditControlGTK()
{
    // Both helpers were built on the view, so they go before the base class is torn down. In a
    // single-line field they are null and the deletes do nothing.
    delete mLongTextBar;
    delete mLayoutSteps;
    ReleaseStyleRuns();
}

void EditControlGTK::ReleaseStyleRuns()
{
    // Gives up the cache's own reference only; a run handed out by GetStyleRun carries another and
    // outlives this.
    for (unsigned long i = 0; i < mStyleRuns.count; ++i) RuntimeUnlockObject(&mStyleRuns.items[i]->header);
    mStyleRuns.count = 0;
}

// ---------------------------------------------------------------------------
// Settings

bool EditControlGTK::IsReadOnly()
{
    // A text view does not implement GtkEditable, so each kind of widget needs its own call.
    if (mTextView) return !gtk_text_view_get_editable(GTK_TEXT_VIEW(mTextView));
    return !gtk_editable_get_editable(GTK_EDITABLE(mWidget));
}

void EditControlGTK::SetReadOnly(bool readOnly)
{
    if (mTextView)
        gtk_text_view_set_editable(GTK_TEXT_VIEW(mTextView), !readOnly);
    else
        gtk_editable_set_editable(GTK_EDITABLE(mWidget), !readOnly);
}

void EditControlGTK::setPasswordMode(bool password)
{
    // Only an entry can hide its characters; a multi-line field ignores the request.
    if (!mTextView) gtk_entry_set_visibility(GTK_ENTRY(mWidget), !password);
}

void EditControlGTK::setLimitText(int limit)
{
    // An entry takes 0 to mean no limit, so a negative limit such as -1 removes it. A multi-line
    // field has no limit to set.
    if (!mTextView) gtk_entry_set_max_length(GTK_ENTRY(mWidget), limit < 0 ? 0 : limit);
}

void EditControlGTK::setAcceptTabs(bool accept)
{
    mAcceptTabs = accept ? 1 : 0;
}

// Wrapping is settled in the constructor by hScroll, so a width is ignored and getWrapWidth
// reports 0.
void EditControlGTK::setWrapWidth(int) {}

int EditControlGTK::getWrapWidth()
{
    return 0;
}

void EditControlGTK::setFont(FontStructure font)
{
    // Characters without a font or size tag report the field's own font, so the cached runs may no
    // longer match it.
    mRunsStale = 1;
    mFont = font;
    GTKHelper::SetupFont(TextWidget(), mFont);
}

void EditControlGTK::getFont(FontStructure& font)
{
    font = mFont;
}

void EditControlGTK::setTextColor(QZ::RGBColor* colour)
{
    if (!colour) return;
    // The leading 0 is GdkColor's pixel field, which GTK works out itself. The channels pass
    // through unscaled.
    GdkColor c = {0, colour->red, colour->green, colour->blue};
    // Widgets that hold editable text draw with the style's text and base colours, not fg and bg.
    // Only the normal state changes, so selected and insensitive text keep the theme's colours.
    gtk_widget_modify_text(TextWidget(), GTK_STATE_NORMAL, &c);
}

void EditControlGTK::setBackgroundColor(QZ::RGBColor* colour)
{
    if (!colour) return;
    GdkColor c = {0, colour->red, colour->green, colour->blue};
    gtk_widget_modify_base(TextWidget(), GTK_STATE_NORMAL, &c);
}

void EditControlGTK::SetAlignment(long alignment)
{
    if (alignment == mAlignment) return;
    mRunsStale = 1;
    // Stored before the widget is looked at: an entry keeps the value without changing its look,
    // and DrawIntoOffscreen reads it for multi-line text. A value outside 0 to 3 is stored too but
    // leaves the justification as it was.
    mAlignment = (int32_t)alignment;
    if (!mTextView) return;
    if (alignment == 2)
        gtk_text_view_set_justification(GTK_TEXT_VIEW(mTextView), GTK_JUSTIFY_CENTER);
    else if (alignment == 3)
        gtk_text_view_set_justification(GTK_TEXT_VIEW(mTextView), GTK_JUSTIFY_RIGHT);
    else if (alignment == 0 || alignment == 1)
        gtk_text_view_set_justification(GTK_TEXT_VIEW(mTextView), GTK_JUSTIFY_LEFT);
}

void EditControlGTK::SetSelAlignment(long) {}

long EditControlGTK::GetSelAlignment()
{
    return 0;
}

void EditControlGTK::setDelegate(EditControlDelegate* delegate)
{
    // Null is allowed: the event methods test the delegate before each call, so they then report
    // nothing.
    mEditDelegate = delegate;
}

EditControlDelegate* EditControlGTK::getDelegate()
{
    return mEditDelegate;
}

RuntimeObject* EditControlGTK::getPrintingObject(RuntimeGraphics*, int)
{
    return nullptr;
}

// ---------------------------------------------------------------------------
// Drawing into another context

string EditControlGTK::TextThatFits(int width, int height, int lineHeight)
{
    // The box shows no more rows than its height holds, nor more
    // characters in a row than its width has pixels: no more lines than
    // rows, nor more characters than rows of characters.
    const long rows = height / (lineHeight > 0 ? lineHeight : 1) + 1;
    GtkTextIter start, end, last;
    gtk_text_buffer_get_start_iter(mBuffer, &start);
    gtk_text_buffer_get_iter_at_line(mBuffer, &end, (gint)rows);
    gtk_text_buffer_get_iter_at_offset(mBuffer, &last, (gint)(rows * (width + 1)));
    if (gtk_text_iter_compare(&last, &end) < 0) end = last;
    gchar* text = gtk_text_buffer_get_text(mBuffer, &start, &end, FALSE);
    string result = FromGtkText(text, text ? (long)strlen(text) : 0);
    // The buffer returns a newly allocated string that the caller must free, and only after it has
    // been converted.
    g_free(text);
    return result;
}

void EditControlGTK::DrawIntoOffscreen(Graphics* g)
{
    int width = mWidth, height = mHeight;
    if (mMultiline) {
        // Keeps 20 pixels clear for each bar: the 16 of its strip and a gap of 4.
        if (mHasHScrollBar) height -= 20;
        if (mHasVScrollBar) width -= 20;
    }
    // Nothing is left to paint once the bars are taken off, so only the base class draws.
    if (width < 1 || height < 1) {
        SubPane::DrawIntoOffscreen(g);
        return;
    }
    // Painting needs a style attached to a window, which realizing the widget provides; a field
    // not yet on screen may not have one.
    if (!GTK_WIDGET_REALIZED(mWidget)) gtk_widget_realize(mWidget);
    QZ::Rect work;
    QZ::SetRect(&work, mBounds.left, mBounds.top, (short)(mBounds.left + width), (short)(mBounds.top + height));
    const QZ::Rect at = GTKHelper::TranslateRect(g, work, false);
    GdkDrawable* drawable = g->GetGdkDrawable();
    // Without a GDK drawable the background and the frame are skipped, while the text is still
    // copied through the offscreen picture.
    if (drawable)
        gtk_paint_flat_box(mWidget->style, drawable, (GtkStateType)GTK_WIDGET_STATE(mWidget), GTK_SHADOW_NONE, nullptr, mWidget,
                           "entry_bg", at.left, at.top, width, height);

    QZ::Rect picture;
    QZ::SetRect(&picture, 0, 0, (short)width, (short)height);
    DrawablePane* offscreen = new DrawablePane(picture, 24, 0);
    if (Graphics* og = offscreen->getGraphics()) {
        og->TextFont(mFont);
        const QZ::RGBColor black = {0, 0, 0};
        og->RGBForeColor(black);
        if (mMultiline) {
            // The field's alignment (2 centre, 3 right) in the drawing
            // context's terms (1 centre, 2 right).
            const int alignment = mAlignment == 2 ? 1 : mAlignment == 3 ? 2 : 0;
            QZ::Rect box;
            // The box is inset by 4 at the left and 3 at the top and right, so text does not touch
            // the frame.
            QZ::SetRect(&box, 4, 3, (short)(width - 3), (short)height);
            const int lineHeight = og->FontAscent() + og->FontDescent();
            og->DrawWrapText(TextThatFits(width, height, lineHeight), box, alignment);
        } else {
            // The y is a baseline: an ascent of 12 gives 15, which puts the top of the text 3
            // pixels down, level with the multi-line box.
            og->DrawString(GetText(kEncodingUTF8), 4, og->FontAscent() + 3, nullptr);
        }
        // The graphics is given back before its picture is copied, and the picture is let go only
        // after the copy.
        og->Release();
    }
    g->CopyFromOffscreen(mBounds.left, mBounds.top, offscreen, 0, 0, width, height, 0);
    offscreen->removeReference();

    // The frame comes after the copy, which covers the same rectangle and would otherwise paint
    // over it.
    if (mHasBorder && drawable)
        gtk_paint_shadow(mWidget->style, drawable, (GtkStateType)GTK_WIDGET_STATE(mWidget),
                         mMultiline ? GTK_SHADOW_ETCHED_IN : GTK_SHADOW_IN, nullptr, mWidget, "entry", at.left, at.top,
                         width, height);
    // The scroll bars as they look at rest: enabled, at the top of a range
    // of 100, in 16-pixel strips along the bottom and right edges, each
    // leaving the corner to the other.
    if (mHasHScrollBar) {
        QZ::Rect strip;
        QZ::SetRect(&strip, mBounds.left, (short)(mBounds.bottom - 16),
                    (short)(mBounds.right - (mHasVScrollBar ? 20 : 0)), mBounds.bottom);
        DrawScrollBar(mWidget, g, strip, false, true, 0, 100, true);
    }
    if (mHasVScrollBar) {
        QZ::Rect strip;
        QZ::SetRect(&strip, (short)(mBounds.right - 16), mBounds.top, mBounds.right,
                    (short)(mBounds.bottom - (mHasHScrollBar ? 20 : 0)));
        DrawScrollBar(mWidget, g, strip, true, true, 0, 100, true);
    }
    SubPane::DrawIntoOffscreen(g);
}
