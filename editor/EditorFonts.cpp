#include "editor/EditorFonts.h"

extern "C"
{
extern const unsigned char korvalen_font_mono_bold[];
extern const unsigned int korvalen_font_mono_bold_bytes;
extern const unsigned char korvalen_font_sans_bold[];
extern const unsigned int korvalen_font_sans_bold_bytes;
}

namespace editorfonts
{
namespace
{
// Built on first use, never at load time, and released with the framework's
// other shared objects when the last plug-in instance shuts it down, so no
// typeface outlives the font engine it belongs to.
class EmbeddedFaces : private juce::DeletedAtShutdown
{
public:
    EmbeddedFaces()
        : monospace(juce::Typeface::createSystemTypefaceFor(korvalen_font_mono_bold,
                                                             (size_t)korvalen_font_mono_bold_bytes)),
          sans(juce::Typeface::createSystemTypefaceFor(korvalen_font_sans_bold, (size_t)korvalen_font_sans_bold_bytes))
    {
    }

    ~EmbeddedFaces() override { clearSingletonInstance(); }

    juce::Typeface::Ptr monospace, sans;

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL(EmbeddedFaces)
};

JUCE_IMPLEMENT_SINGLETON(EmbeddedFaces)
} // namespace

juce::Typeface::Ptr monospaceTypeface() { return EmbeddedFaces::getInstance()->monospace; }

juce::Typeface::Ptr sansTypeface() { return EmbeddedFaces::getInstance()->sans; }

juce::Font make(const juce::String& family, float height, int styleFlags)
{
    juce::ignoreUnused(styleFlags);
    auto face = family == "Consolas" ? monospaceTypeface() : sansTypeface();
    return juce::Font(face).withHeight(height);
}
} // namespace editorfonts
