#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace kittest
{

/** A transparent image of the given logical size drawn at a pixel scale: the
    context then reports that scale as its physical pixel scale. */
inline juce::Image render (int width, int height, float scale, const std::function<void (juce::Graphics&)>& draw,
                           juce::Colour background = juce::Colours::transparentBlack)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) width * scale),
                       juce::roundToInt ((float) height * scale), true);
    juce::Graphics g (image);
    g.fillAll (background);
    g.addTransform (juce::AffineTransform::scale (scale));
    draw (g);
    return image;
}

/** The bounding box of every pixel that differs from the background, or empty. */
inline juce::Rectangle<int> inkedArea (const juce::Image& image, juce::Colour background)
{
    juce::Rectangle<int> area;
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (pixels.getPixelColour (x, y) != background)
                area = area.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : area.getUnion ({ x, y, 1, 1 });

    return area;
}

/** Number of pixels whose ARGB values differ by more than the tolerance. */
inline int countDifferences (const juce::Image& a, const juce::Image& b, int tolerance = 0)
{
    if (a.getBounds() != b.getBounds())
        return -1;

    int count = 0;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);

            if (std::abs ((int) p.getAlpha() - (int) q.getAlpha()) > tolerance
                || std::abs ((int) p.getRed() - (int) q.getRed()) > tolerance
                || std::abs ((int) p.getGreen() - (int) q.getGreen()) > tolerance
                || std::abs ((int) p.getBlue() - (int) q.getBlue()) > tolerance)
                ++count;
        }

    return count;
}

/** A mouse event from the main mouse source at a local position of the component. */
inline juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<float> position, juce::ModifierKeys mods,
                                    juce::Point<float> downPosition)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    return { source, position, mods, juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
             &component, &component, now, downPosition, now, 1, false };
}

inline juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<float> position, juce::ModifierKeys mods)
{
    return mouseEvent (component, position, mods, position);
}

const juce::ModifierKeys leftButton { juce::ModifierKeys::leftButtonModifier };
const juce::ModifierKeys rightButton { juce::ModifierKeys::rightButtonModifier };
const juce::ModifierKeys ctrlClick { juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier };
const juce::ModifierKeys noButtons {};

} // namespace kittest
