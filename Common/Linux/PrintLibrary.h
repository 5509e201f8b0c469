// The GNOME print library's interface as far as printing uses it: the
// opaque objects, the length unit record and the type of each function,
// resolved by name at run time (the library is optional).
#pragma once

#include <glib-object.h>
#include <gtk/gtk.h>

extern "C" {

typedef struct _GnomePrintJob GnomePrintJob;
typedef struct _GnomePrintContext GnomePrintContext;
typedef struct _GnomePrintConfig GnomePrintConfig;
typedef struct _GnomePrintDialog GnomePrintDialog;

// A length unit: a length times `unittobase` is the length in the base
// unit (points for absolute lengths).
struct GnomePrintUnit {
    guint version : 8;
    guint base : 8;
    gdouble unittobase;
    const guchar* name;
    const guchar* abbr;
    const guchar* plural;
    const guchar* abbr_plural;
};

// The dialog's flags: a page range and a number of copies.
enum { kPrintDialogRange = 1, kPrintDialogCopies = 2 };
// The range page's flags: the "current" choice, the range choice.
enum { kPrintRangeCurrent = 2, kPrintRangeRange = 4 };

typedef GnomePrintJob* (*gnome_print_job_new_fn)(GnomePrintConfig* config);
typedef GnomePrintContext* (*gnome_print_job_get_context_fn)(GnomePrintJob* job);
typedef gint (*gnome_print_beginpage_fn)(GnomePrintContext* context, const guchar* name);
typedef gint (*gnome_print_showpage_fn)(GnomePrintContext* context);
typedef gint (*gnome_print_moveto_fn)(GnomePrintContext* context, gdouble x, gdouble y);
typedef gint (*gnome_print_show_fn)(GnomePrintContext* context, const guchar* text);
typedef gint (*gnome_print_job_close_fn)(GnomePrintJob* job);
typedef gint (*gnome_print_job_print_to_file_fn)(GnomePrintJob* job, const gchar* output);
typedef GtkWidget* (*gnome_print_dialog_new_fn)(GnomePrintJob* job, const guchar* title, gint flags);
typedef GnomePrintConfig* (*gnome_print_job_get_config_fn)(GnomePrintJob* job);
typedef void (*gnome_print_config_dump_fn)(GnomePrintConfig* config);
typedef gboolean (*gnome_print_config_get_double_fn)(GnomePrintConfig* config, const guchar* key, gdouble* value);
typedef gboolean (*gnome_print_config_get_int_fn)(GnomePrintConfig* config, const guchar* key, gint* value);
typedef guchar* (*gnome_print_config_get_fn)(GnomePrintConfig* config, const guchar* key);
typedef void (*gnome_print_dialog_construct_range_page_fn)(GnomePrintDialog* dialog, gint flags, gint start,
                                                           gint end, const guchar* currentLabel,
                                                           const guchar* rangeLabel);
typedef GType (*gnome_print_dialog_get_type_fn)(void);
typedef gint (*gnome_print_dialog_get_range_page_fn)(GnomePrintDialog* dialog, gint* start, gint* end);
typedef gboolean (*gnome_print_config_get_length_fn)(GnomePrintConfig* config, const guchar* key, gdouble* value,
                                                     const GnomePrintUnit** unit);
typedef gint (*gnome_print_job_print_fn)(GnomePrintJob* job);
typedef gint (*gnome_print_rgbimage_fn)(GnomePrintContext* context, const guchar* data, gint width, gint height,
                                        gint rowstride);
typedef void (*gnome_print_dialog_construct_fn)(GnomePrintDialog* dialog, GnomePrintJob* job, const guchar* title,
                                                gint flags);
typedef gint (*gnome_print_gsave_fn)(GnomePrintContext* context);
typedef gint (*gnome_print_grestore_fn)(GnomePrintContext* context);
typedef gint (*gnome_print_concat_fn)(GnomePrintContext* context, const gdouble* matrix);
typedef gint (*gnome_print_translate_fn)(GnomePrintContext* context, gdouble x, gdouble y);
typedef gint (*gnome_print_rect_stroked_fn)(GnomePrintContext* context, gdouble x, gdouble y, gdouble width,
                                            gdouble height);
typedef gint (*gnome_print_line_stroked_fn)(GnomePrintContext* context, gdouble x0, gdouble y0, gdouble x1,
                                            gdouble y1);

}  // extern "C"
