/* The last bytes of the image's code (read-only data follows the code, and
 * this object comes last): a raise whose function ends in an epilogue the
 * scan does not know, followed by the first 8 bytes of a handler marker.
 * Read whole, past the end of the code, the marker's kind would be a
 * handler's; the scan must stop at the end instead. */
        .section .rodata.zz_code_end, "a", @progbits

/* void RaiseAtCodeEnd(RuntimeObject* exception) */
        .globl RaiseAtCodeEnd
        .type RaiseAtCodeEnd, @function
RaiseAtCodeEnd:
        push %ebp
        mov %esp, %ebp
        pushl 8(%ebp)
        call RuntimeRaiseException
        mov %ebp, %esp
        pop %ebp
        ret $0
        .byte 0xE9, 0x0E, 0x00, 0x00, 0x00, 0x11, 0x04, 0x00
        .globl gCodeEnd
gCodeEnd:

        .section .note.GNU-stack, "", @progbits
