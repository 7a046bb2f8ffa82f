#pragma once

#include "editor/look/Fonts.h"
#include "kit/HeaderLayout.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace veduv
{

/** The wide field in the editor's header that shows the current preset's name and
    where it came from (a "FACTORY" or "USER" badge at the right). Clicking it
    opens the preset list through the button's click callback.

    The editor owns `name` and `badge` and repaints when either changes. */
class PresetField : public juce::Button
{
public:
    explicit PresetField (const Fonts& fonts);
    ~PresetField() override;

    /** The name (left) and the badge (right) as this field paints them, and the
        area it covers. The badge always keeps its full width; the name gets what
        is left. */
    Layout layout() const;

    Fonts fonts;
    juce::String name;
    juce::String badge;

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetField)
};

} // namespace veduv
