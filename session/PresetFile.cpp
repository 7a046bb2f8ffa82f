/*
 * Names, writes, validates and loads user preset files. save picks the real target through
 * withExtension, tags the processor's XML with product fields, and writes it via replaceWholeFile.
 * Only after a successful write does it call applyPresetTag. check runs size, byte-safety, parse,
 * closing-tag, product and settings tests in that order, each failing with its own sentence for
 * the user, and hands out the parsed element only on success. load runs check and then
 * loadUserPresetState, so nothing reaches the processor from a file that failed a test.
 */
#include "session/PresetFile.h"
#include "processor/PluginProcessor.h"
#include "session/XmlNesting.h"

namespace DESSPresetFile
{

namespace
{

const juce::String displayName ("Hushlet De-Esser");

Outcome failure (const juce::File& file, const juce::String& message)
{
    return { false, message, file };
}

juce::String quoted (const juce::File& file)
{
    return "\"" + file.getFileName() + "\"";
}

// A character filter, not a parse: "0.5" and "-3e2" pass, while "" and "abc" fail.
bool isNumberText (const juce::String& text)
{
    const auto trimmed = text.trim();
    return trimmed.isNotEmpty() && trimmed.containsOnly ("0123456789.-+eE");
}

/** Writes the text to a temporary file next to the target and moves it over the
    target only when every byte reached the disk. The framework's own writer
    takes a short write (a disk filling up mid-file) for success and would then
    replace a good preset with a truncated one. */
bool replaceWholeFile (const juce::File& target, const juce::String& text)
{
    const auto size = text.getNumBytesAsUTF8();
    // The temporary file sits next to the target and is removed with this object, so any early
    // return leaves the target as it was.
    juce::TemporaryFile temporary (target);

    {
        // The inner scope closes the stream before the size check and the move.
        juce::FileOutputStream out (temporary.getFile());

        if (! out.openedOk() || ! out.write (text.toRawUTF8(), size))
            return false;

        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    // Comparing the size on disk with the UTF-8 byte count catches a short write the stream did
    // not report.
    return temporary.getFile().getSize() == static_cast<juce::int64> (size)
        && temporary.overwriteTargetFileWithTemporary();
}

} // namespace

juce::File defaultFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
        .getChildFile ("Tarnby")
        .getChildFile ("De-esser")
        .getChildFile ("Presets");
}

juce::File ensureDefaultFolder()
{
    auto folder = defaultFolder();
    folder.createDirectory(); // a failure shows later, when a file is saved there
    return folder;
}

bool hasPresetExtension (const juce::File& file)
{
    return file.getFileExtension().equalsIgnoreCase (extension);
}

juce::File withExtension (const juce::File& file)
{
    // An empty File means no choice was made; it passes through so save can report it.
    if (file == juce::File())
        return {};

    if (hasPresetExtension (file))
        return file;

    const auto name = file.getFileName();
    const auto ext = file.getFileExtension();
    // Only an ending of 1 to 15 letters or digits after the dot is replaced: "Vocal.txt" becomes
    // "Vocal.deesserpreset", but "Mix v1.2-final" contains '-', so it becomes "Mix
    // v1.2-final.deesserpreset".
    const bool replaceable = ext.length() >= 2 && ext.length() <= 16
                          && ext.substring (1).containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    const auto base = replaceable ? file.getFileNameWithoutExtension() : name;
    return file.getSiblingFile (base + extension);
}

juce::String suggestedFileName (const juce::String& presetName)
{
    // Keeps the text after the last " / ", so "Factory / Soft Vocal" offers "Soft Vocal"; a name
    // left empty by trimming and cleaning falls back to the default.
    const auto title = presetName.contains (" / ") ? presetName.fromLastOccurrenceOf (" / ", false, false) : presetName;
    const auto legal = juce::File::createLegalFileName (title.trim());
    return legal.isEmpty() ? juce::String ("My preset") : legal;
}

Outcome save (DESSProcessor& processor, const juce::File& chosen)
{
    const auto target = withExtension (chosen);

    if (target == juce::File())
        return failure (target, "No file was chosen.");

    auto element = processor.userPresetXml();

    if (element == nullptr)
        return failure (target, "The settings could not be read.");

    element->setAttribute ("product", "DeEsser");
    element->setAttribute ("productName", displayName);
    element->setAttribute ("presetFormat", 1);
    // The stored name follows the file actually written, not the one chosen.
    element->setAttribute ("presetName", target.getFileNameWithoutExtension());

    const auto folder = target.getParentDirectory();

    if (! folder.isDirectory() && folder.createDirectory().failed())
        return failure (target, "The folder " + folder.getFullPathName() + " could not be created.");

    if (! replaceWholeFile (target, element->toString()))
        return failure (target, "The preset could not be written to " + target.getFullPathName()
                                    + ". Check that the folder is not read-only.");

    // Runs only after the write has succeeded, so a failed save leaves the processor's preset tag
    // unchanged.
    processor.applyPresetTag ("user:" + target.getFileNameWithoutExtension());
    return { true, {}, target };
}

Outcome check (const juce::File& file, std::unique_ptr<juce::XmlElement>* out)
{
    // The cheap checks come first; the file is read only once its extension, existence and size
    // pass.
    const auto name = quoted (file);

    if (! hasPresetExtension (file))
        return failure (file, name + " is not a " + displayName + " preset. " + displayName + " presets end in " + extension + ".");

    if (! file.existsAsFile())
        return failure (file, name + " could not be found.");

    const auto size = file.getSize();

    if (size < 1)
        return failure (file, name + " is empty, so it was not loaded.");

    if (size > maxFileSize)
        return failure (file, name + " is too large to be a preset, so it was not loaded.");

    const auto damaged = failure (file, name + " is damaged or incomplete, so it was not loaded.");
    juce::MemoryBlock bytes;

    // The size is checked again after reading, in case the file grew after getSize.
    if (! file.loadFileAsData (bytes) || static_cast<juce::int64> (bytes.getSize()) > maxFileSize)
        return damaged;

    // The framework's parser reads past broken UTF-8, recurses per level and can
    // loop forever on a misplaced instruction: none of it may reach it from a
    // file someone sent.
    const auto* raw = static_cast<const char*> (bytes.getData());
    // The size is capped at maxFileSize, so the length fits in an int.
    const auto length = static_cast<int> (bytes.getSize());

    if (! dess::xmlIsSafeToParse (raw, bytes.getSize(), dess::maxDocumentDepth))
        return damaged;

    const auto text = juce::String::fromUTF8 (raw, length);
    auto element = juce::XmlDocument::parse (text);

    if (element == nullptr)
        return damaged;

    const auto ending = text.trimEnd();
    // The text must end with the root's closing tag, or with "/>" for a root without children, so
    // a file cut short that the parser still accepted is rejected.
    const bool closed = ending.endsWith ("</" + element->getTagName() + ">")
                     || (element->getNumChildElements() == 0 && ending.endsWith ("/>"));

    if (! closed)
        return damaged;

    const auto product = element->getStringAttribute ("product");

    // The root must be DeEsser, and product may be absent or DeEsser. Otherwise the message names
    // the other product from productName or product when either is set.
    if (! element->hasTagName ("DeEsser") || ! (product.isEmpty() || product == "DeEsser"))
    {
        auto other = element->getStringAttribute ("productName");

        if (other.isEmpty())
            other = product;

        return failure (file, other.isNotEmpty() ? name + " is a preset for " + other + ", so it was not loaded."
                                                 : name + " is not a " + displayName + " preset, so it was not loaded.");
    }

    bool hasSettings = false;

    // At least one PARAM needs an id and a value that passes isNumberText.
    for (auto* child : element->getChildWithTagNameIterator ("PARAM"))
        hasSettings = hasSettings || (child->getStringAttribute ("id").isNotEmpty() && child->hasAttribute ("value") && isNumberText (child->getStringAttribute ("value")));

    if (! hasSettings)
        return failure (file, name + " has no " + displayName + " settings in it, so it was not loaded.");

    // out may be null when the caller only wants the verdict.
    if (out != nullptr)
        *out = std::move (element);

    return { true, {}, file };
}

Outcome load (DESSProcessor& processor, const juce::File& file)
{
    std::unique_ptr<juce::XmlElement> element;
    auto outcome = check (file, &element);

    if (! outcome.ok)
        return outcome;

    // The processor can still reject an element that passed check; that case gets the same wording
    // as a foreign preset.
    if (! processor.loadUserPresetState (*element, file.getFileNameWithoutExtension()))
        return failure (file, quoted (file) + " is not a " + displayName + " preset, so it was not loaded.");

    return outcome;
}

} // namespace DESSPresetFile
