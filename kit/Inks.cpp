/*
 * Builds the one ink table on first use; every call returns that same instance.
 */
#include "kit/Inks.h"

namespace sparkkit
{

const Inks& inks()
{
    static const Inks table;
    return table;
}

} // namespace sparkkit
