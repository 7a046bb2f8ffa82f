/*
 * Copies a rectangle of the X root window into an RGB juce::Image one pixel at a time, and
 * installs an X error handler that ignores every error. Each grab opens its own display connection
 * and closes it before returning.
 */
#include "ScreenGrab.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace screengrab
{

juce::Image grab (juce::Rectangle<int> area)
{
    // The image is created cleared, so it comes back all black when the display cannot be opened
    // or XGetImage fails.
    juce::Image image (juce::Image::RGB, area.getWidth(), area.getHeight(), true);
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return image;

    XSync (display, False);

    if (auto* grabbed = XGetImage (display, DefaultRootWindow (display), area.getX(), area.getY(),
                                   (unsigned) area.getWidth(), (unsigned) area.getHeight(), AllPlanes, ZPixmap))
    {
        for (int y = 0; y < area.getHeight(); ++y)
        {
            for (int x = 0; x < area.getWidth(); ++x)
            {
                const auto pixel = XGetPixel (grabbed, x, y);
                // Red is read from bits 16–23, green from 8–15 and blue from 0–7 of each pixel
                // value.
                image.setPixelAt (x, y, juce::Colour ((juce::uint8) ((pixel >> 16) & 0xff), (juce::uint8) ((pixel >> 8) & 0xff), (juce::uint8) (pixel & 0xff)));
            }
        }

        XDestroyImage (grabbed);
    }

    XCloseDisplay (display);
    return image;
}

void ignoreXErrors()
{
    // Returning from this handler means Xlib's default handler, which exits the process, is never
    // reached.
    XSetErrorHandler ([] (Display*, XErrorEvent*)
                      {
                          return 0;
                      });
}

} // namespace screengrab
