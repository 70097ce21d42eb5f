#pragma once

// Embeds a file's bytes as read-only data with the assembler's .incbin: a
// start symbol and a 32-bit byte count computed by the assembler, so the size
// always matches the file. Both stay hidden so that the plug-in module does
// not export them. Use at namespace scope: __asm__(KORVALEN_INCBIN(...));
#define KORVALEN_INCBIN(section, symbol, path)                                                              \
    ".pushsection .rodata." section ", \"a\", @progbits\n"                                                  \
    ".balign 16\n"                                                                                          \
    ".globl " symbol "\n"                                                                                   \
    ".hidden " symbol "\n"                                                                                  \
    ".type " symbol ", @object\n" symbol ":\n"                                                              \
    ".incbin \"" path "\"\n"                                                                                \
    ".L" symbol "_end:\n"                                                                                   \
    ".size " symbol ", .L" symbol "_end - " symbol "\n"                                                     \
    ".balign 4\n"                                                                                           \
    ".globl " symbol "_bytes\n"                                                                             \
    ".hidden " symbol "_bytes\n"                                                                            \
    ".type " symbol "_bytes, @object\n" symbol "_bytes:\n"                                                  \
    ".long .L" symbol "_end - " symbol "\n"                                                                 \
    ".size " symbol "_bytes, 4\n"                                                                           \
    ".popsection\n"
