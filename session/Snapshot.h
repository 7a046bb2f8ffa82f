#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace dess
{

/** A whole-plug-in state: one normalised value per processor parameter, in the
    processor's order, and the preset tag it came from. */
struct Snapshot
{
    std::vector<float> values;
    juce::String tag;

    bool isEmpty() const noexcept { return values.empty(); }

    /** Exact comparison: a value that differs in the last bit is a different
        state, and a NaN never equals anything. */
    bool operator== (const Snapshot& other) const noexcept
    {
        if (values.size() != other.values.size() || tag != other.tag)
            return false;

        for (size_t i = 0; i < values.size(); ++i)
            if (! (values[i] == other.values[i]))
                return false;

        return true;
    }

    bool operator!= (const Snapshot& other) const noexcept { return ! operator== (other); }
};

} // namespace dess
