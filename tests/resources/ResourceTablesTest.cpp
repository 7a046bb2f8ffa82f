/*
 * Checks the generated embedded-resource tables against the files they were built from. It covers
 * the editor table's order and names, byte equality with the source files, lookups that must fail,
 * and the notices table's content and layout. Small big-endian readers walk font table
 * directories, JPEG segments and PNG chunks so tests can assert header fields directly. JUCE then
 * decodes each image or font to confirm the data actually loads. The tests share only the static
 * tables and parsers, never state.
 */
#include "editor/look/EmbeddedResource.h"

#include <BinaryData.h>
#include <TarnbyNoticesData.h>
#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <cstring>

namespace
{

// Pairs a generated resource identifier with the file name it was built from.
struct Entry
{
    const char* resourceName;
    const char* fileName;
};

// The editor and the scene art ask for these file names; the order is the table's.
const Entry editorTable[] = {
    { "DMSansRegular_ttf", "DMSans-Regular.ttf" },
    { "DMSansBold_ttf", "DMSans-Bold.ttf" },
    { "tarnbywordmarkwhite_png", "tarnby-wordmark-white.png" },
    { "featheralpha1x_png", "feather-alpha@1x.png" },
    { "featheralpha2x_png", "feather-alpha@2x.png" },
    { "feather1x_jpg", "feather@1x.jpg" },
    { "feather2x_jpg", "feather@2x.jpg" },
    { "glowalpha1x_png", "glow-alpha@1x.png" },
    { "glowalpha2x_png", "glow-alpha@2x.png" },
    { "glow1x_jpg", "glow@1x.jpg" },
    { "glow2x_jpg", "glow@2x.jpg" },
    { "platealpha1x_png", "plate-alpha@1x.png" },
    { "platealpha2x_png", "plate-alpha@2x.png" },
    { "plate1x_jpg", "plate@1x.jpg" },
    { "plate2x_jpg", "plate@2x.jpg" },
    { "scene1x_jpg", "scene@1x.jpg" },
    { "scene2x_jpg", "scene@2x.jpg" },
};

// Finds the file a resource was built from. The two fonts come from their package folders under
// the source root; every other file comes from the resources folder.
juce::File sourceFileFor (const juce::String& fileName)
{
    const juce::File root (HUSHLET_SOURCE_DIR);

    if (fileName == "DMSans-Regular.ttf")
        return root.getChildFile ("node_modules/@expo-google-fonts/dm-sans/400Regular/DMSans_400Regular.ttf");

    if (fileName == "DMSans-Bold.ttf")
        return root.getChildFile ("node_modules/@expo-google-fonts/dm-sans/700Bold/DMSans_700Bold.ttf");

    return root.getChildFile ("resources").getChildFile (fileName);
}

// Copies a resource's bytes by generated name. An unknown name yields an empty block, which the
// size checks then catch.
juce::MemoryBlock bytesOf (const char* resourceName)
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource (resourceName, size);
    return data != nullptr ? juce::MemoryBlock (data, (size_t) size) : juce::MemoryBlock();
}

// Reads big-endian values, as font, JPEG and PNG headers store them: bytes 0x01 0xF4 give 500.
uint16_t be16 (const uint8_t* p) { return (uint16_t) ((p[0] << 8) | p[1]); }
uint32_t be32 (const uint8_t* p) { return ((uint32_t) p[0] << 24) | ((uint32_t) p[1] << 16) | ((uint32_t) p[2] << 8) | p[3]; }

} // namespace

TEST (ResourceTables, EditorTableListsTheSeventeenFilesInOrder)
{
    // Exactly 17 entries, so an added or dropped resource fails here, before the per-entry checks.
    ASSERT_EQ (BinaryData::namedResourceListSize, 17);

    for (int i = 0; i < 17; ++i)
    {
        SCOPED_TRACE (editorTable[i].fileName);
        // Three views of the table must agree at each index: the name list, the original file name
        // list, and the name-to-file-name lookup.
        EXPECT_STREQ (BinaryData::namedResourceList[i], editorTable[i].resourceName);
        EXPECT_STREQ (BinaryData::originalFilenames[i], editorTable[i].fileName);
        EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename (editorTable[i].resourceName), editorTable[i].fileName);
    }
}

