/*
 * Tests DESSPresetFile: its file naming, the default folder, a save and load round trip, the exact
 * sentence for every refused file, the layouts it accepts, failed saves, and random byte mutations
 * of a saved preset. Each test gets its own random folder under the temp directory, which TearDown
 * deletes. The rule checked throughout is that a load either applies everything as one undo step
 * or leaves the captured state and the undo history untouched.
 */
#include "session/PresetFile.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <sys/resource.h>

namespace
{

struct PresetFiles : testing::Test
{
    juce::File folder;
    DESSProcessor processor;

    void SetUp() override
    {
        // The random 64-bit hex suffix keeps concurrent runs apart. The ASSERT in SetUp stops the
        // test if the folder cannot be made.
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getChildFile ("hushlet-presets-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
        ASSERT_TRUE (folder.createDirectory().wasOk());
    }

    void TearDown() override { folder.deleteRecursively(); }

    juce::File write (const juce::String& name, const juce::String& text)
    {
        auto file = folder.getChildFile (name);
        // Writes the text as it stands, with no Unicode header bytes and no line-ending
        // conversion.
        EXPECT_TRUE (file.replaceWithText (text, false, false, nullptr));
        return file;
    }

    // Unlike the compare fixture, this sets the value without a gesture.
    void set (const char* id, float plainValue)
    {
        auto* p = processor.parameters.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (plainValue));
    }

    float plain (const char* id) { return processor.parameters.getRawParameterValue (id)->load(); }
};

// Refusal messages quote the file name, so the expected strings are built with this.
const juce::String quote = "\"";

} // namespace

TEST_F (PresetFiles, NamingRules)
{
    struct Case
    {
        const char* chosen;
        const char* written;
    };
    // A final part that looks like a short extension is replaced. One with a space or 17 letters
    // is kept as part of the name. The preset extension in any case is kept, and a trailing dot
    // stays before the appended extension.
    for (const auto& c : { Case { "Vocal.txt", "Vocal.deesserpreset" }, Case { "Take 2.final mix", "Take 2.final mix.deesserpreset" },
                           Case { "Lead.DEESSERPRESET", "Lead.DEESSERPRESET" }, Case { "Lead", "Lead.deesserpreset" },
                           Case { "Odd.", "Odd..deesserpreset" }, Case { "Long.abcdefghijklmnopq", "Long.abcdefghijklmnopq.deesserpreset" },
                           Case { "Mix.v2", "Mix.deesserpreset" } })
        EXPECT_EQ (DESSPresetFile::withExtension (folder.getChildFile (c.chosen)).getFileName(), c.written) << c.chosen;

    // An empty File stays empty instead of gaining an extension.
    EXPECT_EQ (DESSPresetFile::withExtension (juce::File()), juce::File());
    // The suggestion drops everything up to the last " / " and removes characters such as ':'. A
    // blank name falls back to "My preset".
    EXPECT_EQ (DESSPresetFile::suggestedFileName ("Singing / Gentle Pop"), "Gentle Pop");
    EXPECT_EQ (DESSPresetFile::suggestedFileName (""), "My preset");
    EXPECT_EQ (DESSPresetFile::suggestedFileName ("   "), "My preset");
    EXPECT_EQ (DESSPresetFile::suggestedFileName ("A / B / Lead: take 2"), "Lead take 2");
}

TEST_F (PresetFiles, DefaultFolderLivesUnderTheUsersDocuments)
{
    // A temporary home, so that the real user's folders are never touched.
    const juce::String oldHome (std::getenv ("HOME"));
    // userDocumentsDirectory resolves relative to HOME here, so the preset folder ends up inside
    // the test's temp folder.
    setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);

    const auto expected = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
                              .getChildFile ("Tarnby/De-esser/Presets");
    EXPECT_EQ (DESSPresetFile::defaultFolder(), expected);
    EXPECT_TRUE (expected.isAChildOf (folder));
    // defaultFolder only computes the path, while ensureDefaultFolder creates it.
    EXPECT_FALSE (expected.exists());
    EXPECT_TRUE (DESSPresetFile::ensureDefaultFolder().isDirectory());

    // EXPECT failures do not leave the test early, so HOME is always put back.
    setenv ("HOME", oldHome.toRawUTF8(), 1);
}

