#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The editor's pictorial artwork: the 960 x 504 backdrop and the glow, plate and
    feather sprites, each at 1x and 2x, loaded once when the editor is built.

    Every view that shows part of the scene draws it through this object, in
    editor coordinates of the 960 x 600 canvas, so the backdrop lines up exactly
    under the widgets and animated views that sit on it. Missing pictures stay
    null images; the backdrop then falls back to a gradient.

    Message thread only. */
class SceneArt
{
public:
    /** One picture at two resolutions and where it sits on the canvas. */
    struct Scaled
    {
        juce::Image image1x;
        juce::Image image2x;
        juce::Rectangle<float> area; // editor coordinates, also the logical size
        juce::Image cache;           // rescaled copy for display scales other than 1 and 2
        float cacheScale = -1.0f;

        /** The stored image for scales 1 and 2; otherwise one high-quality rescale,
            kept until the scale changes. May be a null image. */
        const juce::Image& imageFor (float scale);

        /** Draws the picture at its area, as seen by a component whose top-left is
            at origin, with the transform applied in editor coordinates. */
        void draw (juce::Graphics& g, juce::Point<float> origin, float opacity,
                   const juce::AffineTransform& transform);
    };

    SceneArt();

    /** The embedded picture generated from fileName, decoded through the image
        cache (so repeated loads share one image); null when there is none. */
    static juce::Image image (const juce::String& fileName);

    /** The transparent sprite name at resolution suffix ("@1x" or "@2x"): the
        colour JPEG with the greyscale mask's brightness as alpha. Null when either
        file is missing or their sizes differ. */
    static juce::Image sprite (const juce::String& name, const juce::String& suffix);

    /** A new ARGB image with colour's RGB and the HSB brightness of mask (its
        largest channel) as alpha; null when either is missing or the sizes differ. */
    static juce::Image combine (const juce::Image& colour, const juce::Image& mask);

    /** The backdrop as seen by a component whose top-left is at origin. */
    void draw (juce::Graphics& g, juce::Point<float> origin);

    Scaled scene;
    Scaled glow;
    Scaled plate;
    Scaled feather;
};
