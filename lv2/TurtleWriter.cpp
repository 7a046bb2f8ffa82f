/*
 * Builds the four Turtle documents of an LV2 bundle (manifest, plug-in descriptions, UI and
 * factory presets) as text from each described plug-in's port table and the factory preset table,
 * then writes them into a folder. Each document opens with the same prefix block. The manifest
 * names every plug-in, the UI and each preset, and points hosts to the other files by fixed names,
 * so the file names writeBundle uses must match those references. Both manifest() and presets()
 * take preset addresses from presetUri, so the two files agree on each preset. The constructor
 * works out the version numbers once, and plugins() reuses them.
 */
#include "lv2/TurtleWriter.h"
#include "lv2/Lv2Uris.h"
#include "session/Presets.h"

#include <cstdio>
#include <cstdlib>

namespace dess::lv2
{

namespace
{

// Every document starts with these prefixes so that later text can use short names such as
// lv2:index. The trailing blank line separates them from the first subject.
const char* const prefixes = "@prefix atom: <http://lv2plug.in/ns/ext/atom#> .\n"
                             "@prefix bufsz: <http://lv2plug.in/ns/ext/buf-size#> .\n"
                             "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
                             "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
                             "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                             "@prefix midi: <http://lv2plug.in/ns/ext/midi#> .\n"
                             "@prefix opts: <http://lv2plug.in/ns/ext/options#> .\n"
                             "@prefix pg: <http://lv2plug.in/ns/ext/port-groups#> .\n"
                             "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                             "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
                             "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
                             "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
                             "@prefix ui: <http://lv2plug.in/ns/extensions/ui#> .\n"
                             "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
                             "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n"
                             "@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .\n\n";

// The text goes in unescaped, so it must already be a complete IRI or a relative file name.
juce::String iri (const juce::String& text)
{
    return "<" + text + ">";
}

// Backslashes are doubled before quotes are escaped. The other order would double the backslash
// just added before each quote. Example: a"b becomes "a\"b".
juce::String quoted (const juce::String& text)
{
    return "\"" + text.replace ("\\", "\\\\").replace ("\"", "\\\"") + "\"";
}

// Items are joined with the separator only between them, never at the ends. An empty list gives
// empty text.
juce::String indexList (const std::vector<juce::String>& items, const juce::String& separator)
{
    juce::StringArray all;

    for (const auto& item : items)
        all.add (item);

    return all.joinIntoString (separator);
}

} // namespace

TurtleWriter::TurtleWriter (std::vector<Plugin> pluginsToDescribe, juce::String binaryName, juce::String version)
    : described (std::move (pluginsToDescribe)),
      binary (std::move (binaryName))
{
    // LV2 compares versions by their minor and micro numbers; even minor numbers
    // mark releases. Major 1, minor 0 becomes 200, so every later release sorts higher.
    const auto parts = juce::StringArray::fromTokens (version, ".", {});
    // StringArray's operator[] gives an empty string for a missing part, which reads as 0. So
    // "1.2" gets micro 0, and any non-numeric part counts as 0.
    const int major = parts[0].getIntValue();
    const int minor = parts[1].getIntValue();
    // Doubling always gives an even minor number, the mark of a release. Example: "2.3.4" gives 2
    // * (200 + 3) = 406 and micro 4.
    minorVersion = 2 * (100 * major + minor);
    microVersion = parts[2].getIntValue();
}

juce::String TurtleWriter::number (float value)
{
    // The fewest decimals that read back as the same float.
    char text[64] {};

    // Starting at one decimal means whole numbers keep a ".0" ("-24.0"), so Turtle reads them as
    // decimals, not integers. If no count up to 12 reads back exactly, the 12-decimal text is
    // kept.
    for (int decimals = 1; decimals <= 12; ++decimals)
    {
        std::snprintf (text, sizeof (text), "%.*f", decimals, static_cast<double> (value));

        // Example: 0.35f prints as "0.3" at one decimal, which reads back differently, then as
        // "0.35", which matches, so the loop stops there.
        if (std::strtof (text, nullptr) == value)
            break;
    }

    return juce::String (text);
}

juce::String TurtleWriter::presetUri (const char* pluginUri, const juce::String& presetName)
{
    juce::String slug;

    // The name is lowercased and only ASCII letters and digits are kept. Each run of other
    // characters becomes one hyphen, and none is added while the slug is still empty. Example: "
    // Soft & Airy!" gives "soft-airy-" before trimming.
    for (auto c : presetName.toLowerCase())
    {
        if (juce::CharacterFunctions::isLetterOrDigit (c) && c < 128)
            slug << juce::String::charToString (c);
        else if (slug.isNotEmpty() && ! slug.endsWithChar ('-'))
            slug << "-";
    }

    // The trailing hyphen is trimmed. A name with no ASCII letter or digit yields just "#preset-",
    // and names that differ only in punctuation or case share one address.
    return juce::String (pluginUri) + "#preset-" + slug.trimCharactersAtEnd ("-");
}

juce::String TurtleWriter::manifest() const
{
    juce::String text (prefixes);

    // Each plug-in entry only names its binary and defers its full description to plugins.ttl.
    for (const auto& plugin : described)
        text << iri (plugin.uri) << "\n    a lv2:Plugin ;\n    lv2:binary " << iri (binary)
             << " ;\n    rdfs:seeAlso <plugins.ttl> .\n\n";

    // One UI entry is shared by all plug-ins.
    text << iri (uris::ui) << "\n    a ui:X11UI ;\n    ui:binary " << iri (binary) << " ;\n    rdfs:seeAlso <ui.ttl> .\n\n";

    // Each plug-in lists every factory preset. Because presetUri starts from the plug-in's URI,
    // the same preset gets a distinct address per plug-in.
    for (const auto& plugin : described)
        for (const auto& preset : DESSPresets::all())
            text << iri (presetUri (plugin.uri, preset.name)) << "\n    a pset:Preset ;\n    lv2:appliesTo "
                 << iri (plugin.uri) << " ;\n    rdfs:seeAlso <presets.ttl> .\n\n";

    return text;
}

juce::String TurtleWriter::portText (const Plugin& plugin, const Port& port, int index) const
{
    std::vector<juce::String> lines;
    juce::String types;

    // Control inputs and the enabled switch are inputs. Meters and latency are output control
    // ports the host reads.
    switch (port.kind)
    {
        case PortKind::audioInput: types = "lv2:AudioPort, lv2:InputPort"; break;
        case PortKind::audioOutput: types = "lv2:AudioPort, lv2:OutputPort"; break;
        case PortKind::midiInput: types = "atom:AtomPort, lv2:InputPort"; break;
        case PortKind::control:
        case PortKind::enabled: types = "lv2:ControlPort, lv2:InputPort"; break;
        case PortKind::reduction:
        case PortKind::inputLevel:
        case PortKind::outputLevel:
        case PortKind::latency: types = "lv2:ControlPort, lv2:OutputPort"; break;
    }

    // Each port's properties are collected as lines and joined at the end, so the ';' separators
    // fall only between properties.
    lines.push_back ("a " + types);
    lines.push_back ("lv2:index " + juce::String (index));
    lines.push_back ("lv2:symbol " + quoted (port.symbol));
    lines.push_back ("lv2:name " + quoted (port.name));

    // The audio ports in the plug-in's main input and output groups, so hosts
    // see one stereo (or mono) bus each way rather than loose channels.
    if (port.isAudio())
    {
        const bool input = port.kind == PortKind::audioInput;
        const char* roles[] = { "pg:left", "pg:right" };
        lines.push_back ("pg:group " + iri (juce::String (plugin.uri) + (input ? "#input" : "#output")));
        // A one-channel table gets pg:center. Otherwise the channel is clamped to 0..1, so channel
        // 0 is left and any higher channel is right.
        lines.push_back (juce::String ("lv2:designation ")
                         + (plugin.ports->getNumChannels() == 1 ? "pg:center" : roles[juce::jlimit (0, 1, port.channel)]));
    }

    // The MIDI input takes atom sequences of MIDI events. The lv2:control designation marks it as
    // the port a host sends control events to.
    if (port.kind == PortKind::midiInput)
    {
        lines.push_back ("atom:bufferType atom:Sequence");
        lines.push_back ("atom:supports midi:MidiEvent");
        lines.push_back ("lv2:designation lv2:control");
    }

    if (port.kind == PortKind::enabled)
        lines.push_back ("lv2:designation lv2:enabled");

    if (port.kind == PortKind::latency)
    {
        lines.push_back ("lv2:designation lv2:latency");
        lines.push_back ("lv2:portProperty lv2:reportsLatency, lv2:integer");
    }

    // Only inputs get a default. Outputs get just their range.
    if (port.isControlInput() || port.isControlOutput())
    {
        if (port.isControlInput())
            lines.push_back ("lv2:default " + number (port.defaultValue));

        lines.push_back ("lv2:minimum " + number (port.minimum));
        lines.push_back ("lv2:maximum " + number (port.maximum));
    }

    if (port.unit.isNotEmpty())
        lines.push_back ("units:unit units:" + port.unit);

    // A toggled port is never also marked integer and enumeration, even if it has scale points.
    if (port.toggled)
        lines.push_back ("lv2:portProperty lv2:toggled");
    else if (! port.scalePoints.isEmpty())
        lines.push_back ("lv2:portProperty lv2:integer, lv2:enumeration");

    if (! port.scalePoints.isEmpty())
    {
        std::vector<juce::String> points;

        // Each label's value is its position, 0, 1, 2 and so on, so a choice port's value is the
        // index of its choice.
        for (int i = 0; i < port.scalePoints.size(); ++i)
            points.push_back ("[\n            rdfs:label " + quoted (port.scalePoints[i]) + " ;\n            rdf:value "
                              + juce::String (i) + "\n        ]");

        lines.push_back ("lv2:scalePoint " + indexList (points, " , "));
    }

    // The port becomes an anonymous node in brackets, with its properties on separate indented
    // lines.
    return "[\n        " + indexList (lines, " ;\n        ") + "\n    ]";
}

juce::String TurtleWriter::plugins() const
{
    juce::String text (prefixes);

    // The state property a factory preset carries besides its port values.
    text << iri (uris::programKey) << "\n    a rdf:Property ;\n    rdfs:label \"factory program\" ;\n"
         << "    rdfs:comment \"The index of a factory program in the plug-in's program list.\" ;\n"
         << "    rdfs:range xsd:int .\n\n";

    // Who makes it belongs to the project both plug-ins are part of.
    const juce::String project = juce::String (uris::stereoPlugin) + "#project";
    // One project node, referenced by every plug-in through lv2:project below.
    text << iri (project) << "\n    a doap:Project ;\n    doap:name \"Hushlet De-Esser\" ;\n"
         << "    doap:homepage <https://tarnby.audio> ;\n"
         << "    doap:maintainer [\n        a foaf:Organization ;\n        foaf:name \"Tarnby\" ;\n"
         << "        foaf:homepage <https://tarnby.audio>\n    ] .\n\n";

    for (const auto& plugin : described)
    {
        std::vector<juce::String> ports;

        // A port's lv2:index is its position in the table, so the table's order is the order hosts
        // connect ports in.
        for (int i = 0; i < plugin.ports->size(); ++i)
            ports.push_back (portText (plugin, (*plugin.ports)[i], i));

        // A one-channel table makes mono groups; any other count makes stereo groups.
        const auto shape = plugin.ports->getNumChannels() == 1 ? "pg:MonoGroup" : "pg:StereoGroup";

        // The group addresses built here, the plug-in URI plus "#input" or "#output", are the ones
        // portText and pg:mainInput and pg:mainOutput below point to.
        for (const auto* direction : { "input", "output" })
        {
            const bool input = juce::String (direction) == "input";
            text << iri (juce::String (plugin.uri) + "#" + direction) << "\n    a " << (input ? "pg:InputGroup, " : "pg:OutputGroup, ")
                 << shape << " ;\n    lv2:symbol " << quoted (direction) << " ;\n    rdfs:label "
                 << quoted (input ? "Input" : "Output") << " .\n\n";
        }

        // The version numbers from the constructor appear here. lv2:port lists the nodes that
        // portText built, in index order.
        text << iri (plugin.uri) << "\n"
             << "    a lv2:Plugin, lv2:CompressorPlugin ;\n"
             << "    doap:name " << quoted (plugin.name) << " ;\n"
             << "    doap:license <http://usefulinc.com/doap/licenses/gpl> ;\n"
             << "    lv2:project " << iri (project) << " ;\n"
             << "    lv2:minorVersion " << minorVersion << " ;\n"
             << "    lv2:microVersion " << microVersion << " ;\n"
             << "    lv2:requiredFeature urid:map ;\n"
             << "    lv2:optionalFeature lv2:hardRTCapable, opts:options, bufsz:boundedBlockLength ;\n"
             << "    opts:supportedOption bufsz:maxBlockLength, bufsz:nominalBlockLength ;\n"
             << "    lv2:extensionData state:interface ;\n"
             << "    ui:ui " << iri (uris::ui) << " ;\n"
             << "    pg:mainInput " << iri (juce::String (plugin.uri) + "#input") << " ;\n"
             << "    pg:mainOutput " << iri (juce::String (plugin.uri) + "#output") << " ;\n"
             << "    lv2:port " << indexList (ports, " , ") << " .\n\n";
    }

    return text;
}

juce::String TurtleWriter::ui() const
{
    juce::String text (prefixes);
    // The UI requires instance access, so it only runs in the same process as the plug-in
    // instance.
    text << iri (uris::ui) << "\n"
         << "    a ui:X11UI ;\n"
         << "    ui:binary " << iri (binary) << " ;\n"
         << "    lv2:requiredFeature ui:idleInterface, ui:parent, <http://lv2plug.in/ns/ext/instance-access> ;\n"
         << "    lv2:optionalFeature ui:resize, ui:touch ;\n"
         << "    lv2:extensionData ui:idleInterface, ui:resize .\n";
    return text;
}

juce::String TurtleWriter::presets() const
{
    juce::String text (prefixes);
    const auto& table = DESSPresets::all();

    for (const auto& plugin : described)
    {
        // The preset's position in the table is stored as its program index in the state below, so
        // reordering the table changes which program a saved index names.
        for (size_t p = 0; p < table.size(); ++p)
        {
            const auto& preset = table[p];
            std::vector<juce::String> values;

            // Every control the preset sets, and the defaults of the others, as
            // the program itself does; the host's on/off switch is left alone.
            for (const auto& port : plugin.ports->ports())
            {
                // Only plain control ports get values. Meters, latency and the enabled switch are
                // left out.
                if (port.kind != PortKind::control)
                    continue;

                float value = port.defaultValue;

                // Settings are matched to ports by symbol and converted with the port's scale. A
                // setting that names no port is ignored, and when a symbol appears twice the last
                // value wins.
                for (const auto& [id, plain] : preset.settings)
                    if (port.symbol == id)
                        value = plain * port.scale;

                values.push_back ("[\n        lv2:symbol " + quoted (port.symbol) + " ;\n        pset:value "
                                  + number (value) + "\n    ]");
            }

            // Each preset carries both its port values and its program index, the state property
            // that plugins() declares.
            text << iri (presetUri (plugin.uri, preset.name)) << "\n"
                 << "    a pset:Preset ;\n"
                 << "    lv2:appliesTo " << iri (plugin.uri) << " ;\n"
                 << "    rdfs:label " << quoted (preset.name) << " ;\n"
                 << "    lv2:port " << indexList (values, " , ") << " ;\n"
                 << "    state:state [\n        " << iri (uris::programKey) << " \"" << static_cast<int> (p)
                 << "\"^^xsd:int\n    ] .\n\n";
        }
    }

    return text;
}

bool TurtleWriter::writeBundle (const juce::File& folder) const
{
    // Nothing is written if the folder cannot be created.
    if (! folder.createDirectory())
        return false;

    // The && chain stops at the first file that fails. Files written before the failure stay on
    // disk, and later ones are not written. Text is written without Unicode header bytes, with
    // "\n" line endings.
    return folder.getChildFile ("manifest.ttl").replaceWithText (manifest(), false, false, "\n")
        && folder.getChildFile ("plugins.ttl").replaceWithText (plugins(), false, false, "\n")
        && folder.getChildFile ("ui.ttl").replaceWithText (ui(), false, false, "\n")
        && folder.getChildFile ("presets.ttl").replaceWithText (presets(), false, false, "\n");
}

} // namespace dess::lv2
