#pragma once

#include <juce_graphics/juce_graphics.h>

namespace veduv
{

/** The editor's colour table: dark panels, light text and one teal accent.
    Built once and never changed, so widgets may keep references to it. */
struct Palette
{
    juce::Colour bar { 0xFF000000 };       // header and footer bars, LED meter backgrounds
    juce::Colour face { 0xFF1B1B1D };      // ordinary button faces, text editors
    juce::Colour faceHover { 0xFF2A2A2E }; // an ordinary button face under the mouse
    juce::Colour faceEdge { 0xFF2E2E33 };  // outline of ordinary button faces
    juce::Colour text { 0xFFF4F4F4 };      // main text, primary buttons, highlighted menu rows
    juce::Colour textDim { 0xFFA9ABB0 };   // secondary text
    juce::Colour ink { 0xFF000000 };       // text and marks on a light fill
    juce::Colour accent { 0xFF7FE8D9 };    // the teal accent
    juce::Colour panel { 0xFF121214 };     // popup menus, alert windows, tooltips
    juce::Colour panelEdge { 0xFF34353A }; // outlines of panels and unfocused text editors
    juce::Colour rule { 0xFF2A2B30 };      // popup-menu separators
};

/** The one palette. Safe to call from any thread (function-local static). */
const Palette& palette();

} // namespace veduv
