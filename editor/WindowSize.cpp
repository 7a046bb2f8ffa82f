#include "editor/WindowSize.h"

#include <cmath>

namespace windowsize
{

namespace
{
const char* const scaleKey = "windowScale";

float clampScale (float scale)
{
    // A non-finite scale is no choice of the user's: fall back to the default.
    if (! std::isfinite (scale))
        return defaultScale;

    return juce::jlimit (minimumScale, maximumScale, scale);
}
} // namespace

juce::PropertiesFile::Options options (const juce::String& productKey)
{
    juce::PropertiesFile::Options o;
    o.applicationName = productKey;
    o.filenameSuffix = ".settings";
    o.folderName = "Tarnby";
    o.osxLibrarySubFolder = "Application Support";
    o.millisecondsBeforeSaving = 0;
    o.storageFormat = juce::PropertiesFile::storeAsXML;
    return o;
}

float load (const juce::String& productKey)
{
    juce::PropertiesFile file (options (productKey));

    // An empty value counts as nothing stored, like a missing key.
    if (file.getValue (scaleKey).trim().isEmpty())
        return defaultScale;

    return clampScale ((float) file.getDoubleValue (scaleKey, defaultScale));
}

void save (const juce::String& productKey, float scale)
{
    juce::PropertiesFile file (options (productKey));
    file.setValue (scaleKey, juce::String ((double) clampScale (scale), 4));
    file.saveIfNeeded();
}

} // namespace windowsize
