// How long the main loop is held while a styled multi-line field shows a
// file, against a GtkTextView given the same text straight. The files are
// those people open (EverydayTextFiles.h: source code, minified JavaScript,
// JSON, CSV with an encoded field, a log, prose, URLs), single lines of
// words and runs of base64 of 16, 64 and 256 KiB, a screenful of long
// lines, and the file at every bound (FileTextBounds.h); each in a field
// that wraps, 400 x 300, and in one that does not, as large as a 1280 x
// 1024 screen allows. For each case each side gets a new field in a shown
// window, a 50 ms timer starts, and the file is opened: through
// OpenStyledEditField's own call (EditControl::loadFromFile) on our side,
// read and given to gtk_text_buffer_set_text on the other. The main loop
// then runs until the view has measured every line, or for the time given;
// the longest time between two ticks of the timer after the open returned
// is that side's gap. The open itself is the application's call, which
// holds the loop for as long as it takes (our field lays out the lines it
// shows there when the text needs its vertical scroll bar; the straight
// view does so in its first gap): the longer of the open and the gap is
// the longest the loop was held. Then the field is made 40 pixels
// narrower, as a window made narrower by hand makes a field locked to both
// its sides (the view lays its lines out again for the new width), and the
// longest gap of the next two seconds is the last figure. Both views must
// then hold the same text (its characters and lines) before the ratios
// (ours / straight) are printed: of the longest holds, of the gaps, and of
// the gaps once made narrower. A file our side refuses prints "refused"
// with the LastErrorCode it set, and the straight side's figures alone.
// Each side's least figures over its rounds count (a gap the work itself
// makes comes back every round, one a busy machine makes does not), the
// sides taking turns. Needs an X display as large as 1280 x 1024
// (xvfb-run -a -s "-screen 0 1280x1024x24").
//
//   styledfile_bench [seconds [rounds [case]]]
//
// seconds: how long each side is watched after the open at most (default
// 20; 0 watches until every line is measured, minutes for the file at
// every bound); rounds: default 3; case: only the cases whose name holds
// this text.
#define GTK_TEXT_USE_INTERNAL_UNSUPPORTED_API
#include <gtk/gtk.h>
#include <gtk/gtktextlayout.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "BestOfRounds.h"
#include "GtkBench.h"
#include "ProgramTiming.h"
#include "Common/Linux/EditControlGTK.h"
#include "Common/Linux/FolderItemImpUnix.h"
#include "Common/Linux/GTKHelper.h"
#include "Common/controls/EditControl.h"
#include "Common/controls/FileTextBounds.h"
#include "Common/framework/Window.h"
#include "tests/support/EverydayTextFiles.h"
#include "tests/support/WordText.h"

namespace {

// The field of the window the tests open files in, and one as large as a
// 1280 x 1024 screen leaves room for.
const int kSmallWidth = 400, kSmallHeight = 300, kLargeWidth = 1240, kLargeHeight = 960;
// How much narrower a field is made once it has shown its file, as a window
// made narrower by hand makes a field locked to both its sides.
const int kNarrower = 40;

struct Case {
    std::string name;
    std::function<std::string()> text;
    bool wraps;
    int width, height;
};

// Every file in both kinds of field: wrapping, 400 x 300, and not
// wrapping, as large as the screen, where every row shows a line laid out
// whole.
std::vector<Case> Cases()
{
    std::vector<std::pair<std::string, std::function<std::string()>>> files;
    for (const everyday::EverydayFile& file : everyday::EverydayFiles()) {
        const std::string text = file.text;
        files.push_back({file.name, [text] { return text; }});
    }
    for (size_t kib : {16, 64, 256}) {
        const size_t bytes = kib << 10;
        files.push_back({"a line of " + std::to_string(kib) + " KiB of words",
                         [bytes] { return everyday::WordLine(bytes) + "\n"; }});
        files.push_back({"a run of " + std::to_string(kib) + " KiB of base64",
                         [bytes] { return everyday::Base64Run(bytes) + "\n"; }});
    }
    // A screenful of long lines, each laid out whole where the field does
    // not wrap.
    for (size_t kib : {16, 64})
        files.push_back({"64 lines of " + std::to_string(kib) + " KiB of words",
                         [kib] { return WordLines(64, kib << 10); }});
    files.push_back({"the file at every bound", [] { return AtEveryFileTextBound((size_t)kMostFileLineBytes); }});
    std::vector<Case> cases;
    for (const auto& file : files) {
        cases.push_back({file.first + ", wrapping, 400 x 300", file.second, true, kSmallWidth, kSmallHeight});
        cases.push_back({file.first + ", not wrapping, 1240 x 960", file.second, false, kLargeWidth, kLargeHeight});
    }
    return cases;
}

// The ticks of a 50 ms timer: the longest time between two of them since
// `Start`.
struct Ticks {
    double started = 0, last = 0, longest = 0;
    guint source = 0;

