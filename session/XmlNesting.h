#pragma once

#include <cstddef>

namespace dess
{

/** True when the XML text nests elements more than maxDepth deep. The
    framework's parser descends one call per level, so documents from outside
    (host states, preset files) are measured with this flat scan first: a hostile
    file of a few hundred kilobytes of "<a>" would otherwise exhaust the stack. */
bool xmlNestsDeeperThan (const char* text, std::size_t length, int maxDepth) noexcept;

/** False when XML text must not be handed to the framework's parser: text that
    is not well-formed UTF-8 (the parser reads past the end of a broken
    multi-byte sequence, and an overlong form does not survive a read and a
    write), that nests deeper than maxDepth, or that has a processing
    instruction ("<?...?>") inside an element, on which the parser can loop
    forever (between two runs of text), or that has an '&' which does not start
    a predefined entity or a character's number ("&amp;", "&#233;"): the parser
    puts an unknown name back as markup and can read past its end. No document
    of ours has an instruction anywhere but before its root, nor other
    references than those. */
bool xmlIsSafeToParse (const char* text, std::size_t length, int maxDepth) noexcept;

/** xmlIsSafeToParse for wrapped XML. True for anything that is not wrapped XML
    at all, which the framework rejects. */
bool wrappedXmlIsSafeToParse (const void* data, int sizeInBytes, int maxDepth) noexcept;

/** How deep the plug-in's own documents may nest, with room to spare: they use four levels. */
inline constexpr int maxDocumentDepth = 32;

} // namespace dess
