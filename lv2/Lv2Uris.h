#pragma once

/** The names hosts store in sessions and presets for the LV2 plug-ins. Never
    change them: a saved session finds its plug-in, its state and its preset by
    these. */
namespace dess::lv2::uris
{

/** The stereo plug-in keeps the address the first LV2 release had. */
inline constexpr const char* stereoPlugin = "https://tarnby.audio/plugins/hushlet-de-esser";
inline constexpr const char* monoPlugin = "https://tarnby.audio/plugins/hushlet-de-esser-mono";

/** One window serves both plug-ins. */
inline constexpr const char* ui = "https://tarnby.audio/plugins/hushlet-de-esser#ui";

/** The state document, as its XML text. */
inline constexpr const char* stateKey = "https://tarnby.audio/plugins/hushlet-de-esser#state";

/** A factory program index: what the factory presets carry besides their port values. */
inline constexpr const char* programKey = "https://tarnby.audio/plugins/hushlet-de-esser#program";

/** What the first LV2 release stored: the state's bytes in the framework's
    size-prefixed Base64, and the program of its presets. Read, never written. */
inline constexpr const char* legacyStateKey = "https://tarnby.audio/plugins/hushlet-de-esser:StateString";
inline constexpr const char* legacyProgramKey = "https://tarnby.audio/plugins/hushlet-de-esser:Program";

} // namespace dess::lv2::uris
