// Renders the scene's moving views for review, without a window: the logo at
// steps 0, 4 and 8, the glow at 0, 5 and 10 and the feather at 0, 8, 16 and 23,
// each at scale 1 and 2 as its own PNG file (logo-step4@2x.png, ...), and one
// strip of all of them per scale (motion-strip@1x.png, motion-strip@2x.png).
// Writes into the folder given as argument.

#include "editor/look/Fonts.h"
#include "scene/FeatherView.h"
#include "scene/GlowView.h"
#include "scene/LogoView.h"
#include "scene/SceneArt.h"
#include "tools/review/ReviewPng.h"
#include "tools/review/ReviewWindowing.h"

#include <iostream>

namespace
{

constexpr float gap = 12.0f;

/** One view at one step, painted as the editor would at a display scale. */
juce::Image paintView (juce::Component& view, float scale)
{
    juce::Image image (juce::Image::RGB, juce::roundToInt ((float) view.getWidth() * scale),
                       juce::roundToInt ((float) view.getHeight() * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    view.paintEntireComponent (g, false);
    return image;
}

struct Shot
{
    juce::String name;
    juce::Image image;
};

template <typename View>
void shoot (View& view, const char* name, std::initializer_list<int> steps, float scale, std::vector<Shot>& shots)
{
    for (int step : steps)
    {
        view.step = step;
        shots.push_back ({ juce::String (name) + "-step" + juce::String (step), paintView (view, scale) });
    }
}

/** The logo frames in the first row, glow and feather frames in the second,
    with their names under them. */
juce::Image strip (const std::vector<Shot>& shots, float scale)
{
    const float captionHeight = 18.0f;
    float rowWidth[2] {}, rowHeight[2] {};

    for (const auto& shot : shots)
    {
        const int row = shot.name.startsWith ("logo") ? 0 : 1;
        rowWidth[row] += (float) shot.image.getWidth() / scale + gap;
        rowHeight[row] = juce::jmax (rowHeight[row], (float) shot.image.getHeight() / scale);
    }

    const float width = juce::jmax (rowWidth[0], rowWidth[1]) + gap;
    const float height = rowHeight[0] + rowHeight[1] + 2.0f * captionHeight + 3.0f * gap;
    juce::Image image (juce::Image::RGB, juce::roundToInt (width * scale), juce::roundToInt (height * scale), true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xFF0B0C0E));
    g.addTransform (juce::AffineTransform::scale (scale));
    g.setFont (12.0f);

    float x[2] { gap, gap };
    const float y[2] { gap, 2.0f * gap + rowHeight[0] + captionHeight };

    for (const auto& shot : shots)
    {
        const int row = shot.name.startsWith ("logo") ? 0 : 1;
        const float w = (float) shot.image.getWidth() / scale, h = (float) shot.image.getHeight() / scale;
        g.drawImageTransformed (shot.image, juce::AffineTransform::scale (1.0f / scale).translated (x[row], y[row]));
        g.setColour (juce::Colour (0xFFA9ABB0));
        g.drawText (shot.name, juce::Rectangle<float> (x[row], y[row] + h + 2.0f, w, captionHeight - 4.0f),
                    juce::Justification::centred, false);
        x[row] += w + gap;
    }

    return image;
}

} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    const auto output = reviewFolder (argc, argv, "motion-render");

    if (! output)
        return 1;

    const auto folder = *output;

    const auto fonts = veduv::Fonts::fromEmbeddedResources();
    SceneArt art;
    motion::LogoView logo (art, fonts, "De-esser");
    logo.setBounds (284, 46, 392, 82); // where the editor places it
    motion::GlowView glow (art);
    motion::FeatherView feather (art);

    bool ok = true;

    for (float scale : { 1.0f, 2.0f })
    {
        std::vector<Shot> shots;
        shoot (logo, "logo", { 0, 4, 8 }, scale, shots);
        shoot (glow, "glow", { 0, 5, 10 }, scale, shots);
        shoot (feather, "feather", { 0, 8, 16, 23 }, scale, shots);

        const auto suffix = scale > 1.5f ? "@2x.png" : "@1x.png";

        for (const auto& shot : shots)
            ok &= writeReviewPng (shot.image, folder.getChildFile (shot.name + suffix));

        ok &= writeReviewPng (strip (shots, scale), folder.getChildFile (juce::String ("motion-strip") + suffix));
    }

    return ok ? 0 : 1;
}
