// The GTK port's glue: keys held, character codes, captions, fonts, the
// window z-order, start-up's settings and theme colours, clipboards, and
// the version record of the image's resources. The generic callbacks are
// checked on the windows' input road (framework/WindowTest.cpp).
#include "Common/Linux/GTKHelper.h"
#include "Common/Linux/ResourceManagerElf.h"

#include "Common/files/ResourceManager.h"
#include "Common/framework/SubPane.h"
#include "support/AlertRecorder.h"
#include "support/ChildChecks.h"
#include "support/GtkChecks.h"

#include <gtest/gtest.h>

#include <gdk/gdkkeysyms.h>

#include <string>

namespace {

// Hands the snooper a hand-made event directly, so these checks need no display and no GTK main
// loop. Only the type and key value are filled in; widget and data are null. A snooper's answer of
// 0 tells GTK to go on delivering the key, so each call checks that too.
void Key(GdkEventType type, guint value)
{
    GdkEventKey event = {};
    event.type = type;
    event.keyval = value;
    EXPECT_EQ(GTKHelper::KeySnooperCallBack(nullptr, &event, nullptr), 0) << "the event goes on";
}

TEST(GTKHelperTest, KeysAreHeldFromPressToRelease)
{
    // The held keys live in a static list that outlasts this test. The test therefore starts from
    // nothing held and releases every key it presses, which the counts of 0 below confirm.
    EXPECT_FALSE(GTKHelper::IsKeyDown(53));
    Key(GDK_KEY_PRESS, GDK_KEY_Escape);
    Key(GDK_KEY_PRESS, GDK_KEY_Escape);  // auto-repeat adds nothing
    Key(GDK_KEY_PRESS, 'a');
    EXPECT_EQ(GTKHelper::mKeysPressed.count, 2u);
    EXPECT_TRUE(GTKHelper::IsKeyDown(53)) << "code 53 is Escape";
    EXPECT_TRUE(GTKHelper::IsKeyDown(GDK_KEY_Escape)) << "above 127: a key value";
    EXPECT_TRUE(GTKHelper::IsKeyDown(0)) << "code 0 is the A key, reported small without Shift";
    EXPECT_FALSE(GTKHelper::IsKeyDown('A')) << "a key value is taken as it is";
    Key(GDK_KEY_RELEASE, GDK_KEY_Escape);
    EXPECT_FALSE(GTKHelper::IsKeyDown(53));
    EXPECT_FALSE(GTKHelper::IsKeyDown(10)) << "a code without a key looks for value 0";
    // A code with no key is looked up as value 0, so storing a 0 makes code 10 read as held. The
    // release on the next line but one must take it out again, or the final count would be 1.
    Key(GDK_KEY_PRESS, 0);
    EXPECT_TRUE(GTKHelper::IsKeyDown(10));
    Key(GDK_KEY_RELEASE, 0);
    Key(GDK_KEY_RELEASE, 'a');
    EXPECT_EQ(GTKHelper::mKeysPressed.count, 0u);

    // Shift goes up before the letter: the release comes small.
    Key(GDK_KEY_PRESS, 'S');
    EXPECT_TRUE(GTKHelper::IsKeyDown(1));
    // The list holds 'S' while the release brings 's'. If releases were matched by exact value,
    // the entry would stay, code 1 would read as held from then on, and the count would be 1.
    Key(GDK_KEY_RELEASE, 's');
    EXPECT_FALSE(GTKHelper::IsKeyDown(1));
    EXPECT_EQ(GTKHelper::mKeysPressed.count, 0u);

    // Each row pairs a key code with the key value that must make it read as held. The rows 't'
    // and 'Z' show that a letter counts in either case. Every key is released within its own pass,
    // so a wrong row does not spoil the ones after it.
    struct Row {
        long code;
        guint value;
    } rows[] = {{36, GDK_KEY_Return}, {48, GDK_KEY_Tab},   {76, GDK_KEY_KP_Enter}, {92, GDK_KEY_KP_9},
                {103, GDK_KEY_F11},   {113, GDK_KEY_Pause}, {126, GDK_KEY_Up},      {29, '0'},
                {24, '='},            {27, '-'},            {42, '\\'},            {43, ','},
                {17, 't'},            {6, 'Z'}};
    for (const Row& row : rows) {
        Key(GDK_KEY_PRESS, row.value);
        EXPECT_TRUE(GTKHelper::IsKeyDown(row.code)) << row.code;
        Key(GDK_KEY_RELEASE, row.value);
        EXPECT_FALSE(GTKHelper::IsKeyDown(row.code)) << row.code;
    }
    // Codes 42 and 43 are neighbours, backslash and comma in the rows above. Holding one must not
    // make the other read as held.
    Key(GDK_KEY_PRESS, ',');
    EXPECT_FALSE(GTKHelper::IsKeyDown(42)) << "the comma is not the backslash key";
    Key(GDK_KEY_RELEASE, ',');
}

TEST(GTKHelperTest, CharacterCodesOfKeyValues)
{
    // Main and keypad versions of a key give the same code: Delete and KP_Delete are both 127.
    // Return and KP_Enter are the exception, with 13 and 3. Latin-1 values pass through, as with
    // e-acute, 0xE9. A key with no character of its own keeps the low byte of its value: F1 is
    // 0xFFBE and gives 0xBE.
    const struct {
        guint value;
        unsigned char code;
    } rows[] = {
        {GDK_KEY_ISO_Left_Tab, 9}, {GDK_KEY_Tab, 9},         {GDK_KEY_Return, 13},      {GDK_KEY_KP_Enter, 3},
        {GDK_KEY_Escape, 27},      {GDK_KEY_Home, 1},        {GDK_KEY_KP_Begin, 1},     {GDK_KEY_KP_End, 4},
        {GDK_KEY_Page_Up, 11},     {GDK_KEY_KP_Page_Down, 12}, {GDK_KEY_Left, 28},      {GDK_KEY_KP_Right, 29},
        {GDK_KEY_Up, 30},          {GDK_KEY_KP_Down, 31},    {GDK_KEY_Delete, 127},     {GDK_KEY_KP_Delete, 127},
        {GDK_KEY_KP_Multiply, 42}, {GDK_KEY_KP_Add, 43},     {GDK_KEY_KP_Subtract, 45}, {GDK_KEY_KP_Decimal, 46},
        {GDK_KEY_KP_Divide, 47},   {GDK_KEY_KP_Equal, 61},   {'a', 'a'},                {GDK_KEY_eacute, 0xE9},
        {GDK_KEY_F1, 0xBE},
    };
    for (const auto& row : rows)
        EXPECT_EQ(GTKHelper::GetCharCodeFromKeyCode(row.value, 0), row.code) << std::hex << row.value;
    // Shift and Control together must give both of their bits, 0x1200. The second state has three
    // bits set and gives a single one, 0x800, so the other two are left out rather than passed
    // through.
    EXPECT_EQ(GTKHelper::ModifiersFromState(GDK_SHIFT_MASK | GDK_CONTROL_MASK), 0x1200);
    EXPECT_EQ(GTKHelper::ModifiersFromState(GDK_MOD1_MASK | GDK_LOCK_MASK | GDK_BUTTON1_MASK), 0x800);
}

TEST(GTKHelperTest, CaptionsAndFontNames)
{
    // A single & becomes GTK's mnemonic mark _, a doubled && becomes a plain &, and an underscore
    // already there is doubled so that GTK shows it instead of taking it as a mark. Pairs are
    // taken from the left: in "&&&x" the first two give & and the third gives _.
    const struct {
        const char* caption;
        const char* label;
    } captions[] = {{"Save && Quit", "Save & Quit"}, {"&Open", "_Open"},     {"snake_case", "snake__case"},
                    {"Tail&", "Tail_"},               {"&&&x", "&_x"},       {"", ""}};
    for (const auto& row : captions) {
        const string label = GTKHelper::TranslateMnemonics(string(row.caption));
        EXPECT_STREQ(label.CString(), row.label) << row.caption;
    }
    // The length 7 counts bytes: c, a, f, 0xE9, space, & and x. The space also ends the hex
    // escape, which would otherwise take in any hex digit that followed it.
    string latin = StringFromBytes("caf\xE9 &x", 7, kEncodingISOLatin1);
    EXPECT_EQ(GTKHelper::TranslateMnemonics(latin).GetEncoding(), kEncodingISOLatin1) << "the encoding stays";

    // With true the name goes towards Pango: an empty name or System in any case gives Sans, and
    // others pass unchanged. With false it goes back, and Sans in any case gives System.
    EXPECT_STREQ(GTKHelper::TranslateFontName(string(""), true).CString(), "Sans");
    EXPECT_STREQ(GTKHelper::TranslateFontName(string("system"), true).CString(), "Sans");
    EXPECT_STREQ(GTKHelper::TranslateFontName(string("Serif"), true).CString(), "Serif");
    EXPECT_STREQ(GTKHelper::TranslateFontName(string("SANS"), false).CString(), "System");
    EXPECT_STREQ(GTKHelper::TranslateFontName(string("Serif"), false).CString(), "Serif");
    // Towards Pango 3 is taken off, 20 giving 17, and on the way back it is added, 9 giving 12.
    // Zero and negative sizes give the same 9 as size 12, so no size below 1 comes out of them.
    EXPECT_EQ(GTKHelper::TranslateFontSize(12, true), 9);
    EXPECT_EQ(GTKHelper::TranslateFontSize(0, true), 9);
    EXPECT_EQ(GTKHelper::TranslateFontSize(-4, true), 9);
    EXPECT_EQ(GTKHelper::TranslateFontSize(20, true), 17);
    EXPECT_EQ(GTKHelper::TranslateFontSize(9, false), 12);
}

TEST(GTKHelperTest, WindowZOrder)
{
    // These pointers are made up and point at no window. The test holds only as long as the
    // z-order functions compare and store them without looking inside.
    Window* a = reinterpret_cast<Window*>(0x100);
    Window* b = reinterpret_cast<Window*>(0x200);
    Window* c = reinterpret_cast<Window*>(0x300);
    EXPECT_EQ(GTKHelper::GetMenuWindow(), nullptr);
    GTKHelper::AdjustWindowZOrder(a, GTKHelper::kAddAtFront);
    GTKHelper::AdjustWindowZOrder(b, GTKHelper::kAddAtFront);
    GTKHelper::AdjustWindowZOrder(c, GTKHelper::kAddAtFront);  // c b a
    GTKHelper::AdjustWindowZOrder(c, GTKHelper::kMoveForward);  // first already: nothing
    GTKHelper::AdjustWindowZOrder(a, GTKHelper::kMoveBack);     // last already: nothing
    EXPECT_EQ(GTKHelper::GetWindowZOrder(0), c);
    EXPECT_EQ(GTKHelper::GetWindowZOrder(2), a);
    GTKHelper::AdjustWindowZOrder(a, GTKHelper::kBringToFront);  // a c b
    GTKHelper::AdjustWindowZOrder(c, GTKHelper::kMoveBack);      // a b c
    // With windows listed, the menu window here is the front one; with the empty list at the start
    // it was null.
    EXPECT_EQ(GTKHelper::GetMenuWindow(), a);
    EXPECT_EQ(GTKHelper::GetWindowZOrder(1), b);
    GTKHelper::AdjustWindowZOrder(b, GTKHelper::kRemove);  // a c
    GTKHelper::AdjustWindowZOrder(b, GTKHelper::kRemove);  // not listed: nothing
    EXPECT_EQ(GTKHelper::GetWindowCount(), 2u);
    EXPECT_EQ(GTKHelper::GetWindowZOrder(1), c);
    EXPECT_EQ(GTKHelper::GetWindowZOrder(2), nullptr);
    // The list is static, so the last two windows are taken out too. Left in, the made-up pointers
    // would be met by later code in this process that does look into its windows.
    GTKHelper::AdjustWindowZOrder(a, GTKHelper::kRemove);
    GTKHelper::AdjustWindowZOrder(c, GTKHelper::kRemove);
}

TEST(GTKHelperTest, AVersionRecordCutShortGivesNone)
{
    // Byte 24 announces a text of 5 bytes, but only 'a' and 'b' follow before the record ends at
    // 27. The array is static so that its bytes outlive the test, since nothing here takes the
    // entry out of gResourceManager again.
    static const unsigned char record[24 + 3] = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0,
                                                 5, 0, 0, 0, 6, 0, 0, 0, 5, 'a', 'b'};
    EXPECT_EQ(ResourceManagerElf::GetVersionInfo(), nullptr) << "no record";
    gResourceManager.Add(0x56455253, 0, record, sizeof record, 0);
    EXPECT_EQ(ResourceManagerElf::GetVersionInfo(), nullptr) << "the short version runs past the end";
}

