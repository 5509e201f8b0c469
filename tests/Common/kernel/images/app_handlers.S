/* A function with an exception handler, the way compiled code carries it
 * (see qzhandlers.inc): the protected region calls the runtime's quit.
 *
 * int QuitCatchingEnd(int raiseEnd, RuntimeObject** caught): calls
 * ApplicationQuit(0, raiseEnd); returns 1 when its handler ran, and hands
 * out the variable that received the exception (the caller owns that
 * reference).
 *   -4(%ebp)   the stack pointer the handler restores
 *   -8(%ebp)   the variable that receives the exception (starts nil)
 *   -12(%ebp)  1 once the handler ran */
#include "qzhandlers.inc"

        .text
        .globl QuitCatchingEnd
        .type QuitCatchingEnd, @function
QuitCatchingEnd:
        QZ_ENTER_PROTECTED
        pushl 8(%ebp)
        pushl $0
        call ApplicationQuit
        add $8, %esp
        jmp 9f
        QZ_HANDLER -8, -4
        movl $1, -12(%ebp)
9:      QZ_LEAVE_PROTECTED 12

        .section .note.GNU-stack, "", @progbits