TEST_F (PresetFiles, SaveThenLoadRestoresEverythingButBypassAndListenAsOneUndoStep)
{
    processor.setCurrentProgram (7);
    set ("amount", 0.77f);
    set ("mix", 0.6f);
    set ("input", -3.5f);
    set ("output", 2.0f);

    const auto stepsBefore = processor.undoHistory.stacks.past.size();
    // The chosen ".txt" name is turned into a preset name by the same rule as in NamingRules.
    const auto saved = DESSPresetFile::save (processor, folder.getChildFile ("Lead Vox.txt"));
    ASSERT_TRUE (saved.ok) << saved.message;
    EXPECT_EQ (saved.file.getFileName(), "Lead Vox.deesserpreset");
    EXPECT_EQ (processor.presetTag(), "user:Lead Vox");
    EXPECT_EQ (processor.getCurrentProgram(), 7) << "saving leaves the program index alone";
    EXPECT_EQ (processor.undoHistory.stacks.past.size(), stepsBefore) << "saving makes no undo step";

    const auto xml = juce::parseXML (saved.file);
    ASSERT_NE (xml, nullptr);
    // The root attributes are written in this fixed order.
    EXPECT_EQ (xml->getAttributeName (0), "program");
    EXPECT_EQ (xml->getAttributeName (1), "product");
    EXPECT_EQ (xml->getAttributeName (2), "productName");
    EXPECT_EQ (xml->getAttributeName (3), "presetFormat");
    EXPECT_EQ (xml->getAttributeName (4), "presetName");
    EXPECT_EQ (xml->getStringAttribute ("productName"), "Hushlet De-Esser");
    EXPECT_EQ (xml->getStringAttribute ("presetName"), "Lead Vox");
    // A preset file carries neither MIDI mappings nor compare state.
    EXPECT_EQ (xml->getChildByName ("MIDI_MAPPINGS"), nullptr);
    EXPECT_EQ (xml->getChildByName ("COMPARE"), nullptr);

    DESSProcessor other;
    auto* listen = other.parameters.getParameter ("listen");
    listen->setValueNotifyingHost (1.0f);
    other.parameters.getParameter ("bypass")->setValueNotifyingHost (1.0f);
    // These three values show which parameters a load restores: normalized speed 1.0 is plain 2.0,
    // as 728 reads back.
    other.parameters.getParameter ("speed")->setValueNotifyingHost (1.0f);

    const auto loaded = DESSPresetFile::load (other, saved.file);
    ASSERT_TRUE (loaded.ok) << loaded.message;
    for (const char* id : { "amount", "voice", "speed", "mix", "input", "output" })
        EXPECT_NEAR (other.parameters.getRawParameterValue (id)->load(), plain (id), 1.0e-5f) << id;
    // listen is reset to 0, and bypass keeps the loading processor's value.
    EXPECT_EQ (other.parameters.getRawParameterValue ("listen")->load(), 0.0f);
    EXPECT_EQ (other.parameters.getRawParameterValue ("bypass")->load(), 1.0f);
    EXPECT_EQ (other.presetTag(), "user:Lead Vox");
    EXPECT_EQ (other.getCurrentProgram(), 7);

    // One undo restores everything from before the load: speed 2, the default amount 0.5 and the
    // tag program:0.
    other.undoHistory.undo();
    EXPECT_EQ (other.parameters.getRawParameterValue ("speed")->load(), 2.0f) << "one undo step brings the old settings back";
    EXPECT_NEAR (other.parameters.getRawParameterValue ("amount")->load(), 0.5f, 1.0e-6f);
    EXPECT_EQ (other.presetTag(), "program:0");
}

