/*
 * Prints by reading each finished off-screen page back as pixels and handing them to a GNOME print
 * job through function pointers found with dlsym. LibraryAvailable fills the shared table sPrint
 * and must have succeeded before an entry is called. OpenJob makes the job, reads its resolutions
 * and margins, sizes a PrintPane from them and begins the first page. From then on EndCurrentPage
 * and BeginNewPage alternate, and EndCurrentPrintJob closes and prints the job. The helper and its
 * page surface point at each other without the helper owning it, so whichever goes first must
 * clear the other's pointer.
 */
#include "Common/Linux/GTKPrintHelper.h"

#include <dlfcn.h>
#include <stdio.h>

#include "Common/Linux/PrintLibrary.h"
#include "Common/graphics/Graphics.h"
#include "Common/graphics/GraphicsObject.h"
#include "Common/graphics/PrintPane.h"
#include "Common/graphics/PrinterSetupObject.h"
#include "Universal/FailedAssertion.h"

namespace {

const char kPrintHelperFile[] = "../Common/Linux/GTKPrintHelper";

// A new entry needs its own Resolve line in ResolveAll, or it stays null while LibraryAvailable
// still answers true.
struct PrintLibraryAPI {
    gnome_print_job_new_fn jobNew;
    gnome_print_job_get_context_fn jobGetContext;
    gnome_print_beginpage_fn beginPage;
    gnome_print_showpage_fn showPage;
    gnome_print_moveto_fn moveTo;
    gnome_print_show_fn show;
    gnome_print_job_close_fn jobClose;
    gnome_print_job_print_to_file_fn jobPrintToFile;
    gnome_print_dialog_new_fn dialogNew;
    gnome_print_job_get_config_fn jobGetConfig;
    gnome_print_config_dump_fn configDump;
    gnome_print_config_get_double_fn configGetDouble;
    gnome_print_config_get_int_fn configGetInt;
    gnome_print_config_get_fn configGet;
    gnome_print_dialog_construct_range_page_fn dialogConstructRangePage;
    gnome_print_dialog_get_type_fn dialogGetType;
    gnome_print_dialog_get_range_page_fn dialogGetRangePage;
    gnome_print_config_get_length_fn configGetLength;
    gnome_print_job_print_fn jobPrint;
    gnome_print_rgbimage_fn rgbImage;
    gnome_print_dialog_construct_fn dialogConstruct;
    gnome_print_gsave_fn gsave;
    gnome_print_grestore_fn grestore;
    gnome_print_concat_fn concat;
    gnome_print_translate_fn translate;
    gnome_print_rect_stroked_fn rectStroked;
    gnome_print_line_stroked_fn lineStroked;
};

PrintLibraryAPI sPrint;
// Set before the first attempt, so that a failed load is remembered as well and not repeated.
bool sPrintTried;
bool sPrintAvailable;
// Pages are named by this counter across every job of the process.
int sPageCounter = 1;

// T is deduced from the table entry, so the cast gives dlsym's untyped pointer whatever type is
// declared there; that type has to match the library's real signature.
template <typename T>
bool Resolve(void* library, const char* name, T* function)
{
    *function = reinterpret_cast<T>(dlsym(library, name));
    return *function != nullptr;
}

bool ResolveAll(void* library)
{
    // Every function is needed: one missing makes printing unavailable.
    bool ok = true;
    // The &= does not short-circuit: the remaining names are looked up even after one is missing.
    ok &= Resolve(library, "gnome_print_job_new", &sPrint.jobNew);
    ok &= Resolve(library, "gnome_print_job_get_context", &sPrint.jobGetContext);
    ok &= Resolve(library, "gnome_print_beginpage", &sPrint.beginPage);
    ok &= Resolve(library, "gnome_print_showpage", &sPrint.showPage);
    ok &= Resolve(library, "gnome_print_moveto", &sPrint.moveTo);
    ok &= Resolve(library, "gnome_print_show", &sPrint.show);
    ok &= Resolve(library, "gnome_print_job_close", &sPrint.jobClose);
    ok &= Resolve(library, "gnome_print_job_print_to_file", &sPrint.jobPrintToFile);
    ok &= Resolve(library, "gnome_print_dialog_new", &sPrint.dialogNew);
    ok &= Resolve(library, "gnome_print_job_get_config", &sPrint.jobGetConfig);
    ok &= Resolve(library, "gnome_print_config_dump", &sPrint.configDump);
    ok &= Resolve(library, "gnome_print_config_get_double", &sPrint.configGetDouble);
    ok &= Resolve(library, "gnome_print_config_get_int", &sPrint.configGetInt);
    ok &= Resolve(library, "gnome_print_config_get", &sPrint.configGet);
    ok &= Resolve(library, "gnome_print_dialog_construct_range_page", &sPrint.dialogConstructRangePage);
    ok &= Resolve(library, "gnome_print_dialog_get_type", &sPrint.dialogGetType);
    ok &= Resolve(library, "gnome_print_dialog_get_range_page", &sPrint.dialogGetRangePage);
    ok &= Resolve(library, "gnome_print_config_get_length", &sPrint.configGetLength);
    ok &= Resolve(library, "gnome_print_job_print", &sPrint.jobPrint);
    ok &= Resolve(library, "gnome_print_rgbimage", &sPrint.rgbImage);
    ok &= Resolve(library, "gnome_print_dialog_construct", &sPrint.dialogConstruct);
    ok &= Resolve(library, "gnome_print_gsave", &sPrint.gsave);
    ok &= Resolve(library, "gnome_print_grestore", &sPrint.grestore);
    ok &= Resolve(library, "gnome_print_concat", &sPrint.concat);
    ok &= Resolve(library, "gnome_print_translate", &sPrint.translate);
    ok &= Resolve(library, "gnome_print_rect_stroked", &sPrint.rectStroked);
    ok &= Resolve(library, "gnome_print_line_stroked", &sPrint.lineStroked);
    return ok;
}

// The library takes its strings as unsigned characters. This only casts, so the text must live as
// long as the call that uses it.
const guchar* Key(const char* key)
{
    return reinterpret_cast<const guchar*>(key);
}

// The configuration's resolution under `key`; 72 when it reads 0 or fails.
long ReadResolution(GnomePrintConfig* config, const char* key)
{
    gint dpi = 0;
    if (!sPrint.configGetInt(config, Key(key), &dpi) || dpi == 0) return 72;
    return dpi;
}

// Applies two upper limits and never raises the value. A maximum of -1 and a null setupValue each
// mean no limit. With 600 read and a setup value of 300, a maximum of -1 gives 300, while a
// maximum of 72 gives 72.
long Lowered(long dpi, long maximum, const int32_t* setupValue)
{
    if (maximum != -1 && dpi > maximum) dpi = maximum;
    if (setupValue && dpi > *setupValue) dpi = *setupValue;
    return dpi;
}

}  // namespace

