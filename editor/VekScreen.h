#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

class VekAudioProcessor;

// The hash step the screen's noise, glitches and textures share.
inline float screenHashMix(uint32_t h) noexcept
{
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return (float)(h & 0xFFFFu) / 65535.0f;
}

// Smooth 2-D value noise in 0..1 on an integer lattice (the PLAY field, the chassis grain).
float valueNoise2D(float p, float q, uint32_t seed) noexcept;

// Distance of a point (nx, ny in -1..1 across the tube) from the tube face's
// edge, in corner radii: 1 on the outline, below 1 on the face. The picture
// and the glass share it so that the glass lines up with the picture's edge.
inline float tubeEdgeDistance(float nx, float ny) noexcept
{
    const float ex = std::abs(nx * (1.0f + 0.045f * ny * ny)) - 0.9732f;
    const float ey = std::abs(ny * (1.0f + 0.045f * nx * nx)) - 0.9609f;
    if (ex > 0.0f && ey > 0.0f)
        return std::sqrt((ex / 0.0268f) * (ex / 0.0268f) + (ey / 0.0391f) * (ey / 0.0391f));
    return std::max(ex / 0.0268f, ey / 0.0391f);
}

// Four dark-shadowed then four light passes of one line of text, height 15,
// as the PLAY page's on-screen display shows it. Leaves the light colour set.
void drawShadowedText(juce::Graphics& g, const juce::String& text, int x, int y, int width,
                      juce::Justification justification);

// The values of one frame that the renderer derives once and the page
// pictures read (content coordinates as in ScreenRow).
struct ScreenFrame
{
    float amount = 0.5f, rate = 0.62f;
    // Power-state factors: switch-on line width, brightness, and the
    // content's vertical and horizontal scale with their inverses.
    float lineWidth = 0.0f, brightness = 1.0f, verticalScale = 1.0f, horizontalScale = 1.0f;
    float iH = 1.0f, iV = 1.0f;
    bool screenOn = false; // on or collapsing: the page is drawn
    int matchState = 0;
    float matchProgress = 0.0f;
    // Pointer in content coordinates, barrel-corrected; valid only over a lit screen.
    bool pointerValid = false;
    float pu = 0.0f, pv = 0.0f;
    float aspect = 1.42f;
    float dotX = 0.0f, dotY = 0.0f; // the PLAY dot
    float aA = 0.0f, aB = 0.0f;     // PLAY field phases
    // Effect pages: raw parameter values and what is derived from them.
    float echo = 0.0f, dlypp = 0.0f, width = 0.5f, imager = 0.0f;
    int division = 0;
    float crossoverX = 0.0f; // crossover frequency on the 30 Hz..18 kHz axis
    float echoDelayMs = 0.0f;
    float corr = 0.0f; // stereo correlation, -1..1
    float tv = 0.0f;   // normalised value of the selected TWEAK item
};

// One picture row as the renderer hands it to the page pictures. Columns
// first..end-1 lie on the tube face; only those are meaningful. The picture
// functions read the coordinate arrays and change red, green and blue
// (floats on a nominal 0..255 scale) in place, so their loops can vectorise.
struct ScreenRow
{
    static constexpr int width = 352;
    int r = 0;
    int first = 0, end = 0;
    float ny = 0.0f;
    std::array<float, width> nx{}, kb{}; // picture-centred x, barrel factor
    std::array<float, width> U{}, V{};   // content coordinates, -1..1, V downwards
    std::array<float, width> xf{}, T{};  // (U + 1) / 2, (V + 1) / 2
    std::array<float, width> red{}, green{}, blue{};
};

// The simulated picture tube in the middle of the editor window. Its parts
// live in separate files by role: VekScreen.cpp (component, power, timer,
// messages), ScreenPages.cpp (the page table, page changes),
// ScreenControls.h (where the pages' controls lie), ScreenFrameRenderer.cpp, ScreenGlass.cpp,
// ScreenPageLayers.cpp (PLAY, SETUP, splash, TWEAK), ScreenEqFxLayers.cpp,
// ScreenPagePictures.cpp, ScreenDisplayData.cpp, ScreenSpectrum.cpp,
// ScreenInput.cpp, ScreenEqEditing.cpp and ScreenMatch.cpp.
//
// Everything runs on the message thread. The members are public because the
// editor, the character display and the listen-and-match analysis read and
// write them directly, as do the tests.
class VekScreen : public juce::Component, private juce::Timer
{
public:
    enum ScreenPage : int
    {
        playPage = 0,
        setupPage = 1,
        scopePage = 2,
        tweakPage = 3,
        eqPage = 4,
        delayPage = 5,
        stereoPage = 6,
        imagerPage = 7,
        numPages = 8
    };

