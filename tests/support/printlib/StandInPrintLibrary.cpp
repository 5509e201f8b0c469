// A stand-in for the GNOME print library, for tests on machines without it:
// the functions printing calls, with the same names and arguments, built as
// libgnomeprintui-2-2.so. Instead of printing, it renders each page into an
// image and writes what it was asked into a folder, so tests can look at
// the pages. Settings come from the environment:
//   QZ_PRINT_OUTPUT          folder for "print-log.txt" (one line per call),
//                            "page-NAME.png" (the page as printed, one
//                            pixel per point) and "image-NAME.png" (the
//                            last image the page received, as sent)
//   QZ_PRINT_CONFIG          "key=value;..." over the configuration's
//                            defaults (lengths take a unit: pt, mm, cm, in)
//   QZ_PRINT_DIALOG_ANSWERS  "ok,cancel,...": the dialogs' answers in turn
//                            (ok once the list is used up; a changed list
//                            starts again)
//   QZ_PRINT_RANGE           "first-last", the page range a dialog answers
//                            (0-0 by default: none chosen)
#include "Common/Linux/PrintLibrary.h"

#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

// ---------------------------------------------------------------------------
// The log

void Log(const char* format, ...)
{
    // The folder is looked up on each call, so a test can set or change it between two calls.
    // Without the variable nothing is written and printing goes on as usual.
    const char* folder = getenv("QZ_PRINT_OUTPUT");
    if (!folder) return;
    gchar* path = g_build_filename(folder, "print-log.txt", nullptr);
    // Append mode and the close at the end put each line on disk before the calling function
    // returns, so a test can read the log at any point. The folder has to exist: fopen doesn't
    // create it, and the line is then dropped.
    FILE* file = fopen(path, "a");
    g_free(path);
    if (!file) return;
    va_list arguments;
    va_start(arguments, format);
    vfprintf(file, format, arguments);
    va_end(arguments);
    fputc('\n', file);
    fclose(file);
}

// Writes "PREFIX-PAGE.png" into the output folder. A null pixbuf is accepted and writes nothing,
// which showpage relies on for pages that received no image. Two pages of the same name share one
// file, and the later one replaces it.
void SavePixbuf(GdkPixbuf* pixbuf, const char* prefix, const char* page)
{
    const char* folder = getenv("QZ_PRINT_OUTPUT");
    if (!folder || !pixbuf) return;
    gchar* name = g_strdup_printf("%s-%s.png", prefix, page);
    gchar* path = g_build_filename(folder, name, nullptr);
    // The first null discards the error, so a failed save goes unreported; the second ends the
    // list of PNG options.
    gdk_pixbuf_save(pixbuf, path, "png", nullptr, nullptr);
    g_free(path);
    g_free(name);
}

// ---------------------------------------------------------------------------
// The configuration: text values by key

struct StandInConfig {
    // The parent instance has to stay the first member: GObject and the casts in this code treat a
    // pointer to the struct as a pointer to its parent. The same holds for the other instance and
    // class structs below.
    GObject parent;
    GHashTable* values;
};
struct StandInConfigClass {
    GObjectClass parent;
};

// The macro defines stand_in_config_get_type and the stand_in_config_parent_class pointer, and
// expects the class_init and init functions below under exactly these names.
G_DEFINE_TYPE(StandInConfig, stand_in_config, G_TYPE_OBJECT)

void stand_in_config_finalize(GObject* object)
{
    // The table was created with g_free for keys and values, so destroying it frees the strings
    // too. The parent's finalize has to come last, as it ends the life of the object.
    g_hash_table_destroy(reinterpret_cast<StandInConfig*>(object)->values);
    G_OBJECT_CLASS(stand_in_config_parent_class)->finalize(object);
}

void stand_in_config_class_init(StandInConfigClass* type)
{
    G_OBJECT_CLASS(type)->finalize = stand_in_config_finalize;
}