bool GTKPrintHelper::LibraryAvailable()
{
    if (sPrintTried) return sPrintAvailable;
    sPrintTried = true;
    static const char* const kNames[] = {"libgnomeprintui-2-2.so", "/usr/local/lib/libgnomeprintui-2-2.so",
                                         "/usr/lib/libgnomeprintui-2-2.so"};
    void* library = nullptr;
    // The bare name goes through the loader's own search path; the two fixed paths are tried only
    // when that fails.
    for (const char* name : kNames)
        if ((library = dlopen(name, RTLD_LAZY))) break;
    // The library stays loaded for the life of the process.
    sPrintAvailable = library && ResolveAll(library);
    return sPrintAvailable;
}

// At 72 dots per inch one dot is one point. The maxima start at 72 too, so a printer's higher
// resolution is cut to 72 unless they are changed before a job is opened.
GTKPrintHelper::GTKPrintHelper()
    : mJob(nullptr),
      mContext(nullptr),
      mConfig(nullptr),
      mVerticalResolution(72),
      mHorizontalResolution(72),
      mMaxVerticalResolution(72),
      mMaxHorizontalResolution(72),
      mPrintPane(nullptr)
{
}

GTKPrintHelper::~GTKPrintHelper()
{
    // A page surface still open belongs to a Graphics that outlives us: it
    // must not reach this helper again.
    if (mPrintPane) mPrintPane->mHelper = nullptr;
    ReleaseJob();
}