// A new attribute iterator stands on the range that begins at index 0, so only an underline in
// force at the start of the text is found. Indexes are byte offsets: "Hello" and "Plain" both need
// an end of at least 5. An attribute that is present but set to none does not count.
bool UnderlinedFromStart(GtkWidget* label, int end)
{
    PangoAttrIterator* it = pango_attr_list_get_iterator(GTK_LABEL(label)->effective_attrs);
    PangoAttribute* underline = pango_attr_iterator_get(it, PANGO_ATTR_UNDERLINE);
    const bool found = underline && underline->start_index == 0 && (int)underline->end_index >= end &&
                       ((PangoAttrInt*)underline)->value != PANGO_UNDERLINE_NONE;
    pango_attr_iterator_destroy(it);
    return found;
}

// Needs GTK started and GTKHelper::Init done, so StartUp calls it inside its child process. The
// failing ASSERT_NE in it would leave only this function, not the whole child.
void FontsCaptionsAndClipboards()
{
    FontStructure system("System", 12);
    system.bold = system.italic = 1;
    PangoFontDescription* description = GTKHelper::GetPangoFontDescription(system);
    EXPECT_STREQ(pango_font_description_get_family(description), "Sans");
    // Pango counts sizes in units of 1/PANGO_SCALE point, so the 9 that size 12 turns into must be
    // multiplied. Without that the text would be far too small to read. Size 15 below gives 12 in
    // the same way.
    EXPECT_EQ(pango_font_description_get_size(description), 9 * PANGO_SCALE);
    EXPECT_EQ(pango_font_description_get_style(description), PANGO_STYLE_ITALIC);
    EXPECT_EQ(pango_font_description_get_weight(description), PANGO_WEIGHT_BOLD);
    pango_font_description_free(description);
    description = GTKHelper::GetPangoFontDescription(FontStructure("Serif", 15));
    EXPECT_STREQ(pango_font_description_get_family(description), "Serif");
    EXPECT_EQ(pango_font_description_get_size(description), 12 * PANGO_SCALE);
    EXPECT_EQ(pango_font_description_get_style(description), PANGO_STYLE_NORMAL);
    EXPECT_EQ(pango_font_description_get_weight(description), PANGO_WEIGHT_NORMAL);
    pango_font_description_free(description);

    GtkWidget* label = gtk_label_new("Hello");
    // A new widget has only a floating reference and this label goes into no container. Sinking it
    // makes the reference ours, so the label is still valid after gtk_widget_destroy and goes with
    // g_object_unref.
    g_object_ref_sink(label);
    FontStructure underlined("System", 12);
    underlined.underline = 1;
    GTKHelper::SetupFont(label, underlined);
    const PangoFontDescription* applied = gtk_widget_get_modifier_style(label)->font_desc;
    ASSERT_NE(applied, nullptr);
    EXPECT_STREQ(pango_font_description_get_family(applied), "Sans");
    EXPECT_TRUE(UnderlinedFromStart(label, 5)) << "the whole text underlined";
    // The caption becomes "_Open & Save" on its way to GTK, which takes the underscore out of the
    // shown text and makes the letter after it the mnemonic. The key value is reported small,
    // hence o and not O.
    GTKHelper::SetCaption(label, string("&Open && Save"), nullptr);
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(label)), "Open & Save");
    EXPECT_EQ(gtk_label_get_mnemonic_keyval(GTK_LABEL(label)), (guint)GDK_KEY_o);
    // Setting a new text with a font must underline that new text as well, over all its 5 bytes.
    GTKHelper::SetCaption(label, string("Plain"), &underlined);
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(label)), "Plain");
    EXPECT_TRUE(UnderlinedFromStart(label, 5));
    GTKHelper::UnderlineLabel(gtk_button_new());  // not a label: nothing
    gtk_widget_destroy(label);
    g_object_unref(label);

    // Entry 0 is the made-up name System and the fonts of the machine start at 1, so a count above
    // 1 shows that real fonts were found. Asking again must not add them a second time.
    const long count = GTKHelper::GetFontCount();
    EXPECT_GT(count, 1);
    EXPECT_EQ(GTKHelper::GetFontCount(), count) << "listed once";
    EXPECT_STREQ(GTKHelper::GetFontName(0).CString(), "System");
    EXPECT_FALSE(GTKHelper::GetFontName(1).IsEmpty());
    EXPECT_EQ(GTKHelper::GetFontName(1).GetEncoding(), kEncodingASCII);
    // Valid indexes run from 0 to count - 1. Either side of that the answer is an empty name, not
    // an alert or a crash.
    EXPECT_TRUE(GTKHelper::GetFontName(count).IsEmpty());
    EXPECT_TRUE(GTKHelper::GetFontName(-1).IsEmpty());

    EXPECT_EQ(GTKHelper::GetClipboard(), gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
    // With false the name is only looked up. X atoms stay on the server once made, so this name
    // must be one that nothing creates; that is why it differs from QZType below.
    EXPECT_EQ(GTKHelper::GetClipboard(string("QZNoSuchType"), false), nullptr) << "the atom does not exist";
    GtkClipboard* made = GTKHelper::GetClipboard(string("QZType"), true);
    EXPECT_NE(made, nullptr);
    // The atom now exists, so looking it up without creating succeeds. GTK keeps one clipboard
    // object per selection and display, hence the same pointer.
    EXPECT_EQ(GTKHelper::GetClipboard(string("QZType"), false), made);
}