TEST_F (PresetFiles, EveryRefusalHasItsSentenceAndChangesNothing)
{
    const juce::String valid = "<?xml version=\"1.0\"?>\n<DeEsser program=\"0\"><PARAM id=\"amount\" value=\"0.9\"/></DeEsser>\n";
    const auto tooBig = [&]
    {
        auto file = folder.getChildFile ("Huge.deesserpreset");
        // The valid text is ASCII, so its length is its byte count, and the padding makes the file
        // one byte over maxFileSize.
        juce::String padding = juce::String::repeatedString (" ", static_cast<int> (DESSPresetFile::maxFileSize - valid.length() + 1));
        EXPECT_TRUE (file.replaceWithText (valid + padding, false, false, nullptr));
        return file;
    }();

    struct Case
    {
        juce::File file;
        juce::String message;
    };
    const Case cases[] = {
        { write ("Vocal.txt", valid), quote + "Vocal.txt" + quote + " is not a Hushlet De-Esser preset. Hushlet De-Esser presets end in .deesserpreset." },
        { folder.getChildFile ("Gone.deesserpreset"), quote + "Gone.deesserpreset" + quote + " could not be found." },
        { write ("Empty.deesserpreset", ""), quote + "Empty.deesserpreset" + quote + " is empty, so it was not loaded." },
        { tooBig, quote + "Huge.deesserpreset" + quote + " is too large to be a preset, so it was not loaded." },
        { write ("Junk.deesserpreset", "not xml at all"), quote + "Junk.deesserpreset" + quote + " is damaged or incomplete, so it was not loaded." },
        { write ("Cut.deesserpreset", "<DeEsser><PARAM id=\"amount\" value=\"0.9\"/>"), quote + "Cut.deesserpreset" + quote + " is damaged or incomplete, so it was not loaded." },
        { write ("Other.deesserpreset", "<DeEsser product=\"Reverb\" productName=\"Big Hall\"><PARAM id=\"amount\" value=\"0.9\"/></DeEsser>"),
          quote + "Other.deesserpreset" + quote + " is a preset for Big Hall, so it was not loaded." },
        { write ("Other2.deesserpreset", "<DeEsser product=\"Reverb\"><PARAM id=\"amount\" value=\"0.9\"/></DeEsser>"),
          quote + "Other2.deesserpreset" + quote + " is a preset for Reverb, so it was not loaded." },
        { write ("Root.deesserpreset", "<Compressor><PARAM id=\"amount\" value=\"0.9\"/></Compressor>"),
          quote + "Root.deesserpreset" + quote + " is not a Hushlet De-Esser preset, so it was not loaded." },
        { write ("Bare.deesserpreset", "<DeEsser program=\"3\"/>"), quote + "Bare.deesserpreset" + quote + " has no Hushlet De-Esser settings in it, so it was not loaded." },
        { write ("NoValue.deesserpreset", "<DeEsser><PARAM id=\"amount\" value=\"loud\"/><PARAM value=\"1\"/></DeEsser>"),
          quote + "NoValue.deesserpreset" + quote + " has no Hushlet De-Esser settings in it, so it was not loaded." },
        { [&]
          {
              // Raw bytes: a broken UTF-8 sequence inside the document.
              const char text[] = "<DeEsser><PARAM id=\"amount\" value=\"0.9\"/>\xff\xfe</DeEsser>";
              auto f = folder.getChildFile ("Utf.deesserpreset");
              // The bytes are written unchanged, and sizeof minus 1 drops the terminating zero.
              EXPECT_TRUE (f.replaceWithData (text, sizeof (text) - 1));
              return f;
          }(),
          quote + "Utf.deesserpreset" + quote + " is damaged or incomplete, so it was not loaded." },
        { write ("Deep.deesserpreset", "<DeEsser>" + juce::String::repeatedString ("<a>", 50000) + juce::String::repeatedString ("</a>", 50000) + "</DeEsser>"),
          quote + "Deep.deesserpreset" + quote + " is damaged or incomplete, so it was not loaded." },
    };

    // A state distinct from the defaults makes any partial apply visible in the capture.
    set ("amount", 0.3f);
    processor.applyPresetTag ("user:Before");
    processor.undoHistory.checkpoint();
    const auto before = processor.undoHistory.capture();
    const auto steps = processor.undoHistory.stacks.past.size();

    for (const auto& c : cases)
    {
        const auto outcome = DESSPresetFile::load (processor, c.file);
        EXPECT_FALSE (outcome.ok) << c.file.getFileName();
        EXPECT_EQ (outcome.message, c.message);
        EXPECT_EQ (outcome.file, c.file);
        // The capture covers the parameters and the preset identity, and must match after every
        // refusal.
        EXPECT_EQ (processor.undoHistory.capture(), before) << c.file.getFileName() << ": parameters and identity unchanged";
        EXPECT_EQ (processor.undoHistory.stacks.past.size(), steps);
    }

    // Exactly 1 MiB is read.
    auto limit = folder.getChildFile ("Limit.deesserpreset");
    // A file of exactly maxFileSize bytes is within the limit.
    ASSERT_TRUE (limit.replaceWithText (valid + juce::String::repeatedString (" ", static_cast<int> (DESSPresetFile::maxFileSize - valid.length())), false, false, nullptr));
    ASSERT_EQ (limit.getSize(), DESSPresetFile::maxFileSize);
    // Passing nullptr runs the checks without handing back the parsed element.
    EXPECT_TRUE (DESSPresetFile::check (limit, nullptr).ok);
}