    enum PowerState : int
    {
        offState = 0,
        lineState = 1,  // the switch-on line
        flashState = 2, // the power-on splash
        onState = 3,
        collapseState = 4
    };

    enum ScopeMode : int
    {
        waveView = 0,
        oscilloscopeView = 1,
        ringView = 2
    };

    // The effect pages' controls that a drag can hold.
    enum FxControl : int
    {
        noControl = 0,
        echoControl = 1,
        pingPongControl = 2,
        widthControl = 3,
        crossoverControl = 4,
        imagerControl = 5
    };

    static constexpr int pictureWidth = 352, pictureHeight = 248;
    static constexpr int picturePixels = pictureWidth * pictureHeight; // 87296
    static constexpr int layerWidth = 210, layerHeight = 148;
    static constexpr int layerPixels = layerWidth * layerHeight; // 31080
    static constexpr int spectrumColumns = 352;
    static constexpr int fftSize = 4096;
    static constexpr juce::uint32 messageDurationMs = 1400;

    // A page layer: premultiplied ARGB words, row-major, 210 per row.
    using Layer = std::vector<uint32_t>;

    // What a page is made of: one row per page in `pageTable`
    // (ScreenPages.cpp), read by the page changes, the renderer, the message
    // placement and the mouse handlers. A new page is a row there plus its
    // own drawing and input functions.
    enum DisplayStep : unsigned
    {
        gridLinesStep = 1u << 0,               // updateGridLines, every frame
        eqCurvesStep = 1u << 1,                // updateEqCurves, every frame
        scopeColumnsStep = 1u << 2,            // updateScopeColumns, every frame
        persistenceStep = 1u << 3,             // updatePersistence, every frame while powered
        oscilloscopePersistenceStep = 1u << 4, // the same, in the oscilloscope view only
        spectrumStep = 1u << 5,                // updateSpectrum, every tick while powered
        setupLayerStep = 1u << 6               // the SETUP layer follows automation, every tick
    };
    // How the renderer lays the page's layer over the page's colours.
    enum LayerBlend : int
    {
        noLayer = 0,
        replaceLayer = 1,    // where mostly opaque, the layer replaces the colours
        overLayer = 2,       // drawn over the colours by its alpha
        textLayer = 3,       // the on-screen display's light-or-dark text, over everything
        messageTextLayer = 4 // the same, only while a message is shown
    };
    // A page's base colour down the picture: colour - fall x (V + 1) / 2.
    struct PageColour
    {
        float red, green, blue;
        float redFall, greenFall, blueFall;
    };
    // Where a page shows the screen's messages, in layer units: clear of the page's own texts.
    struct MessagePlace
    {
        int x, y, width;
        juce::Justification justification;
    };
    struct PageRow
    {
        const char* name;      // shown when a right-click or a SETUP button brings the page
        bool announcedOnCycle; // a right-click arriving here shows the name
        int next;              // the page a right-click goes to
        Layer VekScreen::*layer;
        LayerBlend blend;
        bool hasBase; // PLAY has none: its field replaces the colours
        PageColour base;
        void (VekScreen::*picture)(ScreenRow&) const; // per row of the tube face; may be null
        unsigned steps;                               // DisplayStep bits
        MessagePlace message;
        void (VekScreen::*drawOnArrival)();                // may be null
        void (VekScreen::*refreshLayer)();                 // every frame while the screen is on; may be null
        void (VekScreen::*press)(const juce::MouseEvent&); // a left press while on; may be null
        void (VekScreen::*doubleClick)(const juce::MouseEvent&); // may be null
        void (VekScreen::*wheel)(const juce::MouseWheelDetails&);
        // An effect page's texts in the effect layer (drawFxLayer); null elsewhere.
        void (VekScreen::*paintEffectTexts)(juce::Graphics&) const = nullptr; // may be null
    };
    static const std::array<PageRow, numPages> pageTable;
    // The row of a page, held inside the table.
    static const PageRow& pageRow(int page);

