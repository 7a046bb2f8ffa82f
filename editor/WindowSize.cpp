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

#if JUCE_LINUX || JUCE_BSD
// Linux programs keep their settings under $XDG_CONFIG_HOME (~/.config when it is
// unset), not in a visible folder of the home directory. A relative value is not
// a valid setting and counts as unset.
juce::File configHome()
{
    const auto xdg = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});

    if (juce::File::isAbsolutePath (xdg))
        return juce::File (xdg);

    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config");
}
#endif

juce::String value (const juce::PropertiesFile::Options& o)
{
    juce::PropertiesFile file (o);
    return file.getValue (scaleKey);
}
} // namespace

juce::PropertiesFile::Options options (const juce::String& productKey)
{
    juce::PropertiesFile::Options o;
    o.applicationName = productKey;
    o.filenameSuffix = ".settings";
    o.folderName = "Tarnby";
#if JUCE_LINUX || JUCE_BSD
    // An absolute folder name replaces the framework's default place (~/Tarnby).
    o.folderName = configHome().getChildFile ("Tarnby").getFullPathName();
#endif
    o.osxLibrarySubFolder = "Application Support";
    o.millisecondsBeforeSaving = 0;
    o.storageFormat = juce::PropertiesFile::storeAsXML;
    return o;
}

float load (const juce::String& productKey)
{
    auto o = options (productKey);
    auto text = value (o);

#if JUCE_LINUX || JUCE_BSD
    // Earlier versions kept the file in ~/Tarnby: read it there until the first save
    // writes the new place, so the user's size is not lost.
    if (! o.getDefaultFile().existsAsFile())
    {
        auto legacy = o;
        legacy.folderName = "Tarnby";
        text = value (legacy);
    }
#endif

    // An empty value counts as nothing stored, like a missing key.
    if (text.trim().isEmpty())
        return defaultScale;

    return clampScale (text.getFloatValue());
}

void save (const juce::String& productKey, float scale)
{
    juce::PropertiesFile file (options (productKey));
    file.setValue (scaleKey, juce::String ((double) clampScale (scale), 4));
    file.saveIfNeeded();
}

} // namespace windowsize