TEST_F (PresetFiles, AcceptedShapes)
{
    // Another product name with our product id still loads; one amount sets the rest to defaults.
    set ("mix", 0.2f);
    set ("bypass", 1.0f);
    // Spaces around the value and after the root are tolerated, and a PARAM with an unknown id is
    // ignored.
    const auto file = write ("Mine.deesserpreset", "<DeEsser product=\"DeEsser\" productName=\"Something Else\" program=\"4\">"
                                                   "<PARAM id=\"amount\" value=\" 0.65 \"/><PARAM id=\"unknown\" value=\"1\"/></DeEsser>  \n");
    std::unique_ptr<juce::XmlElement> element;
    ASSERT_TRUE (DESSPresetFile::check (file, &element).ok);
    ASSERT_NE (element, nullptr);

    const auto outcome = DESSPresetFile::load (processor, file);
    ASSERT_TRUE (outcome.ok) << outcome.message;
    EXPECT_NEAR (plain ("amount"), 0.65f, 1.0e-6f);
    // mix is absent from the file, so it goes back to its default, while bypass is left as it was.
    EXPECT_EQ (plain ("mix"), 1.0f);
    EXPECT_EQ (plain ("bypass"), 1.0f);
    // The program attribute sets the program index, and the tag comes from the file name.
    EXPECT_EQ (processor.getCurrentProgram(), 4);
    EXPECT_EQ (processor.presetTag(), "user:Mine");
}

TEST_F (PresetFiles, FailedSavesChangeNothingAndNeverTruncateAnOldPreset)
{
    // A folder that cannot be created: a file is in the way.
    auto blocker = write ("blocker", "x");
    // blocker is a file, so "sub" cannot be created as a folder beneath it.
    const auto outcome = DESSPresetFile::save (processor, blocker.getChildFile ("sub").getChildFile ("P.deesserpreset"));
    EXPECT_FALSE (outcome.ok);
    EXPECT_EQ (outcome.message, "The folder " + blocker.getChildFile ("sub").getFullPathName() + " could not be created.");
    EXPECT_EQ (processor.presetTag(), "program:0");

    EXPECT_EQ (DESSPresetFile::save (processor, juce::File()).message, "No file was chosen.");

    // A full disk: the file-size limit makes every write beyond 64 bytes fail,
    // even for root. The old preset must survive whole.
    set ("amount", 0.9f);
    // "Keep" has no extension, so it is saved as Keep.deesserpreset.
    const auto old = DESSPresetFile::save (processor, folder.getChildFile ("Keep"));
    ASSERT_TRUE (old.ok);
    const auto oldText = old.file.loadFileAsString();

    set ("amount", 0.1f);
    processor.applyPresetTag ("program:2");
    rlimit saved {};
    getrlimit (RLIMIT_FSIZE, &saved);
    // SIGXFSZ would end the process by default. Ignored, it lets the oversized write fail with an
    // error instead.
    const auto previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 64;
    setrlimit (RLIMIT_FSIZE, &small);

    // This saves over the existing preset with a changed amount and tag.
    const auto failed = DESSPresetFile::save (processor, old.file);

    // The limits are restored before any check, so later writes in the run can succeed.
    setrlimit (RLIMIT_FSIZE, &saved);
    std::signal (SIGXFSZ, previousHandler);

    EXPECT_FALSE (failed.ok);
    EXPECT_EQ (failed.message, "The preset could not be written to " + old.file.getFullPathName() + ". Check that the folder is not read-only.");
    EXPECT_EQ (old.file.loadFileAsString(), oldText);
    EXPECT_EQ (processor.presetTag(), "program:2") << "the name changes only on success";
    // Exactly two files means the failed write left nothing behind, and 855 shows the old preset
    // is intact.
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false).size(), 2) << "the blocker and the kept preset: no temporary file is left behind";
}