// Fills the defaults first and then lays QZ_PRINT_CONFIG over them. The variable is read once for
// each configuration, when it is created; changing it later affects only configurations made
// afterwards.
void stand_in_config_init(StandInConfig* config)
{
    // The table owns its keys and values, so whatever is inserted has to be a fresh copy from
    // g_malloc's family, as g_strdup and g_strndup give. Inserting a key that is already there
    // frees the old value.
    config->values = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
    static const char* const kDefaults[][2] = {
        {"Settings.Output.Resolution.DPI.X", "72"},
        {"Settings.Output.Resolution.DPI.Y", "72"},
        {"Settings.Output.Job.NumCopies", "1"},
        {"Settings.Output.Media.PhysicalSize.Width", "612pt"},
        {"Settings.Output.Media.PhysicalSize.Height", "792pt"},
        {"Settings.Document.Page.Margins.Left", "36pt"},
        {"Settings.Document.Page.Margins.Top", "36pt"},
        {"Settings.Document.Page.Margins.Right", "36pt"},
        {"Settings.Document.Page.Margins.Bottom", "36pt"},
    };
    for (const auto& entry : kDefaults)
        g_hash_table_insert(config->values, g_strdup(entry[0]), g_strdup(entry[1]));
    const char* settings = getenv("QZ_PRINT_CONFIG");
    if (!settings) return;
    gchar** pairs = g_strsplit(settings, ";", -1);
    for (gchar** pair = pairs; *pair; ++pair) {
        // The pair is cut at its first '=', so a value may hold further ones. A piece without '='
        // is skipped, such as the empty one after a closing ';'. Spaces are not trimmed: "a = 1"
        // sets the key "a " to " 1".
        const char* equals = strchr(*pair, '=');
        if (!equals) continue;
        // With a repeated key the last pair wins, which is also how a pair overrides a default:
        // "Settings.Output.Job.NumCopies=3" replaces the "1" from above.
        g_hash_table_insert(config->values, g_strndup(*pair, equals - *pair), g_strdup(equals + 1));
    }
    g_strfreev(pairs);
}

// Looks up a value without copying it: the text belongs to the table and is valid only until the
// entry is replaced or the configuration goes. Null means a null argument or an unknown key, and
// the typed getters below turn that into FALSE.
const char* ConfigValue(GnomePrintConfig* config, const guchar* key)
{
    if (!config || !key) return nullptr;
    return static_cast<const char*>(
        g_hash_table_lookup(reinterpret_cast<StandInConfig*>(config)->values, reinterpret_cast<const char*>(key)));
}

// The floating-point number is the count of points in one unit, with 72 points to the inch: a
// millimetre is 72 / 25.4, about 2.835 points. LengthOf multiplies by it, and
// gnome_print_config_get_length finds the unit by its abbreviation.
const GnomePrintUnit kUnits[] = {
    {0, 2, 1.0, (const guchar*)"Point", (const guchar*)"pt", (const guchar*)"Points", (const guchar*)"pt"},
    {0, 2, 72.0 / 25.4, (const guchar*)"Millimeter", (const guchar*)"mm", (const guchar*)"Millimeters",
     (const guchar*)"mm"},
    {0, 2, 72.0 / 2.54, (const guchar*)"Centimeter", (const guchar*)"cm", (const guchar*)"Centimeters",
     (const guchar*)"cm"},
    {0, 2, 72.0, (const guchar*)"Inch", (const guchar*)"in", (const guchar*)"Inches", (const guchar*)"in"},
};

// ---------------------------------------------------------------------------
// The drawing context: one page image at a time

struct Matrix {
    // An affine matrix for row vectors: x' = a*x + c*y + e and y' = b*x + d*y + f. The order is
    // that of the six numbers gnome_print_concat receives.
    double a, b, c, d, e, f;
};

// State of one drawing context. The page, its last image and its name live from beginpage to
// showpage; the page count runs on over the whole life of the context.
struct StandInContext {
    GObject parent;
    GnomePrintConfig* config;  // the job's, one reference
    GdkPixbuf* page;           // the page being printed
    GdkPixbuf* lastImage;      // the last image it received
    gchar* pageName;
    Matrix ctm;
    GArray* saved;  // of Matrix
    int pages;      // shown so far
};
struct StandInContextClass {
    GObjectClass parent;
};

G_DEFINE_TYPE(StandInContext, stand_in_context, G_TYPE_OBJECT)

