/*
 * Turns each fuzz input into the values a host holds for an LV2 instance and restores them through
 * PluginInstance::restore. It then checks the status against what was there to find, and that a
 * failed restore leaves the processor as it was. A successful restore must leave parameters in 0–1
 * and a valid program, and must save a state that restores to the same meaning. Every run first
 * resets the processor to the state captured in the constructor, so one input's restore cannot
 * affect the next. URIDs come from the map the constructor builds, which numbers each new URI in
 * turn.
 */
#include "fuzz/Lv2StateFuzzer.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/ProcessorSnapshot.h"
#include "lv2/Lv2Uris.h"
#include "lv2/StateText.h"

#include <lv2/atom/atom.h>

#include <cstring>
#include <vector>

namespace testsupport
{

namespace
{

void require (bool condition, const char* what)
{
    fuzzRequire (condition, "LV2 state", what);
}

/** The settings a restore must bring back, with the preset identity as this
    format keeps it. */
juce::String meaningOf (DESSProcessor& processor)
{
    return testsupport::meaningOf (processor, processor.presetTag());
}

/** What a host holds for one instance: values by key, each with its type. */
struct HeldState
{
    // One held value: its URID type and a copy of its bytes.
    struct Value
    {
        std::uint32_t type = 0;
        std::vector<char> bytes;
    };

    std::map<std::uint32_t, Value> values;

    // A missing key returns null and leaves size, type and flags untouched.
    static const void* retrieve (LV2_State_Handle handle, std::uint32_t key, std::size_t* size, std::uint32_t* type, std::uint32_t* flags)
    {
        const auto& held = static_cast<const HeldState*> (handle)->values;
        const auto found = held.find (key);

        if (found == held.end())
            return nullptr;

        // An empty value is there all the same: a pointer, with a size of 0.
        static const char nothing = 0;
        *size = found->second.bytes.size();
        *type = found->second.type;
        *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
        return found->second.bytes.empty() ? &nothing : found->second.bytes.data();
    }

