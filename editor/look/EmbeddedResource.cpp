/*
 * Finds an embedded file by its original file name, scanning the generated name table in order,
 * and returns its bytes and size.
 */
#include "editor/look/EmbeddedResource.h"

#include <BinaryData.h>
#include <juce_core/juce_core.h>

namespace veduv
{

const char* resource (const char* fileName, int& size)
{
    // Reset first, so every null return also reports size 0.
    size = 0;

    if (fileName == nullptr)
        return nullptr;

    const auto wanted = juce::String::fromUTF8 (fileName);

    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
        if (wanted == juce::String::fromUTF8 (BinaryData::originalFilenames[i]))
            return BinaryData::getNamedResource (BinaryData::namedResourceList[i], size);

    return nullptr;
}

} // namespace veduv
