/*
 * Writes each fuzz input to a preset file in a temporary folder and loads it into one long-lived
 * processor. run first puts the processor in a known state and takes a snapshot, then runs the
 * checker and the loader on the same file. A refusal must leave the snapshot intact. An acceptance
 * is range-checked, saved to a second file and loaded back. The constructor creates the folder and
 * the destructor removes it.
 */
#include "fuzz/PresetFileFuzzer.h"
#include "fuzz/FuzzCheck.h"
#include "processor/Parameters.h"
#include "session/PresetFile.h"

namespace testsupport
{

namespace
{

void require (bool condition, const char* what)
{
    fuzzRequire (condition, "preset file", what);
}

// Joins the normalised value of every parameter with spaces, so that two moments can be compared
// as one string.
juce::String valuesOf (DESSProcessor& processor)
{
    juce::String m;

    for (auto* parameter : processor.getParameters())
        m << parameter->getValue() << " ";

    return m;
}

} // namespace

PresetFileFuzzer::PresetFileFuzzer()
    : folder (juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("hushlet-preset-fuzz", {}, false)),
      input (folder.getChildFile (juce::String ("Fuzzed") + DESSPresetFile::extension)),
      resaved (folder.getChildFile (juce::String ("Resaved") + DESSPresetFile::extension))
{
    folder.createDirectory();
}

PresetFileFuzzer::~PresetFileFuzzer()
{
    folder.deleteRecursively();
}

void PresetFileFuzzer::run (const std::uint8_t* data, std::size_t size)
{
    // Bypass on half the time, to see that no file ever moves it.
    auto* bypass = processor.parameters.getParameter (DESSParams::ids::bypass);
    bypass->setValueNotifyingHost (size % 2 == 0 ? 1.0f : 0.0f);
    // Resetting the tag on every run gives the refused-file check a known identity to compare
    // against, whatever the previous input loaded.
    processor.applyPresetTag ("program:2");

    // Capped at 2 MiB (2097152 bytes). A failed write aborts instead of testing a stale file.
    require (input.replaceWithData (data, std::min<std::size_t> (size, 2u << 20)), "the input could not be written");

    const auto before = valuesOf (processor);
    const auto tagBefore = processor.presetTag();
    const auto pastBefore = processor.undoHistory.stacks.past.size();
    const float bypassBefore = bypass->getValue();

    std::unique_ptr<juce::XmlElement> element;
    // Both the checker and the loader read the same bytes. Only the checker hands back the parsed
    // root, which must stay null on a refusal.
    const auto checked = DESSPresetFile::check (input, &element);
    const auto loaded = DESSPresetFile::load (processor, input);

    require (checked.ok == loaded.ok, "the checker and the loader disagree");
    require (checked.message == loaded.message, "the checker and the loader say different things");

    if (! loaded.ok)
    {
        require (loaded.message.startsWith ("\"" + input.getFileName() + "\""), "a refusal that does not name the file first");
        require (element == nullptr, "a refused file handed over");
        require (valuesOf (processor) == before, "a refused file changed the settings");
        require (processor.presetTag() == tagBefore, "a refused file changed the preset identity");
        require (processor.undoHistory.stacks.past.size() == pastBefore, "a refused file made an undo step");
        return;
    }

    ++accepted;
    require (element != nullptr && element->hasTagName ("DeEsser"), "an accepted file without its root");
    // The preset takes its name from the file name without the extension, here Fuzzed.
    require (processor.getUserPresetName() == "Fuzzed", "the preset is not named after its file");
    require (processor.getCurrentProgram() >= 0 && processor.getCurrentProgram() < processor.getNumPrograms(), "program out of range");
    require (bypass->getValue() == bypassBefore, "a preset file moved the host's bypass");
    require (processor.parameters.getParameter (DESSParams::ids::listen)->getValue() == 0.0f, "a preset file left listening on");

    for (auto* parameter : processor.getParameters())
    {
        const float value = parameter->getValue();
        require (std::isfinite (value) && value >= 0.0f && value <= 1.0f, "parameter out of range");
    }

    // What was loaded saves and loads back to the same settings.
    const auto settings = valuesOf (processor);
    // The settings are saved to Resaved, not over the input, and then loaded back. The values must
    // match the ones just read.
    require (DESSPresetFile::save (processor, resaved).ok, "the loaded settings could not be saved");
    require (DESSPresetFile::load (processor, resaved).ok, "a saved preset was refused");
    require (valuesOf (processor) == settings, "a saved preset loads other settings");
}

} // namespace testsupport
