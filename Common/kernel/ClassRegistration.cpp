// The registration of every framework class at start-up, in the fixed order
// that decides in which order classes enter the registry and their entry
// names enter the dynamic entry table. Each class is registered by its name
// and builder: it is built when first used.
#include "Common/builtins/BuiltinClasses.h"
#include "Common/controls/ControlClasses.h"
#include "Common/database/DatabaseClasses.h"
#include "Common/files/FileClasses.h"
#include "Common/framework/FrameworkClasses.h"
#include "Common/graphics/GraphicsClasses.h"
#include "Common/kernel/ExceptionClasses.h"
#include "Common/kernel/ExceptionRaising.h"
#include "Common/kernel/IntrinsicClasses.h"
#include "Common/kernel/KernelClasses.h"
#include "Common/network/NetworkClasses.h"

// Hands the framework's classes to the class registry in two start-up passes, one for the kernel,
// data, file, menu and desktop classes and one for sockets, graphics and controls. Each pass
// alternates between static tables of name and builder pairs and calls to routines that bring in a
// group of classes, so the place of a table or call in the function decides its place in the
// registration. The tables hold builder addresses, and no builder is called from here. The flag
// defined here is set by the first pass as its last step; the second pass does not touch it.
unsigned char gOKtoCreateObjects;

// The registration is cut into several tables so that the group calls can fall between their rows:
// the database classes, for one, enter after Date and before MemoryBlock. Joining two tables, or
// moving a call past one, changes the order of registration.
void CreateApplicationClass()
{
    // Each row pairs the name a lookup asks for with the function that builds the class. The two
    // need not look alike: StandardInputStream is built by StdInputStreamClass. Renaming a
    // function leaves lookups alone, while changing the string changes the name the class is found
    // by.
    static const IntrinsicClassBuilder kKernelAndConsole[] = {
        {"NetworkInterface", NetworkInterfaceClass},
        {"_QuicktimeInstallStatus", QTInstallStatusClass},
        {"_SystemClass", SystemClass},
        {"Readable", ReadableInterface},
        {"Writeable", WriteableInterface},
        {"ConsoleApplication", ConsoleApplicationClass},
        {"StandardInputStream", StdInputStreamClass},
        {"StandardOutputStream", StdOutputStreamClass},
        {"ServiceApplication", ServiceApplicationClass},
        {"RegistryItem", RegistryItemClass},
        {"Thread", ThreadClass},
        {"Semaphore", SemaphoreClass},
        {"CriticalSection", CriticalSectionClass},
        {"CollectionElement", CollectionElementClass},
        {"Collection", CollectionClass},
        {"Date", DateClass},
    };
    // The array goes in whole, without a count, so a row added to the table needs no number
    // changed here.
    addIntrinsicClasses(kKernelAndConsole);
    CreateDatabaseClasses();
    CreateDataBindClasses();
    static const IntrinsicClassBuilder kBuiltins[] = {
        {"MemoryBlock", MemoryBlockClass},
        {"Variant", VariantClass},
        {"Dictionary", DictionaryClass},
        {"VirtualVolume", VirtVolClass},
    };
    addIntrinsicClasses(kBuiltins);
    CreateTextInputStreamClass();
    CreateTextOutputStreamClass();
    CreateBinaryStreamClass();
    CreateResourceForkClass();
    InitBitwiseClass();
    static const IntrinsicClassBuilder kFilesAndEncodings[] = {
        {"Random", RandomClass},
        {"EndOfLine", EndOfLineClass},
        {"_Keyboard", KeyboardClass},
        {"FolderItem", FolderItemClass},
        {"TextEncoding", TextEncodingClass},
        {"TextConverter", TextConverterClass},
        {"_Encodings", EncodingsClass},
        {"Runtime", RuntimeDebugClass},
        {"ObjectCursor", ObjectCursorClass},
    };
    addIntrinsicClasses(kFilesAndEncodings);
    InitStyledTextClass();
    // The sixteen exception classes of ExceptionClasses.cpp enter at this point, after
    // ObjectCursor and before QuitMenuItem.
    AddRuntimeExceptions();
    CreateObject2DClasses();
    static const IntrinsicClassBuilder kSpecialMenuItems[] = {
        {"QuitMenuItem", QuitMenuItemClass},
        {"PrefsMenuItem", PrefsMenuItemClass},
        {"AppleMenuItem", AppleMenuItemClass},
    };
    addIntrinsicClasses(kSpecialMenuItems);
    CreateClipboardClass();
    InitFolderItemDialogClasses();
    addIntrinsicClass("MDIWindow", MDIWindowClass);
    InitMenuClasses();
    InitMessageDialogClasses();
    static const IntrinsicClassBuilder kInertServices[] = {
        {"KeyChain", KeyChainClass},
        {"KeyChainItem", KeyChainItemClass},
        {"OLEObject", OLEObjectClass},
        {"OLEParameter", OLEParameterClass},
    };
    addIntrinsicClasses(kInertServices);
    RegisterAppleEventClasses();
    static const IntrinsicClassBuilder kDesktop[] = {
        {"DockItem", DockItemClass},
        {"DragItem", DragItemClass},
        {"Screen", ScreenClass},
        {"Application", ApplicationClass},
    };
    addIntrinsicClasses(kDesktop);
    // Set after the last table of this pass has been handed over, so it must stay behind any
    // registration added to this function. It tells nothing about CreateControlClasses.
    gOKtoCreateObjects = 1;
}

