#pragma once

#include <cstddef>

namespace dess
{

/** True when the bytes are well-formed UTF-8: each character in its shortest
    form, none past U+10FFFF. The framework's own check lets overlong forms
    through ("\xc1\xad" for "m"); its decoder then reads them as the shorter
    character while its strings keep the bytes, so text from outside that holds
    one comes out of a read and a write changed, and no longer reads back. */
bool isWellFormedUtf8 (const char* text, std::size_t length) noexcept;

} // namespace dess