// The pane has neither parent nor window, so both calls must raise their alert and return. The
// alerts are cleared in between because firedOnce would otherwise see the first one too.
void PlacingAPaneWithoutAWindow()
{
    AlertRecorder alerts;
    auto* orphan = new ContainerPane(nullptr, 0, QZ::Rect{0, 0, 20, 20});
    orphan->SetWidget(gtk_button_new());
    GTKHelper::SetupWidget(orphan, true);
    EXPECT_TRUE(alerts.firedOnce("../Common/Linux/GTKHelper", 1109, "window", "No window?  Blasphemy!"));
    alerts.clear();
    GTKHelper::RepositionWidget(orphan);
    EXPECT_TRUE(alerts.firedOnce("../Common/Linux/GTKHelper", 1037, "window", "No window?  Blasphemy!"));
    orphan->Close();
}

void StartUp()
{
    // gtk_init_check answers false where gtk_init would end the program. Code 3 then fails the
    // test's demand for exit code 0, so a display that cannot be opened does not pass for success.
    if (!gtk_init_check(nullptr, nullptr)) exit(3);
    RunChecksInChild([] {
        GTKHelper::Init();
        gchar* font = nullptr;
        g_object_get(gtk_settings_get_default(), "gtk-font-name", &font, nullptr);
        // This is System at size 12 after both translations: Sans for the name and 12 - 3 = 9 for
        // the size.
        EXPECT_STREQ(font, "Sans 9");
        g_free(font);
        GtkStyle* style = gtk_rc_get_style_by_paths(gtk_settings_get_default(), "GtkWidget", "GtkWidget",
                                                    GTK_TYPE_WIDGET);
        if (style) {
            // The components are compared as they stand in the GtkStyle, 16 bits each, so
            // GetThemeColor must not scale them.
            const QZ::RGBColor fill = GTKHelper::GetThemeColor(GTKHelper::kFill);
            EXPECT_EQ(fill.red, style->bg[GTK_STATE_NORMAL].red);
            EXPECT_EQ(fill.blue, style->bg[GTK_STATE_NORMAL].blue);
            EXPECT_EQ(GTKHelper::GetThemeColor(GTKHelper::kHighlight).green, style->bg[GTK_STATE_SELECTED].green);
            EXPECT_EQ(GTKHelper::GetThemeColor(GTKHelper::kText).red, style->text[GTK_STATE_NORMAL].red);
        }
        const QZ::RGBColor none = GTKHelper::GetThemeColor(9);
        EXPECT_EQ(none.red + none.green + none.blue, 0);
        // The key snooper is installed: a key event that GTK handles reaches it.
        GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        // Showing the window realizes it; before that window->window is null and the event would
        // have no GDK window to go to.
        gtk_widget_show(window);
        GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
        // gdk_event_free drops a reference on the event's window. The extra one taken here keeps
        // that from using up the widget's own reference.
        event->key.window = GDK_WINDOW(g_object_ref(window->window));
        event->key.keyval = GDK_KEY_Escape;
        gtk_main_do_event(event);
        EXPECT_TRUE(GTKHelper::IsKeyDown(53));
        event->key.type = GDK_KEY_RELEASE;
        gtk_main_do_event(event);
        EXPECT_FALSE(GTKHelper::IsKeyDown(53));
        gdk_event_free(event);
        gtk_widget_destroy(window);
        FontsCaptionsAndClipboards();
        PlacingAPaneWithoutAWindow();
    });
}