// Drops the references without closing or printing the job. The nulls make a second call harmless
// and let BeginNewPage and EndCurrentPrintJob return at once.
void GTKPrintHelper::ReleaseJob()
{
    if (mContext) g_object_unref(mContext);
    if (mConfig) g_object_unref(mConfig);
    if (mJob) g_object_unref(mJob);
    mContext = nullptr;
    mConfig = nullptr;
    mJob = nullptr;
}

RuntimeObject* GTKPrintHelper::OpenPrinterDialog(PrinterSetupObject* setup, RuntimeObject*)
{
    return OpenJob(setup, true);
}

RuntimeObject* GTKPrintHelper::OpenPrinter(PrinterSetupObject* setup)
{
    return OpenJob(setup, false);
}

// The order matters: the dialog runs on the new job before its configuration is read, the
// resolutions are set before the page metrics that scale by them, and the pane learns of this
// helper last, so the failure exits before that point finish no job through it.
RuntimeObject* GTKPrintHelper::OpenJob(PrinterSetupObject* setup, bool withDialog)
{
    if (!LibraryAvailable()) return nullptr;
    GnomePrintJob* job = sPrint.jobNew(nullptr);
    if (!job) return nullptr;
    GnomePrintConfig* config = sPrint.jobGetConfig(job);
    GtkWidget* dialog = nullptr;
    if (withDialog) {
        dialog = sPrint.dialogNew(job, Key("Print Dialog"), kPrintDialogRange | kPrintDialogCopies);
        if (dialog) {
            GnomePrintDialog* printDialog = G_TYPE_CHECK_INSTANCE_CAST(dialog, sPrint.dialogGetType(), GnomePrintDialog);
            // The type comes through the table as well, because the library is loaded at run time.
            // The limits 0 and 65535 are the ones that stand for the whole document further down.
            sPrint.dialogConstructRangePage(printDialog, kPrintRangeCurrent | kPrintRangeRange, 0, 65535, Key("None"),
                                            Key("Page Range"));
            gtk_widget_show(dialog);
            // Cancel leaves before the helper's earlier job is touched, so that job stays open;
            // only the new one is dropped.
            if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_CANCEL) {
                gtk_widget_destroy(dialog);
                if (config) g_object_unref(config);
                g_object_unref(job);
                return nullptr;
            }
        }
    }

    // A job still open on this helper is finished first, so that its pages
    // are printed and none of them reaches the new job.
    if (mPrintPane) {
        EndCurrentPage();
        EndCurrentPrintJob();
        mPrintPane->mHelper = nullptr;
        mPrintPane = nullptr;
    }
    ReleaseJob();
    mJob = job;
    mConfig = config;
    mContext = sPrint.jobGetContext(job);

    long horizontal = config ? ReadResolution(config, "Settings.Output.Resolution.DPI.X") : 72;
    long vertical = config ? ReadResolution(config, "Settings.Output.Resolution.DPI.Y") : 72;
    mHorizontalResolution =
        Lowered(horizontal, mMaxHorizontalResolution, setup ? &setup->mHorizontalResolution : nullptr);
    mVerticalResolution = Lowered(vertical, mMaxVerticalResolution, setup ? &setup->mVerticalResolution : nullptr);

    // Copies stay 0 when the configuration is absent or the key cannot be read.
    gint copies = 0;
    if (!config || !sPrint.configGetInt(config, Key("Settings.Output.Job.NumCopies"), &copies)) copies = 0;
    gint first = 0, last = 65535;
    if (dialog) {
        GnomePrintDialog* printDialog = G_TYPE_CHECK_INSTANCE_CAST(dialog, sPrint.dialogGetType(), GnomePrintDialog);
        first = last = 0;
        sPrint.dialogGetRangePage(printDialog, &first, &last);
        // A dialog that reports 0 to 0 has no range chosen, which becomes 0 to 65535, as without a
        // dialog.
        if (first == 0 && last == 0) last = 65535;
    }

    // The surface covers the paper less its margins: paper of 612 by 792 dots with margins of 28
    // on each side gives 556 by 736.
    const QZ::Rect bounds = {0, 0, (int16_t)GetPrintInformation(kPrintHeight),
                             (int16_t)GetPrintInformation(kPrintWidth)};
    PrintPane* pane = new PrintPane(bounds);
    Graphics* context = pane->getGraphics();
    if (!context) {
        delete pane;
        if (dialog) gtk_widget_destroy(dialog);
        return nullptr;
    }
    context->mPrinting = true;
    context->mOwnsPane = true;
    pane->mHorizontalPrintResolution = mHorizontalResolution;
    pane->mVerticalPrintResolution = mVerticalResolution;
    RuntimeObject* object = NewGraphicsObject(context);
    if (!object) {
        if (dialog) gtk_widget_destroy(dialog);
        return nullptr;
    }
    RuntimeGraphics* graphics = reinterpret_cast<RuntimeGraphics*>(object);
    // The copies and the page range are only recorded on the object here; this helper neither
    // repeats nor skips pages by them.
    graphics->mCopies = copies;
    graphics->mFirstPage = first;
    graphics->mLastPage = last;
    if (dialog) gtk_widget_destroy(dialog);
    // From here on releasing the Graphics finishes this job.
    pane->mHelper = this;
    mPrintPane = pane;
    BeginNewPage();
    return object;
}

