/* The last bytes of the image's code (read-only data follows the code, and
 * this object comes last): a raise whose function ends in an epilogue the
 * scan does not know, followed by the first 8 bytes of a handler marker.
 * Read whole, past the end of the code, the marker's kind would be a
 * handler's; the scan must stop at the end instead. */

/* How many bytes the function and the marker take, for the image to check
 * that they end the code: a constant, for the code may not hold an
 * address at its very end (there is nothing there to bind to). */
        .section .rodata.code_end_length, "a", @progbits
        .globl gRaiseAtCodeEndLength
        .balign 4
gRaiseAtCodeEndLength:
        .long gCodeEnd - RaiseAtCodeEnd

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
gCodeEnd:

        .section .note.GNU-stack, "", @progbits