    static gboolean Tick(gpointer data)
    {
        Ticks* ticks = static_cast<Ticks*>(data);
        const double now = Now();
        if (now - ticks->last > ticks->longest) ticks->longest = now - ticks->last;
        ticks->last = now;
        return TRUE;
    }
    void Start()
    {
        started = last = Now();
        longest = 0;
    }
};

// What one side did with one case.
struct Outcome {
    double open = 0;     // seconds the open took
    double gap = 0;      // the longest gap after it, seconds
    double watched = 0;  // seconds after the open until every line was measured, or the time given
    bool measured = false;
    double narrowedGap = 0;  // the longest gap in the seconds after the field was made narrower
    long characters = -1, lines = -1;  // what the view holds after the open
    int error = 0;                     // the item's LastErrorCode after the open (our side)

    // The longest the loop was held from the open on: the open itself (the
    // application's call, in which a field may lay out the lines it shows
    // at once) or a gap after it.
    double LongestHold() const { return std::max(open, gap); }
};

// Runs the loop until `done` or until `seconds` have passed (0: no limit);
// the longest gap meanwhile.
template <class Done>
double LongestGapUntil(double seconds, Done done)
{
    Ticks ticks;
    ticks.source = g_timeout_add(50, Ticks::Tick, &ticks);
    ticks.Start();
    while (!done() && (seconds <= 0 || Now() - ticks.started < seconds)) gtk_main_iteration_do(TRUE);
    // The tick still to come counts: the loop may have been held since the
    // last one.
    Ticks::Tick(&ticks);
    g_source_remove(ticks.source);
    return ticks.longest;
}

// Opens the text with `open`, then runs the loop until the view has
// measured every line or `seconds` have passed (0: no limit); then makes
// the field narrower with `narrow` and runs the loop two seconds more.
template <class Open, class Narrow>
Outcome Watch(GtkTextView* view, double seconds, Open open, Narrow narrow)
{
    Settle();
    Outcome outcome;
    // The open holds the loop for as long as it takes: timed apart.
    const double start = Now();
    open();
    outcome.open = Now() - start;
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(view);
    outcome.characters = gtk_text_buffer_get_char_count(buffer);
    outcome.lines = gtk_text_buffer_get_line_count(buffer);
    const double opened = Now();
    outcome.gap = LongestGapUntil(seconds, [&] {
        outcome.measured = view->layout && gtk_text_layout_is_valid(view->layout);
        return outcome.measured;
    });
    outcome.watched = Now() - opened;
    narrow();
    outcome.narrowedGap = LongestGapUntil(2, [] { return false; });
    return outcome;
}

std::string Describe(const Outcome& o)
{
    char text[200];
    snprintf(text, sizeof text, "open %6.0f ms, longest gap %5.0f ms (%s %.0f s), made narrower %5.0f ms",
             o.open * 1e3, o.gap * 1e3, o.measured ? "every line measured in" : "watched for", o.watched,
             o.narrowedGap * 1e3);
    return text;
}

}  // namespace

