#include "update/JsonGuard.h"

namespace tarnby::update::JsonGuard
{

bool isSafeToParse (const juce::String& text)
{
    int depth = 0, digits = 0;
    juce::juce_wchar quote = 0; // the parser takes strings in single quotes too
    bool escaped = false;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        // After a minus sign (and any white space) the parser reads a number even
        // when no digit comes: it starts from whatever character is there, as if
        // it were one, and a few digits then overflow.
        if (quote == 0 && c == '-')
        {
            p.incrementToEndOfWhitespace();

            if (! p.isDigit())
                return false;

            digits = 0;
            continue;
        }

        if (quote != 0)
        {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == quote)
                quote = 0;

            continue;
        }

        if (c >= '0' && c <= '9')
        {
            if (++digits > maxDigits)
                return false;

            continue;
        }

        digits = 0;

        if (c == '"' || c == '\'')
            quote = c;
        else if (c == '[' || c == '{')
        {
            if (++depth > maxDepth)
                return false;
        }
        else if (c == ']' || c == '}')
            depth = std::max (0, depth - 1);
    }

    return true;
}

} // namespace tarnby::update::JsonGuard
