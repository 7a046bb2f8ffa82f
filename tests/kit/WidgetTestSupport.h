#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

/** Helpers shared by the header widget and meter tests: rendering a component into
    an image, comparing colours, and replaying partial repaints. */
namespace widgettest
{

/** The whole component painted into a new image at a display scale, over a background. */
inline juce::Image render (juce::Component& component, float scale = 1.0f,
                           juce::Colour background = juce::Colours::black)
{
    juce::Image image (juce::Image::RGB, juce::roundToInt ((float) component.getWidth() * scale),
                       juce::roundToInt ((float) component.getHeight() * scale), true);
    juce::Graphics g (image);
    g.fillAll (background);
    g.addTransform (juce::AffineTransform::scale (scale));
    component.paintEntireComponent (g, false);
    return image;
}

/** Paints the component over an existing image, as the window would for one
    repaint of area (component coordinates, display scale 1). */
inline void repaintInto (juce::Image& image, juce::Component& component, juce::Rectangle<int> area)
{
    juce::Graphics g (image);
    g.reduceClipRegion (area);
    component.paintEntireComponent (g, false);
}

/** The largest difference of one colour channel. */
inline int channelDistance (juce::Colour a, juce::Colour b)
{
    return std::max ({ std::abs ((int) a.getRed() - (int) b.getRed()),
                       std::abs ((int) a.getGreen() - (int) b.getGreen()),
                       std::abs ((int) a.getBlue() - (int) b.getBlue()) });
}

/** colour (with its alpha) painted over an opaque background. */
inline juce::Colour over (juce::Colour background, juce::Colour colour)
{
    return background.overlaidWith (colour);
}

/** The number of pixels at which two images of the same size differ by more than tolerance. */
inline int countDifferences (const juce::Image& a, const juce::Image& b, int tolerance = 0)
{
    int differing = 0;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (channelDistance (a.getPixelAt (x, y), b.getPixelAt (x, y)) > tolerance)
                ++differing;

    return differing;
}

/** The bounding box of the pixels inside area that differ from background by more than tolerance. */
inline juce::Rectangle<int> inkBounds (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background,
                                       int tolerance = 24)
{
    juce::Rectangle<int> found;
    area = area.getIntersection (image.getBounds());

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (channelDistance (image.getPixelAt (x, y), background) > tolerance)
                found = found.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : found.getUnion ({ x, y, 1, 1 });

    return found;
}

/** A synthesised mouse event on component at position with the given modifiers. */
inline juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<float> position, juce::ModifierKeys mods)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, now, position, now, 1, false);
}

} // namespace widgettest
