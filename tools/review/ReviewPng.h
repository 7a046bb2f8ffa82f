#pragma once

#include <juce_graphics/juce_graphics.h>

#include <iostream>

/** Writes image as a PNG file, replacing an older one, and says so on the console. */
inline bool writeReviewPng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    const bool ok = out.openedOk() && png.writeImageToStream (image, out);
    std::cout << (ok ? "wrote " : "could not write ") << file.getFullPathName() << "\n";
    return ok;
}
