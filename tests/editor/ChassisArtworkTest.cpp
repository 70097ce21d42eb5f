/*
 * Checks the painted chassis and the light that the screen and lamps throw on it, by rendering in
 * software and reading pixels back. The chassis tests call the renderer or draw one part over a
 * plain panel and compare that with a blank or differently set picture. The spill tests fill an
 * Inputs, run compute, which fills a quarter-size overlay and returns the rectangle of it that is
 * clear, and pass both on to the drawing functions. Where there is a quicker way to the same
 * picture, the test makes it both ways and allows no differing pixel. Coordinates are pixels of a
 * 680 by 692 window unless a test works on the overlay itself.
 */
#include "editor/ChassisArtwork.h"
#include "editor/LightSpill.h"

#include "EditorPixelChecks.h"
#include "support/TestPictures.h"

#include <gtest/gtest.h>

namespace
{
const juce::Colour panel(0xff16161a);

// The background is one flat colour, so any pixel that differs from an equally painted blank was
// put there by the painter.
juce::Image paintedOnPanel(const std::function<void(juce::Graphics&)>& painter)
{
    return pixelchecks::paint(680, 692, painter, panel);
}

// The strongest input the tests use: each grid cell and the tint white, power on and both lamps at
// full level. Tests start from it and turn down what they don't want to see.
lightspill::Inputs brightScreen()
{
    lightspill::Inputs inputs;
    inputs.grid.fill(0xffffffffu);
    inputs.tint = juce::Colours::white;
    inputs.power = true;
    inputs.powerLevel = 1.0f;
    inputs.stereoLevel = 1.0f;
    return inputs;
}

// Reads the stored premultiplied pixel. Image::getPixelAt would divide the alpha back out, and at
// the low alphas of the spill that rounding could hide or invent a difference. The cast holds only
// for an ARGB image.
juce::PixelARGB spillPixel(const juce::Image& spill, int column, int row)
{
    const juce::Image::BitmapData data(spill, juce::Image::BitmapData::readOnly);
    return *reinterpret_cast<const juce::PixelARGB*>(data.getPixelPointer(column, row));
}

// The spill pixel covering a window point.
juce::PixelARGB spillAt(const juce::Image& spill, float x, float y)
{
    // One spill pixel covers 4 by 4 window pixels, and the casts truncate: window point (340, 424)
    // reads spill pixel (85, 106), which covers x 340 to 343 and y 424 to 427.
    return spillPixel(spill, (int)(x / 4.0f), (int)(y / 4.0f));
}
} // namespace

TEST(ChassisArtwork, EveryWindowGetsTheSameOpaquePicture)
{
    const auto first = chassis::renderPicture(680, 692);
    ASSERT_TRUE(first.isValid());
    EXPECT_EQ(first.getBounds(), juce::Rectangle<int>(0, 0, 680, 692));
    EXPECT_TRUE(pixelchecks::identical(first, chassis::renderPicture(680, 692)));

    int translucent = 0;
    // Samples every third pixel each way, 227 by 231 points, rather than all 470,560.
    for (int y = 0; y < 692; y += 3)
        for (int x = 0; x < 680; x += 3)
            translucent += first.getPixelAt(x, y).getAlpha() != 255 ? 1 : 0;
    EXPECT_EQ(translucent, 0);
    saveTestPicture(first, "chassis");
}

TEST(ChassisArtwork, NoPictureForAnEmptyWindow)
{
    EXPECT_FALSE(chassis::renderPicture(0, 692).isValid());
    EXPECT_FALSE(chassis::renderPicture(680, 0).isValid());
    // A negative size has to be turned away like a zero one, not reach the image allocation.
    EXPECT_FALSE(chassis::renderPicture(-5, 10).isValid());
}

