/*
 * Feeds each fuzz input to one processor as host state, after resetting it to the default state
 * taken at construction. It then decides on its own whether the bytes form a parseable DeEsser
 * document. If they do not, the state must come out byte-identical. In every case the instance is
 * checked, then saved and restored once to confirm that its meaning survives.
 */
#include "fuzz/StateDocumentFuzzer.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/ProcessorSnapshot.h"
#include "session/XmlNesting.h"

namespace testsupport
{

namespace
{

void require (bool condition, const char* what)
{
    fuzzRequire (condition, "state document", what);
}

/** The settings a restore must bring back, with the preset identity as this
    format keeps it. */
juce::String meaningOf (DESSProcessor& processor)
{
    // This format keeps the program number and the user preset name, so those two stand for the
    // preset identity.
    return testsupport::meaningOf (processor, juce::String (processor.getCurrentProgram()) + " " + processor.getUserPresetName());
}

} // namespace

// The processor member is constructed before fresh, so fresh holds the default instance's state.
StateDocumentFuzzer::StateDocumentFuzzer()
    : fresh (stateOf (processor))
{
}

void StateDocumentFuzzer::run (const std::uint8_t* data, std::size_t size)
{
    // Restoring the default first keeps each input independent of the ones before it.
    processor.setStateInformation (fresh.getData(), static_cast<int> (fresh.getSize()));
    const auto before = stateOf (processor);

    // Capped at 16 MiB (16777216 bytes) so the length fits the int the API takes.
    const int length = static_cast<int> (std::min<std::size_t> (size, 1u << 24));
    processor.setStateInformation (data, length);

    // getXmlFromBinary is called only when wrappedXmlIsSafeToParse allows it under
    // maxDocumentDepth. Otherwise the input counts as rejected.
    const bool safe = dess::wrappedXmlIsSafeToParse (data, length, dess::maxDocumentDepth);
    const auto xml = safe ? juce::AudioProcessor::getXmlFromBinary (data, length) : nullptr;

    if (xml == nullptr || ! xml->hasTagName ("DeEsser"))
        require (stateOf (processor) == before, "a rejected state changed the instance");

    for (auto* parameter : processor.getParameters())
    {
        const float value = parameter->getValue();
        require (std::isfinite (value) && value >= 0.0f && value <= 1.0f, "parameter out of range");
    }

    const auto settings = processor.readSettings();
    require (std::isfinite (settings.amount) && std::isfinite (settings.mix) && std::isfinite (settings.inputDb)
                 && std::isfinite (settings.outputDb),
             "non-finite setting");
    require (processor.getCurrentProgram() >= 0 && processor.getCurrentProgram() < processor.getNumPrograms(), "program out of range");

    const auto other = processor.getOtherSlot();
    require (other.values.empty() || other.values.size() == static_cast<size_t> (processor.getParameters().size()), "partial compare slot");

    for (float v : other.values)
        require (v >= 0.0f && v <= 1.0f, "compare value out of range");

    // Whatever was accepted saves and restores to the same settings. (The text of
    // the document may differ: the framework tidies odd parameter entries.)
    const auto saved = stateOf (processor);
    const auto meaning = meaningOf (processor);
    processor.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    const auto restored = meaningOf (processor);

    // On a mismatch both meanings are printed, and the saved state and the input are written out
    // before the check below aborts.
    if (restored != meaning)
    {
        std::fprintf (stderr, "saved:    %s\nrestored: %s\n", meaning.toRawUTF8(), restored.toRawUTF8());
        juce::File ("/tmp/fuzz-saved.bin").replaceWithData (saved.getData(), saved.getSize());
        juce::File ("/tmp/fuzz-input.bin").replaceWithData (data, size);
    }

    require (restored == meaning, "restoring a saved state changed the settings");
}

} // namespace testsupport
