/* The switch between the stacks of two cooperative threads.
 *
 * void SwitchThreadContext(RuntimeThread* from, RuntimeThread* to)
 *
 * Saves the stack pointer, the frame pointer and the callee-saved registers
 * EBX, ESI and EDI into `from` (words 1 to 5 of the record), loads `to`'s and
 * returns to the address on top of `to`'s stack: for a thread that switched
 * out before, the point after its own call of this routine; for a new
 * thread, its entry. Everything else belongs to the caller under cdecl, so
 * nothing else is kept. Word 0 of the record is the stack base, which this
 * routine leaves alone. */
        .text
        .globl SwitchThreadContext
        .type SwitchThreadContext, @function
SwitchThreadContext:
        mov 4(%esp), %eax
        mov 8(%esp), %edx
        mov %esp, 4(%eax)
        mov %ebp, 8(%eax)
        mov %ebx, 12(%eax)
        mov %esi, 16(%eax)
        mov %edi, 20(%eax)
        mov 4(%edx), %esp
        mov 8(%edx), %ebp
        mov 12(%edx), %ebx
        mov 16(%edx), %esi
        mov 20(%edx), %edi
        ret
        .size SwitchThreadContext, .-SwitchThreadContext

        .section .note.GNU-stack, "", @progbits
