#pragma once

#include "lv2/PortTable.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace dess::lv2
{

/** Writes the bundle's Turtle files from the ports the running plug-in uses and
    the factory presets, so the description can never drift from the code. */
class TurtleWriter
{
public:
    struct Plugin
    {
        const char* uri;
        juce::String name;
        const PortTable* ports;
    };

    /** The plug-ins (stereo first), the shared library's file name and the
        product's version ("1.0.0"). */
    TurtleWriter (std::vector<Plugin> plugins, juce::String binaryName, juce::String version);

    juce::String manifest() const;
    juce::String plugins() const;
    juce::String ui() const;
    juce::String presets() const;

    /** Writes all four files into the bundle folder; false when one cannot be written. */
    bool writeBundle (const juce::File& folder) const;

    /** A preset's address: the plug-in's URI with the preset's name made into a fragment. */
    static juce::String presetUri (const char* pluginUri, const juce::String& presetName);

    /** A number as Turtle reads it back exactly: "0.0", "-24.0", "0.35". */
    static juce::String number (float value);

private:
    juce::String portText (const Plugin& plugin, const Port& port, int index) const;

    std::vector<Plugin> described;
    juce::String binary;
    int minorVersion = 0;
    int microVersion = 0;
};

} // namespace dess::lv2