TEST (ResourceTables, EveryEntryHoldsExactlyTheBytesOfItsFile)
{
    for (const auto& entry : editorTable)
    {
        SCOPED_TRACE (entry.fileName);
        juce::MemoryBlock onDisk;
        // Byte equality with the source file shows the embedded copy is neither stale nor altered.
        ASSERT_TRUE (sourceFileFor (entry.fileName).loadFileAsData (onDisk));

        const auto embedded = bytesOf (entry.resourceName);
        EXPECT_GT (embedded.getSize(), 0u);
        EXPECT_TRUE (embedded == onDisk);

        int size = -1;
        // Lookup by file name must return the very same pointer as lookup by generated name. The
        // size check that follows sees the value written by the second call.
        const auto* viaFileName = veduv::resource (entry.fileName, size);
        EXPECT_EQ (viaFileName, BinaryData::getNamedResource (entry.resourceName, size));
        EXPECT_EQ ((size_t) size, onDisk.getSize());
    }
}

TEST (ResourceTables, FontsAreStaticDmSansInstances)
{
    struct Font
    {
        const char* fileName;
        int weight;
    };

    for (const auto& font : { Font { "DMSans-Regular.ttf", 400 }, Font { "DMSans-Bold.ttf", 700 } })
    {
        SCOPED_TRACE (font.fileName);
        int size = 0;
        const auto* data = reinterpret_cast<const uint8_t*> (veduv::resource (font.fileName, size));
        ASSERT_NE (data, nullptr);
        ASSERT_GT (size, 12);

        // TrueType outlines, not CFF and not a variable font.
        EXPECT_EQ (be32 (data), 0x00010000u);

        // A 12-byte header holds the table count at offset 4. Each 16-byte record after it starts
        // with the tag and holds the table's offset from the file start at byte 8.
        const auto tableCount = be16 (data + 4);
        const uint8_t* head = nullptr;
        const uint8_t* maxp = nullptr;
        const uint8_t* os2 = nullptr;
        bool variable = false;

        for (int t = 0; t < tableCount; ++t)
        {
            const auto* record = data + 12 + 16 * t;
            const auto* table = data + be32 (record + 8);
            if (std::memcmp (record, "head", 4) == 0)
                head = table;
            if (std::memcmp (record, "maxp", 4) == 0)
                maxp = table;
            if (std::memcmp (record, "OS/2", 4) == 0)
                os2 = table;
            // An fvar table marks a variable font.
            if (std::memcmp (record, "fvar", 4) == 0)
                variable = true;
        }

        // All three tables must be present, since the field checks below read fixed offsets inside
        // each.
        ASSERT_TRUE (head != nullptr && maxp != nullptr && os2 != nullptr);
        EXPECT_FALSE (variable);
        EXPECT_EQ (be16 (head + 18), 1000); // units per em
        EXPECT_EQ (be16 (maxp + 4), 486);   // glyphs
        EXPECT_EQ (be16 (os2 + 4), font.weight);

        // JUCE must also accept the data as a typeface and report the expected family name.
        auto typeface = juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
        ASSERT_NE (typeface, nullptr);
        EXPECT_EQ (typeface->getName(), "DM Sans");
    }
}