// The library returns a number and its unit; unittobase converts it to points. A length of 210
// with a factor of 2.8346 gives about 595.27. Without a unit the number is taken as it is.
double GTKPrintHelper::GetValueInProperUnits(const unsigned char* key)
{
    if (!mConfig || !LibraryAvailable()) return 0;
    gdouble value = 0;
    const GnomePrintUnit* unit = nullptr;
    if (!sPrint.configGetLength(mConfig, key, &value, &unit)) return 0;
    return unit ? value * unit->unittobase : value;
}

// There are 72 points to the inch, so 595.27 points at 300 dots per inch come to 2480.3 and are
// cut to 2480.
long GTKPrintHelper::HorizontalDots(const char* key)
{
    return (long)(mHorizontalResolution * GetValueInProperUnits(Key(key)) / 72.0);
}

long GTKPrintHelper::VerticalDots(const char* key)
{
    return (long)(mVerticalResolution * GetValueInProperUnits(Key(key)) / 72.0);
}

// The origin is the corner of the printable area, so left and top are 0 and the paper's own corner
// is negative: a left margin of 28 dots makes kPrintPageLeft -28. Adding that value in the width
// therefore takes the left margin off.
long GTKPrintHelper::GetPrintInformation(ePrinterSetupInfoParam selector)
{
    if (!LibraryAvailable()) return 0;
    switch (selector) {
    case kPrintVerticalResolution: return mVerticalResolution;
    case kPrintHorizontalResolution: return mHorizontalResolution;
    case kPrintLeft:
    case kPrintTop: return 0;
    case kPrintWidth:
        return GetPrintInformation(kPrintPageWidth) - HorizontalDots("Settings.Document.Page.Margins.Right") +
               GetPrintInformation(kPrintPageLeft);
    case kPrintHeight:
        return GetPrintInformation(kPrintPageHeight) - VerticalDots("Settings.Document.Page.Margins.Bottom") +
               GetPrintInformation(kPrintPageTop);
    case kPrintPageLeft: return -HorizontalDots("Settings.Document.Page.Margins.Left");
    case kPrintPageTop: return -VerticalDots("Settings.Document.Page.Margins.Top");
    case kPrintPageWidth: return HorizontalDots("Settings.Output.Media.PhysicalSize.Width");
    case kPrintPageHeight: return VerticalDots("Settings.Output.Media.PhysicalSize.Height");
    case kPrintMaxVerticalResolution: return mMaxVerticalResolution;
    case kPrintMaxHorizontalResolution: return mMaxHorizontalResolution;
    }
    return 0;
}

