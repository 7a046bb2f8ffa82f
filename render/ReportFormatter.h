#pragma once

#include "render/RenderReport.h"

#include <vector>

/** The per-file summary as text for people and as JSON for scripts. */
namespace ReportFormatter
{

/** A few indented lines, or the failure sentence. */
juce::String text (const RenderReport& report);

juce::var json (const RenderReport& report);

/** The whole batch: version, settings as the plug-in shows them, every file and the counts. */
juce::String batchJson (const std::vector<RenderReport>& reports, const juce::StringPairArray& settingTexts);

/** "-3.1 dBFS", or "silent" for a zero peak. */
juce::String peakText (float linearPeak);

} // namespace ReportFormatter