    // Copies the bytes, so the caller's buffer need not outlive the call; the flags are ignored.
    static LV2_State_Status store (LV2_State_Handle handle, std::uint32_t key, const void* value, std::size_t size,
                                   std::uint32_t type, std::uint32_t)
    {
        const auto* bytes = static_cast<const char*> (value);
        static_cast<HeldState*> (handle)->values[key] = { type, std::vector<char> (bytes, bytes + size) };
        return LV2_STATE_SUCCESS;
    }
};

} // namespace

Lv2StateFuzzer::Lv2StateFuzzer()
{
    map.handle = &urids;
    map.map = [] (LV2_URID_Map_Handle handle, const char* uri) -> LV2_URID
    {
        auto& table = *static_cast<std::map<std::string, std::uint32_t>*> (handle);
        // emplace keeps an existing entry, so a URI mapped again gets its old number; new URIs get
        // size + 1, so numbering starts at 1 and 0 is never handed out.
        return table.emplace (uri, static_cast<std::uint32_t> (table.size() + 1)).first->second;
    };

    instance = std::make_unique<dess::lv2::PluginInstance> (48000.0, 2, 512, map);
    // Captured once, and used below both to reset before each input and to reset before the
    // save/restore round trip.
    fresh = stateOf (instance->getProcessor());
}

Lv2StateFuzzer::~Lv2StateFuzzer() = default;

void Lv2StateFuzzer::run (const std::uint8_t* data, std::size_t size)
{
    // Inputs shorter than two bytes have no layout and program bytes, and are ignored.
    if (size < 2)
        return;

    auto& processor = instance->getProcessor();
    processor.setStateInformation (fresh.getData(), static_cast<int> (fresh.getSize()));
    const auto before = stateOf (processor);

    // Bits 0–1 choose the text keys (0 state key, 1 legacy key, 2 both, 3 neither). Bit 2 adds a
    // program, and bit 3 puts it under the legacy program key. Bit 4 types the text as Chunk
    // instead of String, and bit 5 appends a zero.
    const auto layout = data[0];
    // Read as a signed byte, so programs range from -128 to 127; 0xff becomes -1.
    const auto program = static_cast<std::int32_t> (static_cast<std::int8_t> (data[1]));
    // The cap allows up to 16 bytes past the text limit, so oversized texts are still tried.
    const auto textSize = std::min<std::size_t> (size - 2, dess::lv2::StateText::maxTextBytes + 16);
    std::vector<char> text (data + 2, data + 2 + textSize);

    // Hosts hand the text over with its terminating zero counted.
    if ((layout & 0x20) != 0)
        text.push_back (0);

    const auto stringType = map.map (map.handle, LV2_ATOM__String);
    const auto textType = (layout & 0x10) != 0 ? map.map (map.handle, LV2_ATOM__Chunk) : stringType;
    const auto intType = map.map (map.handle, LV2_ATOM__Int);

    HeldState held;
    const auto which = layout & 3;

    if (which == 0 || which == 2)
        held.values[map.map (map.handle, dess::lv2::uris::stateKey)] = { textType, text };

    if (which == 1 || which == 2)
        held.values[map.map (map.handle, dess::lv2::uris::legacyStateKey)] = { textType, text };

    if ((layout & 4) != 0)
    {
        std::vector<char> number (sizeof (program));
        std::memcpy (number.data(), &program, sizeof (program));
        const auto* key = (layout & 8) != 0 ? dess::lv2::uris::legacyProgramKey : dess::lv2::uris::programKey;
        held.values[map.map (map.handle, key)] = { intType, number };
    }

    const auto status = instance->restore (&HeldState::retrieve, &held);
    // Something is findable when a program is held, or a text is held under a key with String
    // type; a Chunk-typed text does not count.
    const bool anything = (layout & 4) != 0 || (which != 3 && textType == stringType);

    require (status == LV2_STATE_SUCCESS || status == LV2_STATE_ERR_NO_PROPERTY || status == LV2_STATE_ERR_UNKNOWN, "an unexpected answer");
    // ERR_NO_PROPERTY must be reported exactly when nothing findable was held.
    require ((status == LV2_STATE_ERR_NO_PROPERTY) == ! anything, "no property reported wrongly");

    // The first release's text restores only when its announced count is sound.
    if (which == 1 && textType == stringType && (layout & 4) == 0 && status == LV2_STATE_SUCCESS)
        require (dess::lv2::StateText::legacyByteCount (text.data(), text.size()) > 0, "an unsound legacy text restored");

    // Both failing statuses must leave the processor's state equal to the one taken just before
    // the restore.
    if (status != LV2_STATE_SUCCESS)
    {
        require (stateOf (processor) == before, "a failed restore changed the instance");
        return;
    }

    ++restored;

    for (auto* parameter : processor.getParameters())
    {
        const float value = parameter->getValue();
        // Parameter values are normalised, so anything outside 0–1 or not finite means the restore
        // wrote a bad value.
        require (std::isfinite (value) && value >= 0.0f && value <= 1.0f, "parameter out of range");
    }

    require (processor.getCurrentProgram() >= 0 && processor.getCurrentProgram() < processor.getNumPrograms(), "program out of range");

    // What was restored saves, as the host would keep it, and restores to the same settings.
    const auto meaning = meaningOf (processor);
    HeldState saved;
    require (instance->save (&HeldState::store, &saved) == LV2_STATE_SUCCESS, "a restored state could not be saved");
    // The reset to fresh comes before the second restore, so a matching meaning shows the saved
    // values alone bring the settings back.
    processor.setStateInformation (fresh.getData(), static_cast<int> (fresh.getSize()));
    require (instance->restore (&HeldState::retrieve, &saved) == LV2_STATE_SUCCESS, "a saved state was refused");
    require (meaningOf (processor) == meaning, "restoring a saved state changed the settings");
}

} // namespace testsupport
