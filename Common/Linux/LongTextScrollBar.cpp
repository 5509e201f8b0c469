#include "Common/Linux/LongTextScrollBar.h"

LongTextScrollBar::LongTextScrollBar(GtkScrolledWindow* scrolled, GtkTextView* view)
    : mScrolled(GTK_SCROLLED_WINDOW(g_object_ref(scrolled))),
      mView(GTK_TEXT_VIEW(g_object_ref(view))),
      mBuffer(GTK_TEXT_BUFFER(g_object_ref(gtk_text_view_get_buffer(view)))),
      mChanged(g_signal_connect(mBuffer, "changed", G_CALLBACK(OnChanged), this)),
      mStyleSet(g_signal_connect(view, "style-set", G_CALLBACK(OnStyleSet), this)),
      mRowHeight(0)
{
}

LongTextScrollBar::~LongTextScrollBar()
{
    g_signal_handler_disconnect(mBuffer, mChanged);
    g_signal_handler_disconnect(mView, mStyleSet);
    g_object_unref(mBuffer);
    g_object_unref(mView);
    g_object_unref(mScrolled);
}

int LongTextScrollBar::Rows()
{
    if (!mRowHeight) {
        GtkWidget* view = GTK_WIDGET(mView);
        PangoContext* context = gtk_widget_get_pango_context(view);
        PangoFontMetrics* metrics =
            pango_context_get_metrics(context, view->style->font_desc, pango_context_get_language(context));
        mRowHeight = PANGO_PIXELS(pango_font_metrics_get_ascent(metrics) + pango_font_metrics_get_descent(metrics));
        pango_font_metrics_unref(metrics);
        if (mRowHeight < 1) mRowHeight = 1;
    }
    // The height the field was given (the allocation is not made before its
    // window first shows), the whole of it: a text taken for longer than
    // that only if it is.
    gint height = -1;
    gtk_widget_get_size_request(GTK_WIDGET(mScrolled), nullptr, &height);
    if (height < 0) height = GTK_WIDGET(mScrolled)->allocation.height;
    return height / mRowHeight;
}

void LongTextScrollBar::Fit()
{
    GtkPolicyType horizontal, vertical;
    gtk_scrolled_window_get_policy(mScrolled, &horizontal, &vertical);
    const GtkPolicyType wanted = gtk_text_buffer_get_line_count(mBuffer) > Rows() ? GTK_POLICY_ALWAYS : GTK_POLICY_AUTOMATIC;
    if (wanted == vertical) return;
    gtk_scrolled_window_set_policy(mScrolled, horizontal, wanted);
    // The bar takes its room now, before the view's first measuring (an
    // idle call of a higher priority than the resize GTK queued for it).
    GtkWidget* scrolled = GTK_WIDGET(mScrolled);
    if (wanted == GTK_POLICY_ALWAYS && gtk_widget_get_mapped(scrolled)) {
        GtkRequisition requisition;
        gtk_widget_size_request(scrolled, &requisition);
        gtk_widget_size_allocate(scrolled, &scrolled->allocation);
    }
}

void LongTextScrollBar::OnChanged(GtkTextBuffer*, gpointer bar)
{
    static_cast<LongTextScrollBar*>(bar)->Fit();
}

void LongTextScrollBar::OnStyleSet(GtkWidget*, GtkStyle*, gpointer bar)
{
    LongTextScrollBar* self = static_cast<LongTextScrollBar*>(bar);
    self->mRowHeight = 0;
    self->Fit();
}