TEST (ResourceTables, LookupsThatMustFail)
{
    int size = -1;
    // A known file name comes first, so the failures below can't pass just because lookup is
    // broken altogether.
    EXPECT_NE (veduv::resource ("DMSans-Bold.ttf", size), nullptr);
    EXPECT_GT (size, 0);

    struct Case
    {
        const char* what;
        const char* fileName;
    };
    const Case byFileName[] = {
        { "wrong case", "dmsans-bold.ttf" },
        { "generated name given as a file name", "DMSansBold_ttf" },
        { "unknown file", "scene@3x.jpg" },
        { "empty", "" },
        { "null", nullptr },
        { "a notices file is not an editor resource", "THIRD-PARTY-NOTICES.txt" },
    };

    for (const auto& c : byFileName)
    {
        SCOPED_TRACE (c.what);
        // Size is reset to -1 each time, so a failed lookup must itself write 0 into it.
        size = -1;
        // Only an exact file name succeeds. Case differences, generated names, unknown files,
        // empty and null names, and files from the other table all return null.
        EXPECT_EQ (veduv::resource (c.fileName, size), nullptr);
        EXPECT_EQ (size, 0);
    }

    const Case byResourceName[] = {
        { "file name instead of resource name", "scene@2x.jpg" },
        { "empty", "" },
        { "null", nullptr },
    };

    for (const auto& c : byResourceName)
    {
        SCOPED_TRACE (c.what);
        size = -1;
        // In the other direction, generated-name lookup rejects file names, empty names and null.
        EXPECT_EQ (BinaryData::getNamedResource (c.fileName, size), nullptr);
        EXPECT_EQ (size, 0);

        // The generator's reverse lookup compares with strcmp and must never be
        // given a null name; nothing in the plug-in calls it.
        if (c.fileName != nullptr)
            EXPECT_EQ (BinaryData::getNamedResourceOriginalFilename (c.fileName), nullptr);
    }
}

namespace
{
// Facts from the first frame header. The defaults fail the tests' expectations when the data is
// not a JPEG.
struct JpegInfo
{
    bool jfif = false;
    int startOfFrame = -1; // 0 baseline, 2 progressive
    int precision = 0, width = 0, height = 0, components = 0;
};

JpegInfo readJpeg (const juce::MemoryBlock& block)
{
    JpegInfo info;
    const auto* p = static_cast<const uint8_t*> (block.getData());
    const auto n = block.getSize();

    // Data that doesn't start with the 0xFF 0xD8 start-of-image marker returns the default info.
    if (n < 4 || p[0] != 0xFF || p[1] != 0xD8)
        return info;

    size_t pos = 2;
    // Walks the marker segments. Each length field counts itself but not the two marker bytes,
    // hence the 2 + length step. The walk ends at the first frame header, at a byte that is not
    // 0xFF, or when fewer than 4 bytes remain.
    while (pos + 4 <= n && p[pos] == 0xFF)
    {
        const auto marker = p[pos + 1];
        const auto length = be16 (p + pos + 2);

        // An APP0 segment whose identifier is "JFIF" followed by a zero byte marks the file as
        // JFIF.
        if (marker == 0xE0 && pos + 9 <= n && std::memcmp (p + pos + 4, "JFIF\0", 5) == 0)
            info.jfif = true;

        // Markers 0xC0 to 0xCF are frame headers, except 0xC4, 0xC8 and 0xCC, which use that range
        // for other segments. The low nibble gives the kind, so 0xC2 gives 2.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
        {
            info.startOfFrame = marker - 0xC0;
            // After the length come precision, then height, then width, then the component count.
            info.precision = p[pos + 4];
            info.height = be16 (p + pos + 5);
            info.width = be16 (p + pos + 7);
            info.components = p[pos + 9];
            break;
        }

        pos += 2 + length;
    }

    return info;
}

// Chunk types in file order plus the IHDR fields. colourType and interlace start at -1, so a
// missing IHDR fails any check on them.
struct PngInfo
{
    juce::StringArray chunks;
    int width = 0, height = 0, bitDepth = 0, colourType = -1, interlace = -1;
};

PngInfo readPng (const juce::MemoryBlock& block)
{
    PngInfo info;
    const auto* p = static_cast<const uint8_t*> (block.getData());
    const auto n = block.getSize();
    const uint8_t signature[] = { 0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A };

    // Data without the 8-byte PNG signature returns the default info with no chunks.
    if (n < 8 || std::memcmp (p, signature, 8) != 0)
        return info;

    // Each chunk is a 4-byte length, a 4-byte type, length bytes of data and a 4-byte CRC. The
    // next chunk therefore starts 12 + length bytes on, so an empty IEND advances exactly 12.
    for (size_t pos = 8; pos + 12 <= n;)
    {
        const auto length = be32 (p + pos);
        const juce::String type (reinterpret_cast<const char*> (p + pos + 4), 4);

        if (info.chunks.isEmpty() || info.chunks[info.chunks.size() - 1] != type)
            info.chunks.add (type); // runs of IDAT count once

        // The width and height are 4-byte values, followed by bit depth and colour type. The
        // compression and filter bytes at 18 and 19 are skipped to reach interlace.
        if (type == "IHDR")
        {
            info.width = (int) be32 (p + pos + 8);
            info.height = (int) be32 (p + pos + 12);
            info.bitDepth = p[pos + 16];
            info.colourType = p[pos + 17];
            info.interlace = p[pos + 20];
        }

        pos += 12 + length;
    }

    return info;
}

// A colour JPEG and its alpha mask, which must share the listed pixel size.
struct SpritePair
{
    const char* jpeg;
    const char* mask;
    int width, height;
};

// Each 2x entry is exactly twice its 1x entry in both directions.
const SpritePair spritePairs[] = {
    { "feather1x_jpg", "featheralpha1x_png", 118, 136 },
    { "feather2x_jpg", "featheralpha2x_png", 236, 272 },
    { "glow1x_jpg", "glowalpha1x_png", 116, 112 },
    { "glow2x_jpg", "glowalpha2x_png", 232, 224 },
    { "plate1x_jpg", "platealpha1x_png", 118, 136 },
    { "plate2x_jpg", "platealpha2x_png", 236, 272 },
};
} // namespace