TEST_F (PresetFiles, WhatTheParserWouldLoopOnOrReadPastIsRefused)
{
    const auto before = processor.undoHistory.capture();

    // An instruction between two runs of text: the framework's parser never
    // returns. A name it does not know, which it reads again as markup, up to a
    // reference left open: it reads past the end of that text (found by fuzzing).
    for (const juce::String body : { "a<?x?>b", "&<PARAM id=\"amount\" value=\"1\">x&#X;" })
    {
        const auto file = folder.getChildFile ("Stuck.deesserpreset");
        ASSERT_TRUE (file.replaceWithText ("<?xml version=\"1.0\"?>\n<DeEsser program=\"0\"><PARAM id=\"amount\" value=\"0.9\"/>"
                                           + body + "</DeEsser>\n"));

        const auto outcome = DESSPresetFile::load (processor, file);
        EXPECT_FALSE (outcome.ok) << body;
        EXPECT_EQ (outcome.message, "\"Stuck.deesserpreset\" is damaged or incomplete, so it was not loaded.");
        // Each refused body leaves the state exactly as before.
        EXPECT_EQ (processor.undoHistory.capture(), before) << body;
    }
}

TEST_F (PresetFiles, HostilePresetFilesNeverCrashNorHalfApply)
{
    set ("amount", 0.3f);
    // The seed is the text of a valid saved preset, which each run mutates.
    const auto seed = DESSPresetFile::save (processor, folder.getChildFile ("Seed")).file.loadFileAsString();
    // A fixed seed gives the same sequence of mutations, though how many runs fit in 3 seconds
    // depends on the machine.
    juce::Random random (4242);
    auto file = folder.getChildFile ("Fuzz.deesserpreset");
    const auto deadline = juce::Time::getMillisecondCounter() + 3000;
    int executions = 0, accepted = 0;

    while (juce::Time::getMillisecondCounter() < deadline)
    {
        juce::MemoryBlock bytes (seed.toRawUTF8(), seed.getNumBytesAsUTF8());

        // Each run applies 1 to 6 mutations: overwrite a byte, truncate at a position, or insert
        // an unterminated attribute opening.
        for (int n = 1 + random.nextInt (6); --n >= 0;)
        {
            auto* data = static_cast<char*> (bytes.getData());
            const auto at = static_cast<size_t> (random.nextInt (static_cast<int> (bytes.getSize())));

            switch (random.nextInt (3))
            {
                case 0: data[at] = static_cast<char> (random.nextInt (256)); break;
                case 1: bytes.setSize (at, false); break;
                default: bytes.insert ("<a x=\"", 6, at); break;
            }

            // nextInt needs a positive range, so mutating stops once truncation has emptied the
            // block.
            if (bytes.getSize() == 0)
                break;
        }

        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        // The baseline is taken again every run, because an accepted load changes the state.
        const auto before = processor.undoHistory.capture();
        const auto steps = processor.undoHistory.stacks.past.size();
        const auto outcome = DESSPresetFile::load (processor, file);

        if (outcome.ok)
            ++accepted;
        else
        {
            ASSERT_EQ (processor.undoHistory.capture(), before);
            ASSERT_EQ (processor.undoHistory.stacks.past.size(), steps);
            ASSERT_TRUE (outcome.message.startsWith ("\"Fuzz.deesserpreset\" "));
        }

        // Whether accepted or refused, no load may leave a parameter non-finite.
        for (auto* parameter : processor.getParameters())
            ASSERT_TRUE (std::isfinite (parameter->getValue()));

        ++executions;
    }

    std::cout << "preset file fuzz: " << executions << " executions, " << accepted << " accepted\n";
    EXPECT_GT (executions, 100);
}