void GTKPrintHelper::BeginNewPage()
{
    // A context exists only after OpenJob has passed LibraryAvailable, so this test also covers
    // the use of sPrint.
    if (!mContext) return;
    char name[16];
    snprintf(name, sizeof name, "%d", sPageCounter++);
    sPrint.beginPage(mContext, Key(name));
}

void GTKPrintHelper::EndCurrentPage()
{
    if (!mPrintPane) {
        DisplayRuntimeError(4, kPrintHelperFile, __LINE__, "mPrintPane", nullptr);
        return;
    }
    Graphics* gfx = mPrintPane->getGraphics();
    if (!gfx) {
        DisplayRuntimeError(4, kPrintHelperFile, __LINE__, "gfx", nullptr);
        return;
    }
    const int width = mPrintPane->mBounds.right - mPrintPane->mBounds.left;
    const int height = mPrintPane->mBounds.bottom - mPrintPane->mBounds.top;
    GdkDrawable* drawable = gfx->GetGdkDrawable();
    GdkPixbuf* pixels = nullptr;
    // The pixbuf has three bytes per pixel and no alpha, the layout rgbImage reads. If it cannot
    // be made or filled, the page goes on without an image.
    if (drawable && width > 0 && height > 0) {
        pixels = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
        if (pixels && !gdk_pixbuf_get_from_drawable(pixels, drawable, nullptr, 0, 0, 0, 0, width, height)) {
            g_object_unref(pixels);
            pixels = nullptr;
        }
    }
    // The pixels are a copy by now, so the surface is not needed for the rest, and releasing here
    // covers the early return too.
    gfx->Release();
    if (!mContext) {
        if (pixels) g_object_unref(pixels);
        return;
    }
    if (pixels) {
        const double left = GetPrintInformation(kPrintPageLeft);
        const double top = GetPrintInformation(kPrintPageTop);
        // The library draws an image into the unit square, so the matrix stretches that square to
        // the page and moves it in by the margins. A width of 612 with left at -28 gives a scale
        // of 556 and an offset of 28.
        const double matrix[6] = {GetPrintInformation(kPrintPageWidth) + 2 * left, 0, 0,
                                  GetPrintInformation(kPrintPageHeight) + 2 * top, -left, -top};
        sPrint.gsave(mContext);
        sPrint.concat(mContext, matrix);
        sPrint.moveTo(mContext, 0, 0);
        // The row stride is passed because pixbuf rows may be padded beyond width times 3.
        sPrint.rgbImage(mContext, gdk_pixbuf_get_pixels(pixels), width, height, gdk_pixbuf_get_rowstride(pixels));
        sPrint.grestore(mContext);
        g_object_unref(pixels);
    }
    // Reached without pixels as well, so that a page once begun is also ended.
    sPrint.showPage(mContext);
}

// Call it after EndCurrentPage, since the job must be complete when it is closed, and closed
// before it is printed. The references are kept, so the metrics can still be read afterwards.
void GTKPrintHelper::EndCurrentPrintJob()
{
    if (!mJob) return;
    sPrint.jobClose(mJob);
    sPrint.jobPrint(mJob);
}

void GTKPrintHelper::PrintPaneGone(PrintPane* pane)
{
    // A notice from any pane but the current one changes nothing.
    if (mPrintPane == pane) mPrintPane = nullptr;
}