TEST(GTKHelperDeathTest, StartUpSetsTheFontInstallsTheSnooperAndReadsTheTheme)
{
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    // The threadsafe style runs the test program anew for the child, so it starts with GTK not yet
    // initialised and none of the static lists filled by other tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(StartUp(), ::testing::ExitedWithCode(0), "");
}

// gtk_settings_get_default creates the settings when there are none, so calling this is itself a
// first use. Checks on whether they exist must come before it. g_object_get hands over a copy to
// be freed, and a null font is turned into an empty string because std::string must not be built
// from null.
std::string SettingsFont()
{
    gchar* font = nullptr;
    g_object_get(gtk_settings_get_default(), "gtk-font-name", &font, nullptr);
    const std::string name = font ? font : "";
    g_free(font);
    return name;
}

// Start-up leaves GTK's settings (the theme, the rc files) to be made when
// first needed; whatever needs them first, they carry the runtime's font.
void SettingsMadeForTheFirstWidget()
{
    RunGtkChecksInChild([] {
        GTKHelper::Init();
        // Peeking at the class returns null until something has created it and creates nothing
        // itself. Asking GTK for the settings instead would make them and spoil the check.
        EXPECT_EQ(g_type_class_peek(GTK_TYPE_SETTINGS), nullptr) << "made at start-up";
        GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        GtkWidget* label = gtk_label_new("Sans");
        gtk_container_add(GTK_CONTAINER(window), label);
        gtk_widget_show_all(window);
        ASSERT_NE(g_type_class_peek(GTK_TYPE_SETTINGS), nullptr);
        EXPECT_EQ(SettingsFont(), "Sans 9");
        // Reads the font from the style the label really uses, which shows that the setting
        // reached the widgets and was not merely stored.
        gchar* labelFont = pango_font_description_to_string(label->style->font_desc);
        EXPECT_STREQ(labelFont, "Sans 9");
        g_free(labelFont);
        gtk_widget_destroy(window);
    });
}

