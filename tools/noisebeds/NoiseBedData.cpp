// Embeds the generated beds.
#include "tools/embed/Incbin.h"

// Gives the three beds a common section and symbol prefix; both arguments must be string literals
// to be joined.
#define KORVALEN_EMBED_BED(name, file)                                                                      \
    KORVALEN_INCBIN("korvalen_noisebeds", "korvalen_noisebed_" name, KORVALEN_NOISEBED_DIR "/" file)

__asm__(KORVALEN_EMBED_BED("standard", "standard.raw"));
__asm__(KORVALEN_EMBED_BED("radio", "radio.raw"));
__asm__(KORVALEN_EMBED_BED("lamp", "lamp.raw"));
