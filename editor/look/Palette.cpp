/*
 * Hands out one shared palette, built on first use.
 */
#include "editor/look/Palette.h"

namespace veduv
{

const Palette& palette()
{
    static const Palette colours;
    return colours;
}

} // namespace veduv
