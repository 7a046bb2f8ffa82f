#include "session/Utf8Check.h"

namespace dess
{

bool isWellFormedUtf8 (const char* text, std::size_t length) noexcept
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (text);

    // The smallest character each length may carry; anything below it is overlong.
    constexpr unsigned smallest[] = { 0, 0x80, 0x800, 0x10000 };

    for (std::size_t i = 0; i < length;)
    {
        const unsigned lead = bytes[i];

        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        // Stray continuation bytes (0x80–0xbf) and leads of 0xf8 and above give 0, so they are
        // rejected.
        const std::size_t following = lead >= 0xc0 && lead < 0xe0 ? 1 : lead >= 0xe0 && lead < 0xf0 ? 2
                                                                  : lead >= 0xf0 && lead < 0xf8     ? 3
                                                                                                    : 0;

        // Needs following bytes after the lead. At i = length-2 with following 2, only one byte
        // remains, and 2 <= 2 rejects it.
        if (following == 0 || length - i <= following)
            return false;

        // Keeps the lead's payload bits: 0x1f for two bytes, 0x0f for three, 0x07 for four.
        unsigned character = lead & (0x3fu >> following);

        for (std::size_t k = 1; k <= following; ++k)
        {
            if ((bytes[i + k] & 0xc0) != 0x80)
                return false;

            character = (character << 6) | (bytes[i + k] & 0x3fu);
        }

        // "\xc1\xad" decodes to 1<<6 | 0x2d = 0x6d, below 0x80, so it is rejected as overlong.
        if (character < smallest[following] || character > 0x10ffff)
            return false;

        i += following + 1;
    }

    return true;
}

} // namespace dess