TEST (ResourceTables, JpegsAreJfifWithTheRightKindAndSize)
{
    struct Case
    {
        const char* name;
        int sof;
        int width, height;
    };
    // The scene images are progressive; every sprite JPEG is baseline.
    std::vector<Case> cases { { "scene1x_jpg", 2, 960, 504 }, { "scene2x_jpg", 2, 1920, 1008 } };
    for (const auto& pair : spritePairs)
        cases.push_back ({ pair.jpeg, 0, pair.width, pair.height });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto bytes = bytesOf (c.name);
        const auto info = readJpeg (bytes);
        EXPECT_TRUE (info.jfif);
        EXPECT_EQ (info.startOfFrame, c.sof) << "0 = baseline, 2 = progressive";
        EXPECT_EQ (info.precision, 8);
        EXPECT_EQ (info.components, 3);
        EXPECT_EQ (info.width, c.width);
        EXPECT_EQ (info.height, c.height);

        // JUCE's decoder must agree with the parsed header size.
        const auto decoded = juce::ImageFileFormat::loadFrom (bytes.getData(), bytes.getSize());
        EXPECT_EQ (decoded.getWidth(), c.width);
        EXPECT_EQ (decoded.getHeight(), c.height);
    }
}

TEST (ResourceTables, MasksAreGreyPngsOfTheirJpegsSize)
{
    for (const auto& pair : spritePairs)
    {
        SCOPED_TRACE (pair.mask);
        const auto bytes = bytesOf (pair.mask);
        const auto info = readPng (bytes);
        // Exactly these chunk kinds in this order. This rules out ancillary chunks, while image
        // data may still span several consecutive IDAT chunks.
        EXPECT_EQ (info.chunks, juce::StringArray ({ "IHDR", "IDAT", "IEND" }));
        EXPECT_EQ (info.bitDepth, 8);
        EXPECT_EQ (info.colourType, 0) << "8-bit greyscale";
        EXPECT_EQ (info.interlace, 0);
        EXPECT_EQ (info.width, pair.width);
        EXPECT_EQ (info.height, pair.height);

        const auto jpeg = bytesOf (pair.jpeg);
        const auto colour = juce::ImageFileFormat::loadFrom (jpeg.getData(), jpeg.getSize());
        const auto mask = juce::ImageFileFormat::loadFrom (bytes.getData(), bytes.getSize());
        // Decoded, each mask must cover the same bounds as its colour JPEG.
        EXPECT_EQ (mask.getBounds(), colour.getBounds());
    }
}