TEST(ChassisArtwork, FaceIsLitFromAboveAndRecessesAreDarker)
{
    const auto picture = chassis::renderPicture(680, 692);
    // Reduces a pixel to one brightness number, so the comparisons below hold whatever tint the
    // surfaces have.
    auto at = [&](int x, int y) { return pixelchecks::brightness(picture.getPixelAt(x, y)); };
    // The top bevel catches the light, the bottom one is in shade.
    EXPECT_GT(at(340, 5), at(340, 686));
    // The metal face is a touch blue.
    const auto metal = picture.getPixelAt(30, 300);
    EXPECT_GE(metal.getBlue(), metal.getRed());
    // The control strip throws a soft shadow onto the face just above it.
    EXPECT_LT(at(200, 472), at(200, 460));
}

TEST(ChassisArtwork, RoundedBoxDistance)
{
    const juce::Rectangle<float> box(0.0f, 0.0f, 100.0f, 50.0f);
    // The distance is signed. The centre lies 25 inside the nearest edges, top and bottom, so it
    // gives -25; points outside are positive.
    EXPECT_FLOAT_EQ(chassis::roundedBoxDistance(50.0f, 25.0f, box, 7.0f), -25.0f);
    EXPECT_FLOAT_EQ(chassis::roundedBoxDistance(110.0f, 25.0f, box, 7.0f), 10.0f);
    EXPECT_FLOAT_EQ(chassis::roundedBoxDistance(50.0f, -4.0f, box, 7.0f), 4.0f);
    // Beyond a corner the distance is measured from the corner's arc.
    EXPECT_NEAR(chassis::roundedBoxDistance(-3.0f, -3.0f, box, 7.0f), std::sqrt(200.0f) - 7.0f, 1e-4f);
}

// One raw value of the output choice and the jacks that must then show a cable. At most one of the
// two flags is set in the cases below, as one value selects one output.
struct CableCase
{
    const char* name;
    float rawAux;
    bool headphones, room;
};

class ChassisCable : public ::testing::TestWithParam<CableCase>
{
};