void DropPage(StandInContext* context)
{
    // Each part may be missing: there is no page before the first beginpage, and no image until
    // one is received.
    if (context->page) g_object_unref(context->page);
    if (context->lastImage) g_object_unref(context->lastImage);
    g_free(context->pageName);
    // The pointers are cleared because this runs again on the same context, from beginpage,
    // showpage and finalize; a pointer left behind would be released twice.
    context->page = nullptr;
    context->lastImage = nullptr;
    context->pageName = nullptr;
}

void stand_in_context_finalize(GObject* object)
{
    StandInContext* context = reinterpret_cast<StandInContext*>(object);
    DropPage(context);
    g_array_free(context->saved, TRUE);
    if (context->config) g_object_unref(context->config);
    G_OBJECT_CLASS(stand_in_context_parent_class)->finalize(object);
}

void stand_in_context_class_init(StandInContextClass* type)
{
    G_OBJECT_CLASS(type)->finalize = stand_in_context_finalize;
}

void stand_in_context_init(StandInContext* context)
{
    // The identity, so drawing units are points until a matrix is concatenated. GObject zeroes the
    // rest of the instance, which is why the page, the names and the count need no setting here.
    context->ctm = Matrix{1, 0, 0, 1, 0, 0};
    // The stack holds matrices by value, so a saved one doesn't change when the current matrix
    // does.
    context->saved = g_array_new(FALSE, FALSE, sizeof(Matrix));
}

StandInContext* ContextOf(GnomePrintContext* context)
{
    return reinterpret_cast<StandInContext*>(context);
}

// A length of the configuration in points.
double LengthOf(GnomePrintConfig* config, const char* key);

// ---------------------------------------------------------------------------
// The job

struct StandInJob {
    GObject parent;
    GnomePrintConfig* config;
    GnomePrintContext* context;
    gchar* outputFile;
    gboolean closed;
};
struct StandInJobClass {
    GObjectClass parent;
};

G_DEFINE_TYPE(StandInJob, stand_in_job, G_TYPE_OBJECT)

void stand_in_job_finalize(GObject* object)
{
    StandInJob* job = reinterpret_cast<StandInJob*>(object);
    // Both are null in an object that gnome_print_job_new hasn't filled yet. The context holds its
    // own reference to the configuration, so it stays usable if a caller still keeps it after the
    // job is gone.
    if (job->context) g_object_unref(job->context);
    if (job->config) g_object_unref(job->config);
    g_free(job->outputFile);
    G_OBJECT_CLASS(stand_in_job_parent_class)->finalize(object);
}

void stand_in_job_class_init(StandInJobClass* type)
{
    G_OBJECT_CLASS(type)->finalize = stand_in_job_finalize;
}

void stand_in_job_init(StandInJob*) {}

StandInJob* JobOf(GnomePrintJob* job)
{
    return reinterpret_cast<StandInJob*>(job);
}

// ---------------------------------------------------------------------------
// The dialog: a real GTK dialog that answers by itself

struct StandInDialog {
    // GtkDialog comes first, so the same pointer serves GTK as a widget and these functions as the
    // dialog with its extra fields.
    GtkDialog parent;
    GnomePrintJob* job;
    gint flags;
    // The id of the pending idle call that will answer, or 0 when none is waiting.
    guint answerSource;
};
struct StandInDialogClass {
    GtkDialogClass parent;
};

G_DEFINE_TYPE(StandInDialog, stand_in_dialog, GTK_TYPE_DIALOG)

void stand_in_dialog_class_init(StandInDialogClass*) {}
void stand_in_dialog_init(StandInDialog*) {}

// How many answers of the current list are used up, shared by all dialogs of the process.
int sDialogsAnswered;
gchar* sAnswers;  // the list being answered from