    // The SETUP table and the TWEAK items.
    enum SetupRowKind : int
    {
        barRow = 0,
        switchRow = 1,
        choiceRow = 2
    };
    struct SetupRow
    {
        const char* label;
        int parameter; // layout index (param::Index)
        int kind;      // SetupRowKind
    };
    struct TweakItem
    {
        const char* label;
        int parameter; // layout index (param::Index)
    };
    static constexpr int numSetupRows = 22, numVisibleSetupRows = 8, maxSetupScroll = 14;
    static constexpr int numTweakItems = 9;
    static const std::array<SetupRow, numSetupRows> setupRows;
    static const std::array<TweakItem, numTweakItems> tweakItems;
    // The SETUP page's bottom buttons, left to right.
    static const std::array<const char*, 5> setupButtonLabels;

    explicit VekScreen(VekAudioProcessor& processor);
    ~VekScreen() override;

    // ---- Component overrides -----------------------------------------------
    void mouseMove(const juce::MouseEvent&) override;                                      // ScreenInput.cpp
    void mouseExit(const juce::MouseEvent&) override;                                      // ScreenInput.cpp
    void mouseDown(const juce::MouseEvent&) override;                                      // ScreenInput.cpp
    void mouseDrag(const juce::MouseEvent&) override;                                      // ScreenInput.cpp
    void mouseUp(const juce::MouseEvent&) override;                                        // ScreenInput.cpp
    void mouseDoubleClick(const juce::MouseEvent&) override;                               // ScreenInput.cpp
    void mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails&) override; // ScreenInput.cpp
    void paint(juce::Graphics&) override;                                                  // ScreenGlass.cpp

    // ---- Component, power, pages, messages (VekScreen.cpp) -----------------
    void showMessage(const juce::String& text);
    void setPower(bool on);
    void setPage(int newPage);
    void cyclePage();
    // The page on which the drag under way began, -1 while none is.
    int dragPage() const;
    // The editor ticks the screen from its own timer, the screen first, so that
    // a frame and the light it spills onto the chassis are painted together, once.
    void followOwnersTimer() { stopTimer(); }
    void tick() { timerCallback(); }
    // The owner's opaque picture under the screen, with where the screen lies
    // on it: an unscaled paint then lays the glass over it itself and covers
    // its whole bounds, so the owner need not paint there.
    void setBackdrop(const juce::Image& image, juce::Point<int> position);
    bool coversBounds(juce::Graphics& g) const;
    // The millisecond clock every expiry is measured with.
    juce::uint32 now() const { return millisecondClock(); }

    // ---- Page layers: PLAY, SETUP, splash, TWEAK (ScreenPageLayers.cpp) -----
    void drawPlayLayer();
    void drawSetupLayer();
    void drawSplashLayer();
    void drawTweakLayer();

    // ---- Page layers: EQ and effect pages (ScreenEqFxLayers.cpp) -----------
    void drawEqLayer();
    void drawFxLayer();

    // ---- Frame renderer (ScreenFrameRenderer.cpp) --------------------------
    void renderFrame();

    // ---- Glass (ScreenGlass.cpp) --------------------------------------------
    static juce::Path makeScreenOutline(juce::Rectangle<float> area, float inset);

    // ---- Spectrum (ScreenSpectrum.cpp) ---------------------------------------
    void prepareSpectrumBuffers();
    void updateSpectrum();

    // ---- Input (ScreenInput.cpp); positions in component pixels -------------
    int setupButtonAt(juce::Point<float> position) const;
    int setupRowAt(juce::Point<float> position) const;
    void applyXyPad(juce::Point<float> position);
    void applyFxDrag(juce::Point<float> position);

    // ---- Equaliser editing (ScreenEqEditing.cpp) ----------------------------
    int findEqNodeAt(juce::Point<float> position) const;
    void openNodeMenu(int band, juce::Point<float> position);
    int nodeMenuItemAt(juce::Point<float> position) const;
    void applyNodeMenuItem(int item);
    void placeEditBox(int band, juce::Point<float> position);
    int hitTestPopup(juce::Point<float> position) const;
    // ---- Listen and match (ScreenMatch.cpp) ---------------------------------
    void runMatch();

    // ---- Test seams -----------------------------------------------------------
    void tickForTesting() { timerCallback(); }
    void seedRandomForTesting(juce::int64 seed) { random.setSeed(seed); }
    void setClockForTesting(std::function<juce::uint32()> clock) { millisecondClock = std::move(clock); }
    // The glass as plain loops, as on a processor without the vector path.
    void usePortableGlassForTesting(bool portable) { glass.portableOnly = portable; }
    // Counted for the window benchmark.
    int renderedFrames = 0, paintCount = 0;

    // ---- Members, in declaration order ---------------------------------------
    int tweakIndex = 0;
    VekAudioProcessor* processor;
    juce::AudioProcessorValueTreeState* parameters;
    juce::RangedAudioParameter* amountParam = nullptr;
    juce::RangedAudioParameter* rateParam = nullptr;
    int page = setupPage;
    int powerState = offState;
    float stateTime = 0.0f;
    juce::Colour spillTint{0xff000000};
    std::array<uint32_t, 192> spillGrid{}; // 16 x 12, row x 16 + column
    int setupRow = 0;
    int setupHoverButton = -1;
    int setupScroll = 0;
    bool setupBarDrag = false;
    float setupDragStartX = 0.0f;
    float setupDragStartValue = 0.0f;
    juce::RangedAudioParameter* gestureParameter = nullptr;
    std::vector<float> scopeEnvelope;
    std::vector<float> scopeTrace;
    int scopeMode = waveView;
    float scopeLevel = 0.0f;
    std::vector<float> persistence; // empty until first used, then 352 x 248
    float beamPrevX = 0.0f, beamPrevY = 0.0f;
    bool beamPrevValid = false;
    juce::Image picture;
    std::vector<uint32_t> framePixels;  // unpremultiplied ARGB work picture
    std::vector<uint8_t> brightnessMap; // per-pixel brightness, 0..255
    std::vector<float> rowJitter;
    Layer playLayer, setupLayer, splashLayer, tweakLayer, eqLayer, fxLayer;
    // The SCOPE page has no text of its own; its messages come through this one.
    Layer scopeMessageLayer;
    // Frame signatures reach 1e5: kept in double so that small changes still count.
    double eqLayerKey = -1.0e9, fxLayerKey = -1.0e9;
    int fxDragControl = noControl; // FxControl
    bool toastVisible = false;
    float tweakValue = -1.0f;
    juce::StringArray matchLines;
    int matchLinesVersion = 0;
    juce::uint32 matchLinesExpiry = 0;
    std::array<float, fftSize> fftRe{}, fftIm{};
    std::vector<float> hannWindow;
    std::array<float, spectrumColumns> spectrumTarget{};
    std::array<float, spectrumColumns> spectrumShown{}, spectrumPeak{};
    std::array<int, spectrumColumns> spectrumHold{};
    bool spectrumValid = false;
    int eqDragNode = -1; // 0 low cut, 1..8 bands, 9 high cut
    bool tweakDrag = false;
    std::array<float, 352> curveLive{}, curveSet{};
    std::array<float, 10> eqNodeU{}, eqNodeV{};
    std::array<bool, 10> eqNodeShown{}, eqNodeDynamic{};
    int nodeMenuBand = -1;
    int nodeMenuHover = -1;
    int nodeMenuX = 0, nodeMenuY = 0;
    int editBoxBand = -1;
    int editBoxHover = -1;
    int editBoxDrag = -1;
    float editKnobStartValue = 0.0f;
    float editKnobStartY = 0.0f;
    int editBoxX = 0, editBoxY = 0;
    bool editBoxMoving = false;
    float editBoxGrabX = 0.0f, editBoxGrabY = 0.0f;
    int burstFrames = 0, burstRow = 0, burstHeight = 0, burstSeed = 0;
    float burstAmp = 0.0f;
    float animPhase = 0.0f;
    float rollY = 0.0f;
    bool powerOn = false;
    bool xyDragging = false;
    bool offFrameDrawn = false;
    float pointerX = -500.0f, pointerY = -500.0f;
    juce::String toastText;
    juce::uint32 toastExpiry = 0;
    juce::Random random;

    // Derived per frame by the renderer and its display-data steps.
    ScreenFrame frame;
    std::array<float, 3> gridMajor{}; // 100 Hz, 1 kHz, 10 kHz on the frequency axis
    std::array<float, 5> gridMinor{}; // 50, 200, 500, 2000, 5000 Hz
    float lowCutHz = 30.0f, highCutHz = 18000.0f;