int main(int argc, char** argv)
{
    if (!StartGtk("styledfile_bench", &argc, &argv)) return 1;
    const double seconds = argc > 1 ? atof(argv[1]) : 20;
    const int rounds = argc > 2 ? atoi(argv[2]) : 3;
    const char* only = argc > 3 ? argv[3] : nullptr;
    const FontStructure font("System", 0);
    char folder[] = "/tmp/styledfile_bench.XXXXXX";
    if (!mkdtemp(folder)) {
        perror("styledfile_bench: mkdtemp");
        return 1;
    }
    printf("load %s\n", LoadAverage().c_str());
    bool allSame = true;
    for (const Case& c : Cases()) {
        if (only && !strstr(c.name.c_str(), only)) continue;
        const std::string path = std::string(folder) + "/file.txt";
        {
            const std::string text = c.text();
            FILE* file = fopen(path.c_str(), "wb");
            if (!file || fwrite(text.data(), 1, text.size(), file) != text.size() || fclose(file) != 0) {
                perror("styledfile_bench: writing the file");
                return 1;
            }
        }
        Window* window = new Window(string("styled file bench"), QZ::Rect{20, 20, (short)(c.height + 40), (short)(c.width + 40)},
                                    Window::kDocumentWindow, true);
        window->AboutToYield();
        Settle();
        const QZ::Rect bounds = {10, 10, (short)(c.height + 10), (short)(c.width + 10)};
        Outcome best[2];
        best[0].gap = best[1].gap = best[0].narrowedGap = best[1].narrowedGap = 1e9;
        for (int round = 0; round < rounds; ++round) {
            for (int turn = 0; turn < 2; ++turn) {
                const int side = (turn + round) % 2;
                Outcome outcome;
                if (side == 0) {
                    EditControl* field =
                        newMultiLineStyledEditControl(nullptr, window, 0, bounds, true, font, true, !c.wraps);
                    FolderItemImpUnix item(string(path.c_str()), nullptr);
                    GtkWidget* scrolled = static_cast<EditControlGTK*>(field)->mWidget;
                    outcome = Watch(GTK_TEXT_VIEW(static_cast<EditControlGTK*>(field)->mTextView), seconds,
                                    [&] { field->loadFromFile(&item); },
                                    [&] { gtk_widget_set_size_request(scrolled, c.width - kNarrower, c.height); });
                    outcome.error = item.mLastErrorCode;
                    field->Close();
                } else {
                    GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
                    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled),
                                                   c.wraps ? GTK_POLICY_NEVER : GTK_POLICY_AUTOMATIC,
                                                   GTK_POLICY_AUTOMATIC);
                    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scrolled), GTK_SHADOW_ETCHED_IN);
                    GtkWidget* view = gtk_text_view_new();
                    gtk_text_view_set_left_margin(GTK_TEXT_VIEW(view), 2);
                    gtk_text_view_set_right_margin(GTK_TEXT_VIEW(view), 2);
                    if (c.wraps) gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(view), GTK_WRAP_WORD);
                    GTKHelper::SetupFont(view, font);
                    gtk_container_add(GTK_CONTAINER(scrolled), view);
                    gtk_fixed_put(GTK_FIXED(window->mWidget), scrolled, bounds.left, bounds.top);
                    gtk_widget_set_size_request(scrolled, c.width, c.height);
                    gtk_widget_show_all(scrolled);
                    outcome = Watch(GTK_TEXT_VIEW(view), seconds, [&] {
                        gchar* bytes = nullptr;
                        gsize length = 0;
                        if (g_file_get_contents(path.c_str(), &bytes, &length, nullptr))
                            gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(view)), bytes,
                                                     (gint)length);
                        g_free(bytes);
                    }, [&] { gtk_widget_set_size_request(scrolled, c.width - kNarrower, c.height); });
                    gtk_widget_destroy(scrolled);
                }
                Settle();
                // The least of each figure over the rounds.
                const double narrowed = std::min(best[side].narrowedGap, outcome.narrowedGap);
                if (outcome.LongestHold() < best[side].LongestHold()) best[side] = outcome;
                best[side].narrowedGap = narrowed;
            }
        }
        window->Close();
        Settle();
        remove(path.c_str());
        const bool refused = best[0].characters == 0;
        const bool same = refused || (best[0].characters == best[1].characters && best[0].lines == best[1].lines);
        allSame = allSame && same;
        char refusal[64];
        snprintf(refusal, sizeof refusal, "refused, LastErrorCode %d", best[0].error);
        printf("%s\n  ours:     %s\n  straight: %s\n", c.name.c_str(), refused ? refusal : Describe(best[0]).c_str(),
               Describe(best[1]).c_str());
        if (refused)
            printf("  (the field keeps its text; past a bound)\n");
        else if (same)
            printf("  ratio of the longest holds %.2f (the gaps %.2f), made narrower %.2f\n",
                   best[0].LongestHold() / best[1].LongestHold(), best[0].gap / best[1].gap,
                   best[0].narrowedGap / best[1].narrowedGap);
        else
            printf("  the views hold different text: no ratio\n");
        fflush(stdout);
    }
    rmdir(folder);
    return allSame ? 0 : 1;
}