// One group call stands between the two tables, so what InitPictureClass registers comes after
// RGBSurface and before Graphics.
void CreateControlClasses()
{
    static const IntrinsicClassBuilder kSocketsAndObjects[] = {
        {"SocketCore", SocketCoreClass},
        {"TCPSocket", TCPSocketClass},
        {"UDPSocket", UDPSocketClass},
        {"Datagram", DatagramClassLookup},
        {"ServerSocket", ServerSocketClass},
        {"Socket", OldSocketClass},
        {"IPCSocket", IPCSocketClass},
        {"Object", ObjectClass},
        {"Timer", TimerClass},
        {"Serial", SerialControlClass},
        {"SerialPort", SerialPortClass},
        {"DatabaseQuery", DatabaseQueryClass},
        {"RGBSurface", RGBSurfaceClass},
    };
    addIntrinsicClasses(kSocketsAndObjects);
    InitPictureClass();
    // The rows need not follow the dependencies between classes, because a builder that needs
    // another class calls that class's builder itself. Control stands well before Window here,
    // although ControlClass calls WindowBaseClass to get the type of its Window property.
    static const IntrinsicClassBuilder kControls[] = {
        {"Graphics", GraphicsClass},
        {"Control", ControlClass},
        {"RectControl", RectControlClass},
        {"listSelectionProvider", ListSelectionProviderClass},
        {"ListColumn", ListColumnClass},
        {"Listbox", ListboxClass},
        {"OldListbox", OldListboxClass},
        {"Sys$ListboxAction", ListboxActionClass},
        {"listColumnValueProvider", ListColumnValueProviderClass},
        {"Canvas", CanvasClass},
        {"StaticText", StaticTextClass},
        {"ContextualMenu", ContextualMenuClass},
        {"ScrollBar", ScrollBarClass},
        {"Slider", SliderClass},
        {"Window", WindowBaseClass},
        {"GroupBox", GroupBoxClass},
        {"Line", LineClass},
        {"Oval", OvalClass},
        {"RoundRectangle", RoundRectClass},
        {"Rectangle", RectangleClass},
        {"EditField", EditClass},
        {"PagePanel", PagePanelClass},
        {"OLEContainer", OLEContainerClass},
        {"sys$popupRowTag", PopupRowTagClass},
        {"ProgressBar", ProgressBarClass},
        {"_PaneChild", PaneChildInterface},
        {"PrinterSetup", PrinterSetupClass},
        {"MoviePlayer", MoviePlayerClass},
        {"MoviePlayerAction", MoviePlayerActionClass},
        {"PushButton", PushButtonClass},
        {"CheckBox", CheckBoxClass},
        {"RadioButton", RadioButtonClass},
        {"PopupMenu", PopupMenuClass},
        {"ComboBox", ComboBoxClass},
        {"NotePlayer", NotePlayerClass},
        {"Movie", MovieClass},
        {"Sound", SoundClass},
        {"StyledTextPrinter", StyledTextPrinterClass},
        {"TabPanel", TabPanelClass},
        {"MouseCursor", MouseCursorClass},
        {"DataControlAction", DataControlActionClass},
        {"DataControl", DataControlClass},
    };
    addIntrinsicClasses(kControls);
}