// The fonts of the screen (Pango) take its settings' font options.
void SettingsMadeForTheScreensFonts()
{
    RunGtkChecksInChild([] {
        GTKHelper::Init();
        EXPECT_GT(GTKHelper::GetFontCount(), 1);
        EXPECT_NE(g_type_class_peek(GTK_TYPE_SETTINGS), nullptr);
        EXPECT_EQ(SettingsFont(), "Sans 9");
    });
}

// The theme colours are read from the style when first asked for.
void SettingsMadeForTheThemeColours()
{
    RunGtkChecksInChild([] {
        GTKHelper::Init();
        EXPECT_EQ(g_type_class_peek(GTK_TYPE_SETTINGS), nullptr) << "made at start-up";
        const QZ::RGBColor fill = GTKHelper::GetThemeColor(GTKHelper::kFill);
        // This must hold before SettingsFont runs, since that call would make the settings and
        // hide that GetThemeColor had not.
        ASSERT_NE(g_type_class_peek(GTK_TYPE_SETTINGS), nullptr);
        EXPECT_EQ(SettingsFont(), "Sans 9");
        GtkStyle* style = gtk_rc_get_style_by_paths(gtk_settings_get_default(), "GtkWidget", "GtkWidget",
                                                    GTK_TYPE_WIDGET);
        // Without a style of the theme for widgets the colours stay black.
        const unsigned short red = style ? style->bg[GTK_STATE_NORMAL].red : 0;
        // The fill comes from the style's bg colours and the frame from its dark ones, both for
        // the normal state.
        const unsigned short green = style ? style->dark[GTK_STATE_NORMAL].green : 0;
        EXPECT_EQ(fill.red, red);
        EXPECT_EQ(GTKHelper::GetThemeColor(GTKHelper::kFrame).green, green);
    });
}

TEST(GTKHelperDeathTest, SettingsWaitForTheirFirstUseAndCarryTheRuntimesFont)
{
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Settings are made once per process, so each kind of first use needs a process of its own.
    // Run in one child, the second and third would find them already there.
    EXPECT_EXIT(SettingsMadeForTheFirstWidget(), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(SettingsMadeForTheScreensFonts(), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(SettingsMadeForTheThemeColours(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
