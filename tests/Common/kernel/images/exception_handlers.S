/* Functions with exception handlers, written the way compiled code carries
 * them: a protected region around a call, then a handler marker and the
 * handler's code. The code between each call site and its handler keeps
 * clear of bytes the runtime's scan reads as jumps or epilogues.
 *
 * Frame of the functions with a handler:
 *   -4(%ebp)   the stack pointer the handler restores
 *   -8(%ebp)   the variable that receives the exception (starts nil)
 *   -12(%ebp)  which handler ran: 0 none, 1 the expected one, 3 a wrong one
 * They return that number and hand the variable's value out through their
 * last argument (the caller then owns the variable's reference). */
#include "qzhandlers.inc"

        .text

/* int CatchInDirectCaller(RuntimeObject* exception, RuntimeObject** caught):
 * the handler is in the raiser's direct caller. */
        .globl CatchInDirectCaller
        .type CatchInDirectCaller, @function
CatchInDirectCaller:
        QZ_ENTER_PROTECTED
        pushl 8(%ebp)
        call RuntimeRaiseException
        add $4, %esp
        jmp 9f
        QZ_HANDLER -8, -4
        movl $1, -12(%ebp)
9:      QZ_LEAVE_PROTECTED 12

/* void RaiseAndGoOn(RuntimeObject* exception, int* finished): no handler;
 * after the raise returns it goes on to its end and sets *finished. */
        .globl RaiseAndGoOn
        .type RaiseAndGoOn, @function
RaiseAndGoOn:
        push %ebp
        mov %esp, %ebp
        pushl 8(%ebp)
        call RuntimeRaiseException
        add $4, %esp
        mov 12(%ebp), %eax
        movl $1, (%eax)
        leave
        ret

/* int CatchTwoFramesUp(RuntimeObject* exception, int* innerFinished,
 *                      RuntimeObject** caught):
 * the raise happens one compiled frame further down, in RaiseAndGoOn. */
        .globl CatchTwoFramesUp
        .type CatchTwoFramesUp, @function
CatchTwoFramesUp:
        QZ_ENTER_PROTECTED
        pushl 12(%ebp)
        pushl 8(%ebp)
        call RaiseAndGoOn
        add $8, %esp
        jmp 9f
        QZ_HANDLER -8, -4
        movl $1, -12(%ebp)
9:      QZ_LEAVE_PROTECTED 16

/* int CatchAfterNestedRegion(RuntimeObject* exception, RuntimeObject** caught):
 * after the call site come a nested region's start, that region's handler
 * (3, wrong), its end, and the handler of the call's region (1). */
        .globl CatchAfterNestedRegion
        .type CatchAfterNestedRegion, @function
CatchAfterNestedRegion:
        QZ_ENTER_PROTECTED
        pushl 8(%ebp)
        call RuntimeRaiseException
        add $4, %esp
        jmp 9f
        QZ_NESTED_START
        mov $0, %eax
        jmp 9f
        QZ_HANDLER 0, -4
        movl $3, -12(%ebp)
        jmp 9f
        QZ_NESTED_END
        QZ_HANDLER -8, -4
        movl $1, -12(%ebp)
9:      QZ_LEAVE_PROTECTED 12

/* int CatchWithoutVariable(RuntimeObject* exception, RuntimeObject** caught):
 * a handler that keeps no variable; *caught gets the (untouched) slot. */
        .globl CatchWithoutVariable
        .type CatchWithoutVariable, @function
CatchWithoutVariable:
        QZ_ENTER_PROTECTED
        pushl 8(%ebp)
        call RuntimeRaiseException
        add $4, %esp
        jmp 9f
        QZ_HANDLER 0, -4
        movl $1, -12(%ebp)
9:      QZ_LEAVE_PROTECTED 12

/* int CatchNilObject(RuntimeObject** caught): the runtime raises. */
        .globl CatchNilObject
        .type CatchNilObject, @function
CatchNilObject:
        QZ_ENTER_PROTECTED
        call RuntimeNilObject
        jmp 9f
        QZ_HANDLER -8, -4
        movl $1, -12(%ebp)
9:      QZ_LEAVE_PROTECTED 8

/* int CatchFailedCast(RuntimeObject* object, RuntimeClass* cls,
 *                     RuntimeObject** caught) */
        .globl CatchFailedCast
        .type CatchFailedCast, @function
CatchFailedCast:
        QZ_ENTER_PROTECTED
        pushl 12(%ebp)
        pushl 8(%ebp)
        call RuntimeCheckCast
        add $8, %esp
        jmp 9f
        QZ_HANDLER -8, -4
        movl $1, -12(%ebp)
9:      QZ_LEAVE_PROTECTED 16

/* void ReraiseFromHandler(RuntimeObject* exception): catches without a
 * variable and raises the exception again from its handler. */
        .globl ReraiseFromHandler
        .type ReraiseFromHandler, @function
ReraiseFromHandler:
        QZ_ENTER_PROTECTED
        pushl 8(%ebp)
        call RuntimeRaiseException
        add $4, %esp
        jmp 9f
        QZ_HANDLER 0, -4
        pushl 8(%ebp)
        call RuntimeReraiseException
        add $4, %esp
9:      leave
        ret

/* int CatchReraised(RuntimeObject* exception, RuntimeObject** caught) */
        .globl CatchReraised
        .type CatchReraised, @function
CatchReraised:
        QZ_ENTER_PROTECTED
        pushl 8(%ebp)
        call ReraiseFromHandler
        add $4, %esp
        jmp 9f
        QZ_HANDLER -8, -4
        movl $1, -12(%ebp)
9:      QZ_LEAVE_PROTECTED 12

/* void RaiseOnly(RuntimeObject* exception) */
        .globl RaiseOnly
        .type RaiseOnly, @function
RaiseOnly:
        push %ebp
        mov %esp, %ebp
        pushl 8(%ebp)
        call RuntimeRaiseException
        leave
        ret

/* int CatchAroundHostCall(void (*hostCall)(void (*)(RuntimeObject*), RuntimeObject*),
 *                         RuntimeObject* exception, RuntimeObject** caught):
 * the host's function calls RaiseOnly back, so runtime frames lie between
 * the raise and this handler. */
        .globl CatchAroundHostCall
        .type CatchAroundHostCall, @function
CatchAroundHostCall:
        QZ_ENTER_PROTECTED
        pushl 12(%ebp)
        push $RaiseOnly
        call *8(%ebp)
        add $8, %esp
        jmp 9f
        QZ_HANDLER -8, -4
        movl $1, -12(%ebp)
9:      QZ_LEAVE_PROTECTED 16

        .section .note.GNU-stack, "", @progbits
