// Embeds the generated beds. Each gets a start symbol and a 32-bit byte count
// computed by the assembler, so the sizes always match the files. They stay
// hidden so that the plug-in module does not export them.

#define KORVALEN_EMBED(name, file)                                                                          \
    ".pushsection .rodata.korvalen_noisebeds, \"a\", @progbits\n"                                          \
    ".balign 16\n"                                                                                          \
    ".globl korvalen_noisebed_" name "\n"                                                                   \
    ".hidden korvalen_noisebed_" name "\n"                                                                  \
    ".type korvalen_noisebed_" name ", @object\n"                                                           \
    "korvalen_noisebed_" name ":\n"                                                                         \
    ".incbin \"" KORVALEN_NOISEBED_DIR "/" file "\"\n"                                                      \
    ".Lkorvalen_noisebed_" name "_end:\n"                                                                   \
    ".size korvalen_noisebed_" name ", .Lkorvalen_noisebed_" name "_end - korvalen_noisebed_" name "\n"     \
    ".balign 4\n"                                                                                           \
    ".globl korvalen_noisebed_" name "_bytes\n"                                                             \
    ".hidden korvalen_noisebed_" name "_bytes\n"                                                            \
    ".type korvalen_noisebed_" name "_bytes, @object\n"                                                     \
    "korvalen_noisebed_" name "_bytes:\n"                                                                   \
    ".long .Lkorvalen_noisebed_" name "_end - korvalen_noisebed_" name "\n"                                 \
    ".size korvalen_noisebed_" name "_bytes, 4\n"                                                           \
    ".popsection\n"

__asm__(KORVALEN_EMBED("standard", "standard.raw"));
__asm__(KORVALEN_EMBED("radio", "radio.raw"));
__asm__(KORVALEN_EMBED("lamp", "lamp.raw"));
