/* A protected region around a call, the way compiled code carries one (see
 * qzhandlers.inc), for the images that catch around a call (threads_image.c,
 * first_raise_image.c).
 *
 * int CallCatching(void (*body)(void* argument, RuntimeObject** caught),
 *                  void* argument, RuntimeObject** caught):
 * calls body(argument, &variable), where the variable is the one the
 * handler's exception is stored in (so the body sees at once that an
 * exception is on its way to this handler); returns 1 when the handler ran
 * and hands out the variable (the caller owns that reference). The frame
 * is QZ_ENTER_PROTECTED's; its result word is 1 once the handler ran. */
#include "qzhandlers.inc"

        .text
        .globl CallCatching
        .type CallCatching, @function
CallCatching:
        QZ_ENTER_PROTECTED
        lea -8(%ebp), %eax
        push %eax
        pushl 12(%ebp)
        call *8(%ebp)
        add $8, %esp
        jmp 9f
        QZ_HANDLER -8, -4
        movl $1, -12(%ebp)
9:      QZ_LEAVE_PROTECTED 16

        .section .note.GNU-stack, "", @progbits
