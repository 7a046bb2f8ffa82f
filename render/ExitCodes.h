#pragma once

/** What hushlet-render's exit status tells a script. When several things went
    wrong in one batch, the highest applies. */
namespace ExitCodes
{
inline constexpr int ok = 0;
/** Something the program did not expect (a bug). */
inline constexpr int internalError = 1;
/** The command line or the settings it names cannot be used; nothing was rendered. */
inline constexpr int usage = 2;
/** At least one input could not be read or rendered; the other files were. */
inline constexpr int unreadableInput = 3;
/** At least one output could not be written. */
inline constexpr int writeFailure = 4;
} // namespace ExitCodes
