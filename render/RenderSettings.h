#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <optional>
#include <utility>
#include <vector>

class DESSProcessor;

/** The parameter values a batch is rendered with: one normalised value per
    plug-in parameter, in host order. Worked out once on the main thread and
    handed to every file's own processor, so that every job renders with exactly
    the same values whatever thread it runs on. */
class RenderSettings
{
public:
    /** What a command line asks for, applied in this order: a factory preset, a
        preset file or a saved host state (at most one of them), then single
        parameters given as the plug-in's own texts ("60 %", "Air", "-3 dB"). */
    struct Request
    {
        juce::String preset;
        juce::File presetFile;
        juce::File stateFile;
        /** Parameter id and text, in the order given. */
        std::vector<std::pair<juce::String, juce::String>> parameterTexts;
    };

    /** The settings, or the sentence that says why the request cannot be used. */
    struct Resolved;

    /** A fresh plug-in's values. */
    RenderSettings();

    static Resolved resolve (const Request& request);

    /** The current values of a processor, with the host's bypass switch off:
        rendering a file unchanged is never what a batch is run for. */
    static RenderSettings of (DESSProcessor& processor);

    /** Sets the processor's parameters to these values. */
    void applyTo (DESSProcessor& processor) const;

    /** Each parameter's text as the plug-in shows it, by parameter id. */
    juce::StringPairArray texts() const;

    /** The factory preset a command-line name or index stands for: the full
        name, the name after the category (both ignoring case) or the index. */
    static std::optional<int> findFactoryPreset (const juce::String& nameOrIndex);

    bool operator== (const RenderSettings&) const = default;

private:
    using Values = std::array<float, 8>;
    explicit RenderSettings (const Values& values) : normalised (values) {}

    Values normalised {};
};

struct RenderSettings::Resolved
{
    std::optional<RenderSettings> settings;
    juce::String error;
};
