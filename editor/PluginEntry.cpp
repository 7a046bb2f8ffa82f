// The entry point the framework's plug-in wrappers call. It lives beside the
// window rather than with the processor, so that code which makes processors
// without a window (the renderer) links none of the window's code.

#include "editor/VeduvEditor.h"
#include "processor/PluginProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new DESSProcessor (&VeduvEditor::createFor);
}
