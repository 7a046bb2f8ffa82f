// Writes the LV2 bundle's Turtle files (manifest, plug-ins, window, presets) from
// the processor's own parameters and factory presets. Run by the build after the
// plug-in's library is linked:
//   HushletLv2Turtle <bundle folder> <library file name> <version>

#include "lv2/Lv2Uris.h"
#include "lv2/PortTable.h"
#include "lv2/TurtleWriter.h"
#include "processor/PluginProcessor.h"

#include <cstdio>

int main (int argc, char* argv[])
{
    if (argc != 4)
    {
        std::fprintf (stderr, "usage: HushletLv2Turtle <bundle folder> <library file name> <version>\n");
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI framework;
    DESSProcessor processor;
    const dess::lv2::PortTable stereo (processor, 2);
    const dess::lv2::PortTable mono (processor, 1);

    const dess::lv2::TurtleWriter writer ({ { dess::lv2::uris::stereoPlugin, processor.getName(), &stereo },
                                            { dess::lv2::uris::monoPlugin, processor.getName() + " (Mono)", &mono } },
                                          argv[2], argv[3]);

    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));

    if (! writer.writeBundle (folder))
    {
        std::fprintf (stderr, "HushletLv2Turtle: could not write the Turtle files into %s\n", argv[1]);
        return 1;
    }

    return 0;
}