// The next answer of QZ_PRINT_DIALOG_ANSWERS; a new list starts again at
// its first answer.
gint NextAnswer()
{
    const char* answers = getenv("QZ_PRINT_DIALOG_ANSWERS");
    // Lists are compared by their text, so setting the same list again doesn't restart it.
    // g_strcmp0 takes null on either side, which covers a variable that is unset and the first
    // call, when nothing is remembered yet.
    if (g_strcmp0(answers, sAnswers) != 0) {
        g_free(sAnswers);
        sAnswers = g_strdup(answers);
        sDialogsAnswered = 0;
    }
    gint response = GTK_RESPONSE_OK;
    if (answers) {
        gchar** list = g_strsplit(answers, ",", -1);
        // The length is checked before the entry is read, so a used-up list answers ok. With
        // "ok,cancel" the calls answer ok, cancel, and then ok from the third on. Only the exact
        // word "cancel" cancels; anything else, even " cancel" with a space, counts as ok.
        if ((int)g_strv_length(list) > sDialogsAnswered && strcmp(list[sDialogsAnswered], "cancel") == 0)
            response = GTK_RESPONSE_CANCEL;
        g_strfreev(list);
    }
    // Counted even when no list is set; the count starts at 0 again once a list appears, because
    // the text then differs from the remembered one.
    ++sDialogsAnswered;
    return response;
}

// Runs from the main loop after the dialog was shown and gives the response a user's click would
// give.
gboolean Answer(gpointer data)
{
    StandInDialog* dialog = static_cast<StandInDialog*>(data);
    // Returning FALSE removes this idle source, so its id is forgotten first. Otherwise
    // ForgetAnswer would try to remove a source that is already finished if the response leads to
    // the dialog's destruction.
    dialog->answerSource = 0;
    const gint response = NextAnswer();
    Log("dialog answered %s", response == GTK_RESPONSE_CANCEL ? "cancel" : "ok");
    // The dialog isn't touched after this call, since a response handler may destroy it.
    gtk_dialog_response(GTK_DIALOG(dialog), response);
    return FALSE;
}

// Only schedules the answer. Answering within the "show" signal itself would come before
// gtk_dialog_run, which shows the dialog first, is waiting for a response.
void AnswerWhenShown(GtkWidget* widget, gpointer)
{
    StandInDialog* dialog = reinterpret_cast<StandInDialog*>(widget);
    // One answer at a time: a dialog shown twice before the main loop is idle uses up one entry of
    // the list, not two.
    if (!dialog->answerSource) dialog->answerSource = g_idle_add(Answer, dialog);
}