TEST_P(ChassisCable, HangsFromTheSelectedJackOnly)
{
    const auto blank = paintedOnPanel([](juce::Graphics&) {});
    const auto picture = paintedOnPanel([](juce::Graphics& g) { chassis::drawCable(g, GetParam().rawAux); });
    // Halfway down its curve the cable passes 2.75 pixels right of its jack at y 639.
    const int headphonesInk = pixelchecks::countDifferences(blank, picture, {570, 630, 14, 20});
    const int roomInk = pixelchecks::countDifferences(blank, picture, {600, 630, 14, 20});
    EXPECT_EQ(headphonesInk > 20, GetParam().headphones);
    EXPECT_EQ(roomInk > 20, GetParam().room);
    // The plugs start no higher than y 588, so a cable must leave the 588 rows above exactly as
    // they were.
    EXPECT_EQ(pixelchecks::countDifferences(blank, picture, {0, 0, 680, 588}), 0)
        << "nothing above the plugs";
    // The cable runs off the bottom edge.
    if (GetParam().headphones || GetParam().room)
    {
        // Looks at the last four rows, y 688 to 691, over a width that takes in both jacks. A
        // cable ending short of the window's edge would leave them blank.
        EXPECT_GT(pixelchecks::countDifferences(blank, picture, {560, 688, 60, 4}), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Outputs, ChassisCable,
                         ::testing::Values(CableCase{"LineOutHasNone", 0.0f, false, false},
                                           CableCase{"Headphones", 1.0f, true, false},
                                           CableCase{"Room", 2.0f, false, true},
                                           CableCase{"BelowZeroHasNone", -1.0f, false, false},
                                           CableCase{"AboveTwoCountsAsRoom", 5.0f, false, true}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(ChassisCablePlug, CapTakesTheJacksRingColour)
{
    // Paints on black instead of the panel colour, so that the background adds nothing to the
    // channels compared below.
    auto capAt = [](float rawAux, float x, float y)
    {
        const auto picture = pixelchecks::paint(
            680, 692, [&](juce::Graphics& g) { chassis::drawCable(g, rawAux); }, juce::Colours::black);
        return picture.getPixelAt((int)x, (int)y);
    };
    // Just inside the cap's rim, below its dark centre.
    const auto headphonesCap = capAt(1.0f, 575.0f, 595.0f);
    const auto roomCap = capAt(2.0f, 605.0f, 595.0f);
    // The two caps are told apart by the gap between red and green: more than 30 for the
    // headphones, under 15 for the room. Absolute levels are left open, so shading may change
    // without breaking the test.
    EXPECT_GT(headphonesCap.getRed(), headphonesCap.getGreen() + 30) << "red-brown";
    EXPECT_LT(std::abs(roomCap.getRed() - roomCap.getGreen()), 15) << "grey";
}

TEST(ChassisPowerLamp, LensBrightensWithTheLevel)
{
    // Samples one pixel in the lens at (120, 600), inside the 20 by 20 square that the last check
    // leaves out.
    auto lens = [](float level)
    {
        const auto picture = paintedOnPanel([&](juce::Graphics& g) { chassis::drawPowerLamp(g, level); });
        return picture.getPixelAt(120, 600);
    };
    // The unlit and lit limits, 110 and 160, leave a gap between them, so a lamp that hardly
    // reacts to its level fails at least one.
    EXPECT_LT(lens(0.0f).getRed(), 110);
    EXPECT_GT(lens(1.0f).getRed(), 160);
    EXPECT_GT(lens(1.0f).getRed(), lens(1.0f).getGreen() + 100);
    EXPECT_LT(lens(0.5f).getRed(), lens(1.0f).getRed());

    const auto dark = paintedOnPanel([&](juce::Graphics& g) { chassis::drawPowerLamp(g, 0.0f); });
    const auto lit = paintedOnPanel([&](juce::Graphics& g) { chassis::drawPowerLamp(g, 1.0f); });
    saveTestPicture(dark.getClippedImage({100, 580, 40, 40}), "power-lamp-dark");
    saveTestPicture(lit.getClippedImage({100, 580, 40, 40}), "power-lamp-lit");
    // The last rectangle is left out of the comparison: the level may change pixels from (110,
    // 590) to (129, 609) and no others. Light thrown beyond the lamp belongs to the spill, not to
    // this drawing.
    EXPECT_EQ(pixelchecks::countDifferences(dark, lit, {}, {110, 590, 20, 20}), 0) << "only the lamp changes";
}

TEST(LightSpill, DarkOnlyWithPowerOffAndBothLampsOut)
{
    // Default inputs have power off and both levels at zero, which is the dark state. Each step
    // below changes one value and puts it back before the next, so each condition is tried alone.
    lightspill::Inputs inputs;
    EXPECT_TRUE(lightspill::isDark(inputs));
    // The limit itself still counts as dark: 0.004 is dark and 0.0041 is not, so the end of a
    // lamp's fade doesn't keep the spill alive.
    inputs.powerLevel = 0.004f;
    EXPECT_TRUE(lightspill::isDark(inputs));
    inputs.powerLevel = 0.0041f;
    EXPECT_FALSE(lightspill::isDark(inputs));
    inputs.powerLevel = 0.0f;
    inputs.stereoLevel = 0.01f;
    EXPECT_FALSE(lightspill::isDark(inputs));
    inputs.stereoLevel = 0.0f;
    inputs.power = true;
    EXPECT_FALSE(lightspill::isDark(inputs));
}

// Opaque colours are mixed channel by channel, which must come to the
// framework's colour mixing exactly.
TEST(LightSpill, OpaqueColoursMixAsTheFrameworkMixesThem)
{
    // The fixed seed gives the same colours on each run, so a failing round can be repeated.
    juce::Random random(19);
    for (int round = 0; round < 6; ++round)
    {
        lightspill::Inputs inputs;
        // nextInt(0x1000000) fills the 24 colour bits and the OR sets alpha to 255. The cells must
        // be opaque, since only for those is mixing by channel claimed to be exact.
        for (auto& cell : inputs.grid)
            cell = 0xff000000u | (juce::uint32)random.nextInt(0x1000000);
        inputs.tint = juce::Colour(0xff000000u | (juce::uint32)random.nextInt(0x1000000));
        // Rounds 0 to 4 have power on and round 5 has it off. The stereo lamp is full in even
        // rounds and out in odd ones, so round 5 leaves the power lamp as the only light.
        inputs.power = round != 5;
        inputs.powerLevel = random.nextFloat();
        inputs.stereoLevel = round % 2 == 0 ? 1.0f : 0.0f;
        juce::Image channels, colours;
        const auto clear = lightspill::compute(channels, inputs);
        // The clear rectangle must agree as well as the pixels, because drawing skips whatever it
        // covers.
        EXPECT_EQ(clear, lightspill::computeThroughColours(colours, inputs)) << round;
        EXPECT_TRUE(pixelchecks::identical(channels, colours)) << round;
    }
}

// The composed chassis made again only where the spill changed is the one
// made whole, frame after frame.
TEST(LightSpill, ComposingOnlyTheChangesGivesTheWholeComposition)
{
    auto backdrop = chassis::renderPicture(680, 692);
    juce::RectangleList<int> children;
    // Window areas whose part of the stretched spill is compared separately below, besides the
    // composition as a whole.
    children.add({150, 574, 50, 50});
    children.add({290, 488, 146, 34});
    const juce::Rectangle<int> screen(79, 61, 522, 358);
    juce::Random random(23);
    auto inputs = brightScreen();
    // These four live across the frames and carry the last result into the next call. Declared
    // inside the loop they would start empty each time, and there would be nothing to update.
    juce::Image spill, stretched, composed, madeFrom;
    for (int frame = 0; frame < 8; ++frame)
    {
        // A few grid cells and the lamps move, as from one frame to the next.
        for (int k = 0; k < 6; ++k)
            inputs.grid[(size_t)random.nextInt(192)] = 0xff000000u | (juce::uint32)random.nextInt(0x1000000);
        // The power lamp drops once, at frame 4, so the update has to cope with a lamp change as
        // well as with changed cells.
        inputs.powerLevel = frame < 4 ? 1.0f : 0.8f;
        const auto clear = lightspill::compute(spill, inputs);
        // The last argument allows reuse of the earlier images. It is false for frame 0, where
        // none exist yet, and true from frame 1 on.
        lightspill::stretchAndCompose(spill, clear, backdrop, children, screen, stretched, composed, madeFrom,
                                      frame > 0);

        // Fresh images each frame with reuse turned off, so no error carried over from earlier
        // frames can get into the reference.
        juce::Image wholeStretched, wholeComposed, wholeFrom;
        lightspill::stretchAndCompose(spill, clear, backdrop, children, screen, wholeStretched, wholeComposed,
                                      wholeFrom, false);
        // Under the screen the composition is left out.
        EXPECT_EQ(pixelchecks::countDifferences(composed, wholeComposed, {}, screen), 0) << frame;
        for (const auto& area : children)
            EXPECT_EQ(pixelchecks::countDifferences(stretched, wholeStretched, area), 0) << frame;
    }
}

TEST(LightSpill, NoPixelMoreOpaqueThanThreeTenths)
{
    juce::Image spill;
    lightspill::compute(spill, brightScreen());
    // A quarter of the window each way: 680 / 4 = 170 and 692 / 4 = 173.
    ASSERT_EQ(spill.getBounds(), juce::Rectangle<int>(0, 0, 170, 173));
    int maximum = 0;
    for (int j = 0; j < 173; ++j)
        for (int i = 0; i < 170; ++i)
            maximum = std::max(maximum, (int)spillPixel(spill, i, j).getAlpha());
    EXPECT_LE(maximum, 76); // trunc (255 x 0.3)
    // The strongest is the screen's own glow at its edge, capped at 0.22.
    EXPECT_EQ(maximum, 56);
}

TEST(LightSpill, InsideTheScreenOnlyTheLampsGlow)
{
    auto inputs = brightScreen();
    // With both lamps out, whatever is left in the spill comes from the screen, so the points
    // inside it must be fully zero and not merely faint.
    inputs.powerLevel = inputs.stereoLevel = 0.0f;
    juce::Image spill;
    const auto clear = lightspill::compute(spill, inputs);
    EXPECT_EQ(spillAt(spill, 340.0f, 240.0f).getNativeARGB(), 0u);
    EXPECT_EQ(spillAt(spill, 90.0f, 70.0f).getNativeARGB(), 0u);
    EXPECT_FALSE(clear.isEmpty());
    // Just outside the screen's edge the glow is at its strongest.
    EXPECT_GT(spillAt(spill, 340.0f, 424.0f).getAlpha(), 40);
    // It reaches further below the screen than above it.
    EXPECT_GT(spillAt(spill, 340.0f, 470.0f).getAlpha(), spillAt(spill, 340.0f, 10.0f).getAlpha());
}

TEST(LightSpill, FarFromTheScreenOnlyTheTintCounts)
{
    // The lamp levels stay at their default of zero, so only the screen's grid and the tint can
    // colour the spill. The copies differ from this one in a single input each.
    lightspill::Inputs green;
    green.power = true;
    green.grid.fill(0xff00ff00u);
    green.tint = juce::Colour(0xff402010);
    auto red = green;
    red.grid.fill(0xffff0000u);
    auto otherTint = green;
    otherTint.tint = juce::Colour(0xff104020);

    juce::Image a, b, c;
    lightspill::compute(a, green);
    lightspill::compute(b, red);
    lightspill::compute(c, otherTint);

    // 90 pixels or more from the screen the colour is the tint's alone.
    for (const float y : {512.0f, 560.0f, 640.0f})
    {
        EXPECT_EQ(spillAt(a, 340.0f, y).getNativeARGB(), spillAt(b, 340.0f, y).getNativeARGB()) << y;
        EXPECT_GT(spillAt(a, 340.0f, y).getAlpha(), 0) << y;
    }
    // Without this check the loop above would also pass if the far glow had one fixed colour and
    // ignored the tint.
    EXPECT_NE(spillAt(a, 340.0f, 512.0f).getNativeARGB(), spillAt(c, 340.0f, 512.0f).getNativeARGB());

    // At the screen's edge it is the screen's own.
    const auto edge = spillAt(a, 340.0f, 421.0f);
    EXPECT_GT(edge.getGreen(), 3 * edge.getRed());
    EXPECT_NE(edge.getNativeARGB(), spillAt(b, 340.0f, 421.0f).getNativeARGB());
}

TEST(LightSpill, WithPowerOffOnlyTheFadingLampsGlow)
{
    lightspill::Inputs inputs;
    // The grid stays white although power is off. A screen glow that looked only at the grid would
    // show up at the first point checked.
    inputs.grid.fill(0xffffffffu);
    inputs.powerLevel = 0.5f;
    inputs.stereoLevel = 0.5f;
    juce::Image spill;
    lightspill::compute(spill, inputs);
    EXPECT_EQ(spillAt(spill, 340.0f, 30.0f).getNativeARGB(), 0u) << "no screen glow without power";

    const auto power = spillAt(spill, 120.0f, 599.0f);
    EXPECT_GT(power.getRed(), 2 * power.getGreen()) << "the power lamp glows red";
    const auto stereo = spillAt(spill, 169.0f, 505.0f);
    EXPECT_GT(stereo.getGreen(), 2 * stereo.getRed()) << "the stereo lamp glows green";
    const auto display = spillAt(spill, 517.0f, 482.0f);
    EXPECT_GT(display.getRed(), display.getGreen());
    EXPECT_GT(display.getGreen(), display.getBlue()) << "the display glows amber";
}

// Drawing may skip the clear rectangle because the spill is fully transparent there. If compute
// returned one that is too large, the skipped pixels would show up as a difference.
TEST(LightSpill, LeavingOutTheClearMiddleChangesNoPixel)
{
    for (const bool lampsOn : {false, true})
    {
        auto inputs = brightScreen();
        // One blue cell among the white ones makes the glow uneven around the screen.
        inputs.grid[40] = 0xff3080f0u;
        if (!lampsOn)
            inputs.powerLevel = inputs.stereoLevel = 0.0f;
        juce::Image spill;
        const auto clear = lightspill::compute(spill, inputs);
        ASSERT_FALSE(clear.isEmpty());

        auto background = chassis::renderPicture(680, 692);
        const auto skipping = pixelchecks::paint(680, 692,
                                                 [&](juce::Graphics& g)
                                                 {
                                                     g.drawImageAt(background, 0, 0);
                                                     lightspill::draw(g, spill, clear);
                                                 });
        const auto everything = pixelchecks::paint(680, 692,
                                                   [&](juce::Graphics& g)
                                                   {
                                                       g.drawImageAt(background, 0, 0);
                                                       // An empty rectangle leaves nothing out, so this
                                                       // draws the whole overlay.
                                                       lightspill::draw(g, spill, {});
                                                   });
        EXPECT_TRUE(pixelchecks::identical(skipping, everything)) << "lamps " << lampsOn;
        if (lampsOn)
            saveTestPicture(everything, "chassis-with-spill");
    }
}

TEST(LightSpill, OwnStretchGivesTheFrameworksPixels)
{
    // Random overlay contents, premultiplied as the spill is, with a clear middle.
    juce::Image spill(juce::Image::ARGB, 170, 173, true, juce::SoftwareImageType());
    juce::Random random(99);
    for (int j = 0; j < 173; ++j)
        for (int i = 0; i < 170; ++i)
        {
            // In spill pixels; times 4 it is x 84 to 596 and y 64 to 416, just inside the screen.
            // It must equal the clear rectangle passed below, since the image was created
            // transparent and skipping is only right where it stayed so.
            const juce::Rectangle<int> middle(21, 16, 128, 88);
            if (middle.contains(i, j))
                continue;
            // Alpha runs from 0 to 76, the highest the spill may reach.
            const auto alpha = (juce::uint8)random.nextInt(77);
            spill.setPixelAt(i, j,
                             juce::Colour::fromRGBA((juce::uint8)random.nextInt(256),
                                                    (juce::uint8)random.nextInt(256),
                                                    (juce::uint8)random.nextInt(256), alpha));
        }
    const juce::Rectangle<int> clear(21, 16, 128, 88);
    const auto background = chassis::renderPicture(680, 692);

    // The second origin is no multiple of the spill's 4 pixel step in either direction, which
    // catches a stretch tied to the target's own grid. The picture still fits the 700 by 700
    // target: 680 + 13 = 693 and 692 + 7 = 699.
    for (const auto origin : {juce::Point<int>(0, 0), juce::Point<int>(13, 7)})
    {
        juce::Image stretched;
        // Stretches once, without regard to the origin; drawStretched then has to place the result
        // according to the graphics' origin.
        lightspill::stretch(spill, clear, stretched);
        auto framework = pixelchecks::paint(700, 700,
                                            [&](juce::Graphics& g)
                                            {
                                                g.drawImageAt(background, origin.x, origin.y);
                                                g.setOrigin(origin);
                                                lightspill::draw(g, spill, clear);
                                            });
        auto own = pixelchecks::paint(700, 700,
                                      [&](juce::Graphics& g)
                                      {
                                          g.drawImageAt(background, origin.x, origin.y);
                                          g.setOrigin(origin);
                                          lightspill::drawStretched(g, spill, clear, stretched);
                                      });
        EXPECT_EQ(pixelchecks::countDifferences(framework, own), 0) << origin.toString();
    }
}
