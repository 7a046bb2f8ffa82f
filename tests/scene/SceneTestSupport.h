#pragma once

#include "scene/SceneArt.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Helpers shared by the scene view tests: what the backdrop looks like behind a
    component, synthetic pictures, and painting a view at a display scale. */
namespace scenetest
{

/** The backdrop as seen by a component of the given bounds (canvas coordinates),
    drawn at a display scale. */
inline juce::Image backdrop (SceneArt& art, juce::Rectangle<int> bounds, float scale)
{
    juce::Image image (juce::Image::RGB, juce::roundToInt ((float) bounds.getWidth() * scale),
                       juce::roundToInt ((float) bounds.getHeight() * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    art.draw (g, bounds.getPosition().toFloat());
    return image;
}

/** The whole component painted into a new opaque image at a display scale. */
inline juce::Image paint (juce::Component& component, float scale)
{
    juce::Image image (juce::Image::RGB, juce::roundToInt ((float) component.getWidth() * scale),
                       juce::roundToInt ((float) component.getHeight() * scale), true);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::magenta); // shows through wherever the view fails to paint
    g.addTransform (juce::AffineTransform::scale (scale));
    component.paintEntireComponent (g, false);
    return image;
}

/** An image filled with one colour. */
inline juce::Image filled (juce::Image::PixelFormat format, int width, int height, juce::Colour colour)
{
    juce::Image image (format, width, height, true);
    juce::Graphics g (image);
    g.setColour (colour);
    g.fillAll();
    return image;
}

/** A picture at 1x only, in place. */
inline SceneArt::Scaled picture (juce::Image image1x, juce::Rectangle<float> area)
{
    SceneArt::Scaled scaled;
    scaled.image1x = std::move (image1x);
    scaled.area = area;
    return scaled;
}

/** Number of pixels whose channels differ by more than tolerance; -1 for images
    of different sizes. */
inline int countDifferences (const juce::Image& a, const juce::Image& b, int tolerance = 0)
{
    if (a.getBounds() != b.getBounds())
        return -1;

    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData pb (b, juce::Image::BitmapData::readOnly);
    int count = 0;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = pa.getPixelColour (x, y), q = pb.getPixelColour (x, y);

            if (std::abs ((int) p.getRed() - (int) q.getRed()) > tolerance
                || std::abs ((int) p.getGreen() - (int) q.getGreen()) > tolerance
                || std::abs ((int) p.getBlue() - (int) q.getBlue()) > tolerance)
                ++count;
        }

    return count;
}

} // namespace scenetest