// Cancels a pending answer when the dialog is destroyed, as the idle call would otherwise run with
// a pointer to a dead widget. Clearing the id keeps a repeated "destroy" signal harmless.
void ForgetAnswer(GtkWidget* widget, gpointer)
{
    StandInDialog* dialog = reinterpret_cast<StandInDialog*>(widget);
    if (dialog->answerSource) g_source_remove(dialog->answerSource);
    dialog->answerSource = 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// The library's functions

extern "C" {

// Creates the job together with its one drawing context. The caller owns the returned reference;
// the configuration passed in stays the caller's, and the job takes a reference of its own.
__attribute__((visibility("default"))) GnomePrintJob* gnome_print_job_new(GnomePrintConfig* config)
{
    StandInJob* job = static_cast<StandInJob*>(g_object_new(stand_in_job_get_type(), nullptr));
    // Without a configuration the job gets a new one, with the defaults and QZ_PRINT_CONFIG
    // applied.
    job->config = config ? static_cast<GnomePrintConfig*>(g_object_ref(config))
                         : static_cast<GnomePrintConfig*>(g_object_new(stand_in_config_get_type(), nullptr));
    StandInContext* context = static_cast<StandInContext*>(g_object_new(stand_in_context_get_type(), nullptr));
    // A second reference to the same configuration, not a copy: the context reads the paper size
    // from it at each beginpage, so changes made up to then count.
    context->config = static_cast<GnomePrintConfig*>(g_object_ref(job->config));
    job->context = reinterpret_cast<GnomePrintContext*>(context);
    Log("job new");
    return reinterpret_cast<GnomePrintJob*>(job);
}

__attribute__((visibility("default"))) GnomePrintConfig* gnome_print_job_get_config(GnomePrintJob* job)
{
    // The caller gets a reference of its own and has to release it; the same goes for the context
    // below.
    return job ? static_cast<GnomePrintConfig*>(g_object_ref(JobOf(job)->config)) : nullptr;
}

__attribute__((visibility("default"))) GnomePrintContext* gnome_print_job_get_context(GnomePrintJob* job)
{
    return job ? static_cast<GnomePrintContext*>(g_object_ref(JobOf(job)->context)) : nullptr;
}

__attribute__((visibility("default"))) gint gnome_print_job_close(GnomePrintJob* job)
{
    if (!job) return -1;
    JobOf(job)->closed = TRUE;
    Log("job close");
    return 0;
}

__attribute__((visibility("default"))) gint gnome_print_job_print(GnomePrintJob* job)
{
    if (!job) return -1;
    StandInJob* fields = JobOf(job);
    // The log line is written for an unclosed job too, marked "(not closed)", while the call
    // itself then fails with -1. A job therefore has to go through gnome_print_job_close before it
    // is printed.
    Log("job print %d pages%s", ContextOf(fields->context)->pages, fields->closed ? "" : " (not closed)");
    return fields->closed ? 0 : -1;
}

__attribute__((visibility("default"))) gint gnome_print_job_print_to_file(GnomePrintJob* job, const gchar* output)
{
    if (!job) return -1;
    g_free(JobOf(job)->outputFile);
    JobOf(job)->outputFile = g_strdup(output);
    Log("job to file %s", output ? output : "(none)");
    return 0;
}

__attribute__((visibility("default"))) void gnome_print_config_dump(GnomePrintConfig* config)
{
    if (!config) return;
    GHashTableIter iterator;
    gpointer key, value;
    g_hash_table_iter_init(&iterator, reinterpret_cast<StandInConfig*>(config)->values);
    // The order is that of the hash table, so it isn't sorted and shouldn't be compared line by
    // line.
    while (g_hash_table_iter_next(&iterator, &key, &value))
        printf("%s = %s\n", static_cast<const char*>(key), static_cast<const char*>(value));
}

__attribute__((visibility("default"))) guchar* gnome_print_config_get(GnomePrintConfig* config, const guchar* key)
{
    const char* value = ConfigValue(config, key);
    // A copy for the caller to free with g_free, unlike the table's own text that ConfigValue
    // returns.
    return value ? reinterpret_cast<guchar*>(g_strdup(value)) : nullptr;
}

__attribute__((visibility("default"))) gboolean gnome_print_config_get_int(GnomePrintConfig* config,
                                                                           const guchar* key, gint* value)
{
    const char* text = ConfigValue(config, key);
    if (!text || !value) return FALSE;
    char* end = nullptr;
    const long number = strtol(text, &end, 10);
    // The whole text has to be a number: "72" is accepted, while "612pt" and an empty value are
    // refused. On failure *value keeps what the caller put there.
    if (end == text || *end) return FALSE;
    *value = (gint)number;
    return TRUE;
}

__attribute__((visibility("default"))) gboolean gnome_print_config_get_double(GnomePrintConfig* config,
                                                                              const guchar* key, gdouble* value)
{
    const char* text = ConfigValue(config, key);
    if (!text || !value) return FALSE;
    char* end = nullptr;
    // Reads a decimal point whatever the locale is; strtod would expect a comma under some locales
    // and stop early.
    const double number = g_ascii_strtod(text, &end);
    if (end == text || *end) return FALSE;
    *value = number;
    return TRUE;
}

// Splits a text such as "210mm" into the number 210 and the millimetre entry of kUnits. The number
// is not converted to points; a caller who wants points multiplies by the unit, as LengthOf does.
__attribute__((visibility("default"))) gboolean gnome_print_config_get_length(GnomePrintConfig* config,
                                                                              const guchar* key, gdouble* value,
                                                                              const GnomePrintUnit** unit)
{
    const char* text = ConfigValue(config, key);
    if (!text || !value) return FALSE;
    char* end = nullptr;
    const double number = g_ascii_strtod(text, &end);
    if (end == text) return FALSE;
    const GnomePrintUnit* found = nullptr;
    // What follows the number has to be an abbreviation exactly. A bare "612" or "8.5 in" with a
    // space matches none, and the call answers FALSE.
    for (const GnomePrintUnit& candidate : kUnits)
        if (strcmp(end, reinterpret_cast<const char*>(candidate.abbr)) == 0) found = &candidate;
    if (!found) return FALSE;
    *value = number;
    // The unit points into the static table, so it stays valid and must not be freed. Callers that
    // don't need it may pass null.
    if (unit) *unit = found;
    return TRUE;
}

__attribute__((visibility("default"))) gint gnome_print_beginpage(GnomePrintContext* context, const guchar* name)
{
    if (!context) return -1;
    StandInContext* fields = ContextOf(context);
    // A page that was begun but not shown is discarded here without being saved or counted.
    DropPage(fields);
    // One pixel per point.
    const int width = (int)ceil(LengthOf(fields->config, "Settings.Output.Media.PhysicalSize.Width"));
    const int height = (int)ceil(LengthOf(fields->config, "Settings.Output.Media.PhysicalSize.Height"));
    // A length that is missing or can't be read comes back as 0 and is refused here, as are sizes
    // above 10000 pixels. The context then has no page, so showpage and rgbimage fail with -1
    // until a beginpage succeeds.
    if (width <= 0 || height <= 0 || width > 10000 || height > 10000) return -1;
    fields->page = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
    // A new pixbuf has undefined contents, so the page has to be painted white before anything is
    // drawn on it.
    gdk_pixbuf_fill(fields->page, 0xFFFFFFFF);
    fields->pageName = g_strdup(name ? reinterpret_cast<const char*>(name) : "");
    // Each page starts with a fresh matrix and an empty stack, so a gsave left open on one page
    // can't shift the next.
    fields->ctm = Matrix{1, 0, 0, 1, 0, 0};
    g_array_set_size(fields->saved, 0);
    Log("beginpage %s", fields->pageName);
    return 0;
}

__attribute__((visibility("default"))) gint gnome_print_showpage(GnomePrintContext* context)
{
    if (!context) return -1;
    StandInContext* fields = ContextOf(context);
    if (!fields->page) return -1;
    // Saving comes before DropPage, which frees the images and the name used in the file names and
    // the log.
    SavePixbuf(fields->page, "page", fields->pageName);
    SavePixbuf(fields->lastImage, "image", fields->pageName);
    Log("showpage %s", fields->pageName);
    ++fields->pages;
    // With the page gone, a second showpage without a beginpage in between returns -1 and isn't
    // counted.
    DropPage(fields);
    return 0;
}

__attribute__((visibility("default"))) gint gnome_print_gsave(GnomePrintContext* context)
{
    if (!context) return -1;
    // Only the matrix is saved, as it is the only drawing state kept here.
    g_array_append_val(ContextOf(context)->saved, ContextOf(context)->ctm);
    return 0;
}

__attribute__((visibility("default"))) gint gnome_print_grestore(GnomePrintContext* context)
{
    if (!context) return -1;
    StandInContext* fields = ContextOf(context);
    // A grestore without a matching gsave fails and leaves the current matrix as it is.
    if (fields->saved->len == 0) return -1;
    fields->ctm = g_array_index(fields->saved, Matrix, fields->saved->len - 1);
    g_array_set_size(fields->saved, fields->saved->len - 1);
    return 0;
}

__attribute__((visibility("default"))) gint gnome_print_concat(GnomePrintContext* context, const gdouble* m)
{
    if (!context || !m) return -1;
    StandInContext* fields = ContextOf(context);
    const Matrix c = fields->ctm;
    // The new matrix applies first and the current one after it, so the order of calls matters. A
    // translate by 100, 50 followed by 200 0 0 300 0 0 gives 200 0 0 300 100 50; the other way
    // round the offset is scaled too and becomes 20000, 15000.
    fields->ctm = Matrix{m[0] * c.a + m[1] * c.c, m[0] * c.b + m[1] * c.d,       m[2] * c.a + m[3] * c.c,
                         m[2] * c.b + m[3] * c.d, m[4] * c.a + m[5] * c.c + c.e, m[4] * c.b + m[5] * c.d + c.f};
    Log("concat %g %g %g %g %g %g", m[0], m[1], m[2], m[3], m[4], m[5]);
    return 0;
}

__attribute__((visibility("default"))) gint gnome_print_translate(GnomePrintContext* context, gdouble x, gdouble y)
{
    const gdouble matrix[6] = {1, 0, 0, 1, x, y};
    // Goes through concat, so the log shows "concat 1 0 0 1 x y" and a null context is refused
    // there.
    return gnome_print_concat(context, matrix);
}

__attribute__((visibility("default"))) gint gnome_print_moveto(GnomePrintContext* context, gdouble x, gdouble y)
{
    if (!context) return -1;
    Log("moveto %g %g", x, y);
    return 0;
}

// Text and strokes are only logged: this runtime sends its pages as images.
__attribute__((visibility("default"))) gint gnome_print_show(GnomePrintContext* context, const guchar* text)
{
    if (!context) return -1;
    Log("show %s", text ? reinterpret_cast<const char*>(text) : "");
    return 0;
}

__attribute__((visibility("default"))) gint gnome_print_rect_stroked(GnomePrintContext* context, gdouble x, gdouble y,
                                                                     gdouble width, gdouble height)
{
    if (!context) return -1;
    Log("rect %g %g %g %g", x, y, width, height);
    return 0;
}

__attribute__((visibility("default"))) gint gnome_print_line_stroked(GnomePrintContext* context, gdouble x0,
                                                                     gdouble y0, gdouble x1, gdouble y1)
{
    if (!context) return -1;
    Log("line %g %g %g %g", x0, y0, x1, y1);
    return 0;
}

// The image fills the unit square of the current matrix, its first row at
// the top; each page pixel takes the image pixel under its centre.
__attribute__((visibility("default"))) gint gnome_print_rgbimage(GnomePrintContext* context, const guchar* data,
                                                                 gint width, gint height, gint rowstride)
{
    // Pixels are three bytes, RGB, so a row needs at least width * 3 bytes; a longer rowstride
    // means padding at the end of each row.
    if (!context || !data || width <= 0 || height <= 0 || rowstride < width * 3) return -1;
    StandInContext* fields = ContextOf(context);
    if (!fields->page) return -1;
    Log("rgbimage %d %d", width, height);
    // Only the latest image is kept for "image-NAME.png", while the page keeps the drawing of all
    // of them.
    if (fields->lastImage) g_object_unref(fields->lastImage);
    fields->lastImage = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
    // Copied row by row because the pixbuf pads its rows in its own way, and its rowstride may
    // differ from the caller's.
    for (int row = 0; row < height; ++row)
        memcpy(gdk_pixbuf_get_pixels(fields->lastImage) + row * gdk_pixbuf_get_rowstride(fields->lastImage),
               data + row * rowstride, width * 3);

    const Matrix& m = fields->ctm;
    const double determinant = m.a * m.d - m.b * m.c;
    // A matrix that flattens the square to a line or a point covers no area and can't be inverted.
    // The image still counts as received, but the page stays unchanged.
    if (determinant == 0) return 0;
    const int pageWidth = gdk_pixbuf_get_width(fields->page);
    const int pageHeight = gdk_pixbuf_get_height(fields->page);
    guchar* pixels = gdk_pixbuf_get_pixels(fields->page);
    const int stride = gdk_pixbuf_get_rowstride(fields->page);
    for (int py = 0; py < pageHeight; ++py)
        for (int px = 0; px < pageWidth; ++px) {
            // The page's points run upwards from its bottom edge.
            const double x = px + 0.5 - m.e, y = pageHeight - (py + 0.5) - m.f;
            // The inverse of the 2 by 2 part of the matrix; the offsets e and f were already
            // subtracted above.
            const double u = (m.d * x - m.c * y) / determinant;
            const double v = (-m.b * x + m.a * y) / determinant;
            // floor, not a plain cast: a cast rounds towards zero and would turn -0.3 into column
            // 0, smearing the image's edge one pixel outwards. 1 - v flips the direction, as v
            // grows upwards and image lines run down.
            const int column = (int)floor(u * width), line = (int)floor((1 - v) * height);
            // Page pixels outside the image keep what they had, so several images can share a
            // page.
            if (column < 0 || column >= width || line < 0 || line >= height) continue;
            memcpy(pixels + py * stride + px * 3, data + line * rowstride + column * 3, 3);
        }
    return 0;
}

__attribute__((visibility("default"))) GType gnome_print_dialog_get_type(void)
{
    // Instances need the StandInDialog layout, since the construct function casts to it; a caller
    // may create the object from this type itself and then call construct.
    return stand_in_dialog_get_type();
}

__attribute__((visibility("default"))) void gnome_print_dialog_construct(GnomePrintDialog* dialog, GnomePrintJob* job,
                                                                         const guchar* title, gint flags)
{
    if (!dialog) return;
    StandInDialog* fields = reinterpret_cast<StandInDialog*>(dialog);
    if (job) fields->job = job;
    fields->flags = flags;
    if (title) gtk_window_set_title(GTK_WINDOW(dialog), reinterpret_cast<const char*>(title));
    // The buttons carry the same response ids that NextAnswer returns, so a handler can't tell a
    // scheduled answer from a click.
    gtk_dialog_add_buttons(GTK_DIALOG(dialog), GTK_STOCK_CANCEL, GTK_RESPONSE_CANCEL, GTK_STOCK_PRINT,
                           GTK_RESPONSE_OK, nullptr);
    // Connected before the dialog is returned or shown, so the first "show" already schedules the
    // answer.
    g_signal_connect(dialog, "show", G_CALLBACK(AnswerWhenShown), nullptr);
    g_signal_connect(dialog, "destroy", G_CALLBACK(ForgetAnswer), nullptr);
    Log("dialog %s %d", title ? reinterpret_cast<const char*>(title) : "", flags);
}

__attribute__((visibility("default"))) GtkWidget* gnome_print_dialog_new(GnomePrintJob* job, const guchar* title,
                                                                         gint flags)
{
    GtkWidget* dialog = static_cast<GtkWidget*>(g_object_new(stand_in_dialog_get_type(), nullptr));
    gnome_print_dialog_construct(reinterpret_cast<GnomePrintDialog*>(dialog), job, title, flags);
    return dialog;
}

__attribute__((visibility("default"))) void gnome_print_dialog_construct_range_page(GnomePrintDialog* dialog,
                                                                                    gint flags, gint start, gint end,
                                                                                    const guchar* currentLabel,
                                                                                    const guchar* rangeLabel)
{
    if (!dialog) return;
    Log("range page %d %d %d %s %s", flags, start, end,
        currentLabel ? reinterpret_cast<const char*>(currentLabel) : "",
        rangeLabel ? reinterpret_cast<const char*>(rangeLabel) : "");
}

__attribute__((visibility("default"))) gint gnome_print_dialog_get_range_page(GnomePrintDialog* dialog, gint* start,
                                                                              gint* end)
{
    if (!dialog || !start || !end) return 0;
    int first = 0, last = 0;
    const char* range = getenv("QZ_PRINT_RANGE");
    // Both numbers have to be read: "3" fills only the first, so both go back to 0. "2-5" gives 2
    // and 5 and answers kPrintRangeRange, while "0-0" or no variable answers kPrintRangeCurrent.
    if (!range || sscanf(range, "%d-%d", &first, &last) != 2) first = last = 0;
    *start = first;
    *end = last;
    return first || last ? kPrintRangeRange : kPrintRangeCurrent;
}

}  // extern "C"

namespace {

// Defined down here because it calls gnome_print_config_get_length, while beginpage above needs
// its declaration.
double LengthOf(GnomePrintConfig* config, const char* key)
{
    gdouble value = 0;
    const GnomePrintUnit* unit = nullptr;
    // 0 stands for a length that is missing or unreadable, and beginpage refuses such a page.
    // After a success the unit is set, so it can be used without a check: "210mm" gives 210 * 72 /
    // 25.4, about 595.3 points, which beginpage rounds up to 596 pixels.
    if (!gnome_print_config_get_length(config, reinterpret_cast<const guchar*>(key), &value, &unit)) return 0;
    return value * unit->unittobase;
}

}  // namespace
