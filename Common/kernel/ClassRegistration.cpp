// The registration of every framework class at start-up, in the fixed order
// that decides in which order classes enter the registry and their entry
// names enter the dynamic entry table.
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

unsigned char gOKtoCreateObjects;

void CreateApplicationClass()
{
    addIntrinsicClass(NetworkInterfaceClass());
    addIntrinsicClass(QTInstallStatusClass());
    addIntrinsicClass(SystemClass());
    addIntrinsicClass(ReadableInterface());
    addIntrinsicClass(WriteableInterface());
    addIntrinsicClass(ConsoleApplicationClass());
    addIntrinsicClass(StdInputStreamClass());
    addIntrinsicClass(StdOutputStreamClass());
    addIntrinsicClass(ServiceApplicationClass());
    addIntrinsicClass(RegistryItemClass());
    addIntrinsicClass(ThreadClass());
    addIntrinsicClass(SemaphoreClass());
    addIntrinsicClass(CriticalSectionClass());
    addIntrinsicClass(CollectionElementClass());
    addIntrinsicClass(CollectionClass());
    addIntrinsicClass(DateClass());
    CreateDatabaseClasses();
    CreateDataBindClasses();
    addIntrinsicClass(MemoryBlockClass());
    addIntrinsicClass(VariantClass());
    addIntrinsicClass(DictionaryClass());
    addIntrinsicClass(VirtVolClass());
    CreateTextInputStreamClass();
    CreateTextOutputStreamClass();
    CreateBinaryStreamClass();
    CreateResourceForkClass();
    InitBitwiseClass();
    addIntrinsicClass(RandomClass());
    addIntrinsicClass(EndOfLineClass());
    addIntrinsicClass(KeyboardClass());
    addIntrinsicClass(FolderItemClass());
    addIntrinsicClass(TextEncodingClass());
    addIntrinsicClass(TextConverterClass());
    addIntrinsicClass(EncodingsClass());
    addIntrinsicClass(RuntimeDebugClass());
    addIntrinsicClass(ObjectCursorClass());
    InitStyledTextClass();
    AddRuntimeExceptions();
    CreateObject2DClasses();
    addIntrinsicClass(QuitMenuItemClass());
    addIntrinsicClass(PrefsMenuItemClass());
    addIntrinsicClass(AppleMenuItemClass());
    CreateClipboardClass();
    InitFolderItemDialogClasses();
    addIntrinsicClass(MDIWindowClass());
    InitMenuClasses();
    InitMessageDialogClasses();
    addIntrinsicClass(KeyChainClass());
    addIntrinsicClass(KeyChainItemClass());
    addIntrinsicClass(OLEObjectClass());
    addIntrinsicClass(OLEParameterClass());
    RegisterAppleEventClasses();
    addIntrinsicClass(DockItemClass());
    addIntrinsicClass(DragItemClass());
    addIntrinsicClass(ScreenClass());
    addIntrinsicClass(ApplicationClass());
    gOKtoCreateObjects = 1;
}

void CreateControlClasses()
{
    addIntrinsicClass(SocketCoreClass());
    addIntrinsicClass(TCPSocketClass());
    addIntrinsicClass(UDPSocketClass());
    addIntrinsicClass(DatagramClassLookup());
    addIntrinsicClass(ServerSocketClass());
    addIntrinsicClass(OldSocketClass());
    addIntrinsicClass(IPCSocketClass());
    addIntrinsicClass(ObjectClass());
    addIntrinsicClass(TimerClass());
    addIntrinsicClass(SerialControlClass());
    addIntrinsicClass(SerialPortClass());
    addIntrinsicClass(DatabaseQueryClass());
    addIntrinsicClass(RGBSurfaceClass());
    InitPictureClass();
    addIntrinsicClass(GraphicsClass());
    addIntrinsicClass(ControlClass());
    addIntrinsicClass(RectControlClass());
    addIntrinsicClass(ListSelectionProviderClass());
    addIntrinsicClass(ListColumnClass());
    addIntrinsicClass(ListboxClass());
    addIntrinsicClass(OldListboxClass());
    addIntrinsicClass(ListboxActionClass());
    addIntrinsicClass(ListColumnValueProviderClass());
    addIntrinsicClass(CanvasClass());
    addIntrinsicClass(StaticTextClass());
    addIntrinsicClass(ContextualMenuClass());
    addIntrinsicClass(ScrollBarClass());
    addIntrinsicClass(SliderClass());
    addIntrinsicClass(WindowBaseClass());
    addIntrinsicClass(GroupBoxClass());
    addIntrinsicClass(LineClass());
    addIntrinsicClass(OvalClass());
    addIntrinsicClass(RoundRectClass());
    addIntrinsicClass(RectangleClass());
    addIntrinsicClass(EditClass());
    addIntrinsicClass(PagePanelClass());
    addIntrinsicClass(OLEContainerClass());
    addIntrinsicClass(PopupRowTagClass());
    addIntrinsicClass(ProgressBarClass());
    addIntrinsicClass(PaneChildInterface());
    addIntrinsicClass(PrinterSetupClass());
    addIntrinsicClass(MoviePlayerClass());
    addIntrinsicClass(MoviePlayerActionClass());
    addIntrinsicClass(PushButtonClass());
    addIntrinsicClass(CheckBoxClass());
    addIntrinsicClass(RadioButtonClass());
    addIntrinsicClass(PopupMenuClass());
    addIntrinsicClass(ComboBoxClass());
    addIntrinsicClass(NotePlayerClass());
    addIntrinsicClass(MovieClass());
    addIntrinsicClass(SoundClass());
    addIntrinsicClass(StyledTextPrinterClass());
    addIntrinsicClass(TabPanelClass());
    addIntrinsicClass(MouseCursorClass());
    addIntrinsicClass(DataControlActionClass());
    addIntrinsicClass(DataControlClass());
}
