// Embeds the editor's two typefaces.
#include "tools/embed/Incbin.h"

// Puts both font files in one read-only section; the directory macro must expand to a string
// literal.
__asm__(KORVALEN_INCBIN("korvalen_fonts", "korvalen_font_mono_bold", KORVALEN_FONT_DIR "/DejaVuSansMono-Bold.ttf"));
__asm__(KORVALEN_INCBIN("korvalen_fonts", "korvalen_font_sans_bold", KORVALEN_FONT_DIR "/DejaVuSans-Bold.ttf"));
