/* Reading and answering the runtime's fatal dialog (the one an unhandled
 * exception brings up) from a GTK timeout of the image: the dialog is the
 * window holding the grab. Its icon and texts are drawn, so they are read
 * from the dialog record the window shows (icon at 12, message at 20,
 * explanation at 24); its action button is then pressed. Start it with
 * g_timeout_add(20, AnswerDialog, 0) before what brings the dialog up. For
 * test images that run as applications (include after qzimage.h). */
#ifndef FATAL_DIALOG_H
#define FATAL_DIALOG_H

int printf(const char*, ...);
int strcmp(const char*, const char*);

/* GTK and glib. */
typedef struct GList {
  void* data;
  struct GList* next;
  struct GList* prev;
} GList;
unsigned g_timeout_add(unsigned interval, int (*function)(void*), void* data);
void g_list_free(GList*);
GList* g_list_last(GList*);
void* g_object_get_data(void*, const char*);
void* gtk_grab_get_current(void);
const char* gtk_window_get_title(void*);
GList* gtk_container_get_children(void*);
const char* gtk_widget_get_name(void*);
int gtk_widget_activate(void*);

/* The text with its CRs and LFs shown as \r and \n, so a line stays one
 * line. */
static void PrintEscaped(const char* text) {
  for (; *text; ++text) {
    if (*text == '\r')
      printf("\\r");
    else if (*text == '\n')
      printf("\\n");
    else
      printf("%c", *text);
  }
}

static void PrintText(const char* name, const void* record) {
  printf("dialog %s [", name);
  PrintEscaped(QZ_TEXT(record));
  printf("]\n");
}

/* Prints the dialog's title, whether it shows an icon, its message and its
 * explanation, then "dialog answered", and presses its button; keeps
 * polling (answers 1) while no dialog is up. */
static int AnswerDialog(void* data) {
  void* dialog = gtk_grab_get_current();
  const char* fields;
  GList* outer;
  GList* inBox;
  GList* children;
  GList* child;
  void* button = 0;
  (void)data;
  if (!dialog) return 1; /* not up yet */
  printf("dialog title [%s]\n", gtk_window_get_title(dialog));
  fields = g_object_get_data(dialog, "qz-message-dialog");
  if (*(const int*)(fields + 12) != -1) printf("dialog icon\n");
  PrintText("Message", *(void* const*)(fields + 20));
  PrintText("Explanation", *(void* const*)(fields + 24));
  /* The buttons sit in the GtkFixed, the last child of the window's box. */
  outer = gtk_container_get_children(dialog);
  inBox = gtk_container_get_children(outer->data);
  children = gtk_container_get_children(g_list_last(inBox)->data);
  for (child = children; child; child = child->next)
    if (strcmp(gtk_widget_get_name(child->data), "ActionButton") == 0) button = child->data;
  g_list_free(children);
  g_list_free(inBox);
  g_list_free(outer);
  printf("dialog answered\n");
  gtk_widget_activate(button);
  return 0;
}

#endif
