/* The floor an application's start-up is measured against: a plain program
 * that initialises GTK as the runtime does (the locale, then gtk_init, which
 * opens the display), says it started and exits. */
#include <gtk/gtk.h>
#include <stdio.h>

int main(int argc, char** argv)
{
    gtk_set_locale();
    if (!gtk_init_check(&argc, &argv)) return 2;
    printf("started\n");
    return 0;
}