private:
    void timerCallback() override;

    // The project's own helpers. Tests reach them through ScreenUnderTest
    // (tests/editor/ScreenUnderTest.h), which names them public.
    friend class ScreenUnderTest;

    // Paints a layer: a fresh transparent 210 x 148 picture, the painter's
    // drawing, then the rows copied into the layer.
    static void paintLayer(Layer& layer, const std::function<void(juce::Graphics&)>& painter);

    // Page pictures (ScreenPagePictures.cpp).
    // One per page, called by renderFrame for every row of the tube face while
    // the screen is on, after the page's base colour is set (PLAY has none:
    // its field replaces the colour). SETUP has no picture.
    void drawPlayPicture(ScreenRow& row) const;
    void drawScopePicture(ScreenRow& row) const;
    void drawTweakPicture(ScreenRow& row) const;
    void drawEqPicture(ScreenRow& row) const;
    void drawDelayPicture(ScreenRow& row) const;
    void drawStereoPicture(ScreenRow& row) const;
    void drawImagerPicture(ScreenRow& row) const;
    // Overlays, on every page: the listen progress bar (while the analysis
    // listens or waits) before the PLAY on-screen display, the pointer sprite
    // (while the pointer is valid) after it.
    void drawListenProgressOverlay(ScreenRow& row) const;
    void drawPointerOverlay(ScreenRow& row) const;

    // Display data (ScreenDisplayData.cpp).
    // Steps of renderFrame, in this order, each only while the screen is on
    // and its page is shown.
    void updateGridLines();    // EQ and IMAGER
    void updateEqCurves();     // EQ: curves, nodes, lowCutHz and highCutHz
    void updateScopeColumns(); // PLAY and SCOPE
    void updatePersistence();  // SCOPE in oscilloscope view, STEREO, while powerOn

    // The EQ branches of the mouse handlers, which ScreenInput.cpp dispatches to.
    void editBoxMouseDown(const juce::MouseEvent&);  // a press while the edit box is open
    void nodeMenuMouseDown(const juce::MouseEvent&); // a press while the node menu is open
    bool eqRightMouseDown(const juce::MouseEvent&);  // true when it opened a node menu
    void eqLeftMouseDown(const juce::MouseEvent&);   // result box, node grab
    void dragEqNode(const juce::MouseEvent&);
    void turnEditBoxKnob(const juce::MouseEvent&);
    void moveEditBox(const juce::MouseEvent&);
    void eqMouseDoubleClick(const juce::MouseEvent&);
    void eqMouseWheelMove(const juce::MouseWheelDetails&);

    // Ends a drag begun on another page than the one now shown, with its gestures.
    void endDragLeftOnOtherPage();
    void drawScopeMessageLayer(); // ScreenPageLayers.cpp
    // The current message in the PLAY page's style, at the page's message
    // place; draws nothing while no message is shown.
    void drawMessageOverlay(juce::Graphics& g, int page) const;
    // A position in the units the pages are laid out in; a screen without
    // size counts as one pixel wide and high (ScreenInput.cpp).
    struct PointerUnits
    {
        float lx, ly; // layer units, 210 x 148
        float u, v;   // u 0..1 across, v -1 (top) .. 1 (bottom)
    };
    PointerUnits pointerUnitsAt(juce::Point<float> position) const;

    // Steps of renderFrame (ScreenFrameRenderer.cpp), in this order.
    struct SpillSums;
    void readFrameInputs();
    void updateShownPageData(); // the page's display-data steps and its layer
    void placePointer();
    void composeRows();
    void addGlitches(); // while the splash or the page shows
    void drawBurst();
    void copyThroughTube(SpillSums& sums);
    void spillColours(const SpillSums& sums);
    // The row by power state, within composeRows.
    static void fillRow(ScreenRow& row, float red, float green, float blue);
    void drawSwitchOnLine(ScreenRow& row, const float* barrel) const;
    void drawSplashRow(ScreenRow& row, float widest) const;
    void drawPageRow(ScreenRow& row, float widest) const;

    // Layers that follow the frame: redrawn when what they show moved.
    void refreshTweakLayer(); // ScreenPageLayers.cpp
    void refreshEqLayer();    // ScreenEqFxLayers.cpp
    void refreshFxLayer();    // ScreenEqFxLayers.cpp
    // The effect pages' texts (ScreenEqFxLayers.cpp).
    void paintDelayTexts(juce::Graphics& g) const;
    void paintStereoTexts(juce::Graphics& g) const;
    void paintImagerTexts(juce::Graphics& g) const;

    // The pages' input (ScreenInput.cpp): a left press while the screen is on,
    // the SETUP page's double click and wheel.
    void pressPlay(const juce::MouseEvent&);
    void pressSetup(const juce::MouseEvent&);
    void pressSetupRow(int row, juce::Point<float> position); // a switch or choice flips, a bar starts a drag
    void pressScope(const juce::MouseEvent&);
    void pressTweak(const juce::MouseEvent&);
    void pressDelay(const juce::MouseEvent&);
    void pressStereo(const juce::MouseEvent&);
    void pressImager(const juce::MouseEvent&);
    void beginFxDrag(int control, juce::Point<float> position);
    void setupMouseDoubleClick(const juce::MouseEvent&);
    void scrollSetup(const juce::MouseWheelDetails&);
    // The steps of mouseDown before a page's own press.
    bool pressOpenEqPopup(const juce::MouseEvent&);
    bool pressRightButton(const juce::MouseEvent&);

    // Where the PLAY dot is drawn: the inverse of applyXyPad, or under the
    // pointer while the pad is dragged (ScreenInput.cpp).
    juce::Point<float> xyPadDot(const ScreenFrame& f) const;
    // Redraws what carries the message when it appears or goes.
    void messageChanged();
    // The composed glass, over the backdrop where the screen covers its bounds.
    void drawComposed(juce::Graphics& g);
    // Whether what the SETUP layer shows changed since the timer last drew it.
    bool setupLayerChanged();

    // What the SETUP layer showed when the timer last drew it.
    struct SetupShown
    {
        std::array<float, numSetupRows> values{};
        int scroll = -1, row = -1, hover = -2, bankVersion = -1;
        bool listening = false, toast = false;
        juce::String toastText;

        bool operator==(const SetupShown& other) const
        {
            return values == other.values && scroll == other.scroll && row == other.row &&
                   hover == other.hover && bankVersion == other.bankVersion && listening == other.listening &&
                   toast == other.toast && toastText == other.toastText;
        }
    };
    SetupShown setupShown;

    std::function<juce::uint32()> millisecondClock{[] { return juce::Time::getMillisecondCounter(); }};

    // What the glass keeps between paints (ScreenGlass.cpp): the parts that
    // depend only on the size, and work pictures reused every frame.
    struct GlassCache
    {
        int width = -1, height = -1;
        juce::Image composed;
        std::vector<uint16_t> overlay;        // the glass over the picture: premultiplied A, R, G, B planes
        std::vector<uint16_t> scaled;         // the stretched picture, likewise
        std::vector<int> columnTaps, rowTaps; // per output column and row: 8.8 fixed-point source position
        std::vector<uint32_t> rowBlend;       // two source rows blended, 4 channels per source column
        // The vectorised path's own: per four output columns the source column
        // they start from, the byte shuffle that picks each column's two taps
        // and their weights; one row of two source rows blended, per channel;
        // a ring of stretched rows with the glow copies' terms.
        bool vectorised = false, portableOnly = false;
        std::vector<int> blockBase, blockWeights;
        std::vector<uint8_t> blockShuffle;
        std::vector<uint16_t> across, ring;
        std::vector<uint8_t> overlayBytes;
        juce::Image opaque; // the glass over the backdrop, RGB
    };
    GlassCache glass;
    juce::Image backdrop;
    juce::Point<int> backdropPosition;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VekScreen)
};
