# The program's main, in a unit of its own.
        .text
        .global _main
_main:
        mov     5, r10
        add     1, r10
        jmp     [lp]
        .data
        .global _count
_count: .long 7