TEST (ResourceTables, WordmarkIsAWhiteOnTransparentRgbaPng)
{
    const auto bytes = bytesOf ("tarnbywordmarkwhite_png");
    const auto info = readPng (bytes);
    EXPECT_EQ (info.chunks, juce::StringArray ({ "IHDR", "IDAT", "IEND" }));
    EXPECT_EQ (info.width, 987);
    EXPECT_EQ (info.height, 101);
    EXPECT_EQ (info.bitDepth, 8);
    EXPECT_EQ (info.colourType, 6) << "8-bit RGBA";
    EXPECT_EQ (info.interlace, 0);

    const auto image = juce::ImageFileFormat::loadFrom (bytes.getData(), bytes.getSize());
    ASSERT_TRUE (image.isValid());
    // Only fully opaque pixels are checked; partly transparent edge pixels may have any colour.
    int visible = 0, notWhite = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            if (c.getAlpha() == 255)
            {
                ++visible;
                if (c.getRed() != 255 || c.getGreen() != 255 || c.getBlue() != 255)
                    ++notWhite;
            }
        }
    // More than 1000 opaque pixels shows the image is not effectively empty.
    EXPECT_GT (visible, 1000);
    EXPECT_EQ (notWhite, 0);
}

TEST (ResourceTables, NoticesTableHoldsTheNoticesText)
{
    // The notices live in their own table with exactly one entry.
    ASSERT_EQ (TarnbyNoticesData::namedResourceListSize, 1);
    EXPECT_STREQ (TarnbyNoticesData::namedResourceList[0], "THIRDPARTYNOTICES_txt");
    EXPECT_STREQ (TarnbyNoticesData::originalFilenames[0], "THIRD-PARTY-NOTICES.txt");

    int size = 0;
    const auto* data = TarnbyNoticesData::getNamedResource ("THIRDPARTYNOTICES_txt", size);
    ASSERT_NE (data, nullptr);

    juce::MemoryBlock onDisk;
    ASSERT_TRUE (juce::File (HUSHLET_SOURCE_DIR).getChildFile ("resources/THIRD-PARTY-NOTICES.txt").loadFileAsData (onDisk));
    EXPECT_TRUE (juce::MemoryBlock (data, (size_t) size) == onDisk);
    // The text must be valid UTF-8 as well as byte-identical to the file.
    EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (data, size));

    size = -1;
    // Only the generated name works; the original file name fails and sets size to 0.
    EXPECT_EQ (TarnbyNoticesData::getNamedResource ("THIRD-PARTY-NOTICES.txt", size), nullptr);
    EXPECT_EQ (size, 0);
}

TEST (ResourceTables, NoticesNameEveryComponentInSectionsFramedByRules)
{
    int size = 0;
    const auto* data = TarnbyNoticesData::getNamedResource ("THIRDPARTYNOTICES_txt", size);
    ASSERT_NE (data, nullptr);
    const auto text = juce::String::fromUTF8 (data, size);
    EXPECT_TRUE (text.startsWith ("Hushlet De-Esser"));
    // No carriage returns means the text uses LF line endings only.
    EXPECT_FALSE (text.containsChar ('\r'));

    // A rule line is exactly 78 equals signs.
    const juce::String rule = juce::String::repeatedString ("=", 78);
    for (const auto* component : { "JUCE", "libFLAC", "Ogg Vorbis", "zlib", "libpng", "libjpeg", "libcurl",
                                   "libsodium", "FreeType", "ALSA", "DM Sans", "SIL OPEN FONT LICENSE Version 1.1" })
    {
        SCOPED_TRACE (component);
        // Each listed component must be named somewhere in the text.
        const auto at = text.indexOf (component);
        EXPECT_GE (at, 0);
    }

    // Every section heading sits between two rules.
    const auto lines = juce::StringArray::fromLines (text);
    int sections = 0;
    // The scan starts at the second line and stops before the last, so both neighbours always
    // exist. It must find 11 headings.
    for (int i = 1; i + 1 < lines.size(); ++i)
        if (lines[i - 1] == rule && lines[i + 1] == rule)
            ++sections;
    EXPECT_EQ (sections, 11);
}
