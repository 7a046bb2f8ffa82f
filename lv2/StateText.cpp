#include "lv2/StateText.h"
#include "session/XmlNesting.h"

#include <cstring>

namespace dess::lv2::StateText
{

namespace
{

// Hosts hand strings over with their terminating zero counted; the text ends at
// the first zero.
std::size_t textLength (const char* text, std::size_t size) noexcept
{
    if (text == nullptr)
        return 0;

    const auto* zero = static_cast<const char*> (std::memchr (text, 0, size));
    return zero != nullptr ? static_cast<std::size_t> (zero - text) : size;
}

bool isLegacyBase64Character (char c) noexcept
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '.';
}

} // namespace

juce::String save (DESSProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);

    if (const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize())))
        return xml->toString (juce::XmlElement::TextFormat().withoutHeader());

    return {};
}

bool restore (DESSProcessor& processor, const char* text, std::size_t size)
{
    const auto length = textLength (text, size);

    if (length == 0 || length > maxTextBytes)
        return false;

    // The framework's parser is only handed text it can take (valid UTF-8, a
    // bounded depth, no processing instruction inside the root).
    if (! dess::xmlIsSafeToParse (text, length, dess::maxDocumentDepth))
        return false;

    const auto xml = juce::parseXML (juce::String::fromUTF8 (text, static_cast<int> (length)));

    if (xml == nullptr)
        return false;

    // Through a value tree, which is all the processor reads anyway: the
    // framework's single-line writer follows a null pointer when text stands
    // before an element that has elements of its own ("<a>x<b><c/></b></a>").
    const auto tidy = juce::ValueTree::fromXml (*xml).createXml();

    if (tidy == nullptr)
        return false;

    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*tidy, block);
    return processor.restoreStateDocument (block.getData(), static_cast<int> (block.getSize()));
}

long long legacyByteCount (const char* text, std::size_t size) noexcept
{
    const auto length = textLength (text, size);

    if (length == 0 || length > maxTextBytes)
        return -1;

    const auto* dot = static_cast<const char*> (std::memchr (text, '.', length));

    if (dot == nullptr || dot == text || dot - text > 9)
        return -1;

    long long count = 0;

    for (const char* c = text; c < dot; ++c)
    {
        if (*c < '0' || *c > '9')
            return -1;

        count = count * 10 + (*c - '0');
    }

    const auto payload = static_cast<std::size_t> (text + length - (dot + 1));

    for (std::size_t i = 0; i < payload; ++i)
        if (! isLegacyBase64Character (dot[1 + i]))
            return -1;

    // Each character carries six bits.
    const auto capacity = static_cast<long long> (payload * 6 / 8);
    return count <= capacity && count <= static_cast<long long> (maxTextBytes) ? count : -1;
}

bool restoreLegacy (DESSProcessor& processor, const char* text, std::size_t size)
{
    if (legacyByteCount (text, size) <= 0)
        return false;

    juce::MemoryBlock block;

    if (! block.fromBase64Encoding (juce::String::fromUTF8 (text, static_cast<int> (textLength (text, size)))))
        return false;

    return processor.restoreStateDocument (block.getData(), static_cast<int> (block.getSize()));
}

} // namespace dess::lv2::StateText
