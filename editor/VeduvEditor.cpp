/*
 * Builds the plug-in window: a canvas of fixed layout size that holds the scene, the header keys
 * and the footer, scaled and centred inside whatever size the host gives. The constructor ties the
 * knobs and choice keys to their parameters through attachments and listens to every parameter. It
 * then restores the saved window scale and only after that sets ready, so later resizes schedule a
 * save of the size. A single timer drives everything live. Each tick feeds the meters through
 * meterFeed, repaints the knobs after a parameter change, refreshes the A/B, undo and preset keys,
 * and shows the MIDI-learn highlight. The timer slows when meterFeed reports the window at rest
 * and stops while the window is not showing.
 */
#include "editor/VeduvEditor.h"
#include "editor/CanvasLayout.h"
#include "editor/WindowSize.h"
#include "editor/look/EmbeddedResource.h"
#include "editor/look/Palette.h"
#include "processor/Parameters.h"
#include "processor/PluginProcessor.h"

namespace
{
// The settings file's key for this product's window scale.
const char* const productKey = "DeEsser";

// The canvas size as floats, for the scale arithmetic.
constexpr float canvasWidth = (float) CanvasLayout::width;
constexpr float canvasHeight = (float) CanvasLayout::height;

juce::Image wordmarkImage()
{
    int size = 0;
    // A missing or empty resource leaves wordmark as a null image instead of failing.
    const char* data = veduv::resource ("tarnby-wordmark-white.png", size);

    if (data == nullptr || size <= 0)
        return {};

    return juce::ImageCache::getFromMemory (data, size);
}

juce::AudioProcessorParameter* parameterFor (DESSProcessor& processor, const juce::String& id)
{
    return processor.parameters.getParameter (id);
}
} // namespace

const juce::Rectangle<int> VeduvEditor::voiceBox = CanvasLayout::voiceKeys;
const juce::Rectangle<int> VeduvEditor::speedBox = CanvasLayout::speedKeys;
const juce::Rectangle<int> VeduvEditor::meterBox = CanvasLayout::reductionMeter;

//==============================================================================
void VeduvEditor::SaveSize::timerCallback()
{
    // One-shot: each resize restarts this timer at 500 ms, so the scale is saved once, after the
    // size has settled.
    stopTimer();

    if (onSave)
        onSave();
}

//==============================================================================
VeduvEditor::VeduvEditor (DESSProcessor& processorToUse)
    : juce::AudioProcessorEditor (processorToUse),
      processor (processorToUse),
      fonts (veduv::Fonts::fromEmbeddedResources()),
      kitFonts (fonts),
      content (*this),
      glow (art),
      feather (art),
      logo (art, fonts, "DE-ESSER"),
      reductionMeter (fonts, art),
      menuKey (fonts, "Menu", veduv::Icon::menu, {}),
      saveKey (fonts, "Save", veduv::Icon::save, {}),
      previousKey (fonts, "Previous preset", veduv::Icon::previous, {}),
      nextKey (fonts, "Next preset", veduv::Icon::next, {}),
      aKey (fonts, "A", veduv::Icon::none, "A"),
      bKey (fonts, "B", veduv::Icon::none, "B"),
      aToBKey (fonts, "A>B", veduv::Icon::none, "A>B"),
      undoKey (fonts, "Undo", veduv::Icon::undo, {}),
      redoKey (fonts, "Redo", veduv::Icon::redo, {}),
      settingsKey (fonts, "Settings", veduv::Icon::settings, {}),
      helpKey (fonts, "Help", veduv::Icon::help, {}),
      presetField (fonts),
      inMeter (fonts, "IN"),
      outMeter (fonts, "OUT"),
      engageKey (fonts),
      listenKey (kitFonts, finish, "Listen", "LISTEN", veduv::palette().accent, true),
      tooltipWindow (this, 700),
      meterFeed (processorToUse.engine, { inMeter, outMeter, reductionMeter, glow, logo, feather }),
      updates ("DeEsser", tarnby::update::UpdateChecker::buildVersionText(), *this, nullptr)
{
    const auto& colours = veduv::palette();

    wordmark = wordmarkImage();

    // The look and feel is owned here and is used by both this editor and the tooltip window. The
    // destructor detaches it from both before it is freed.
    lookAndFeel = std::make_unique<veduv::LookAndFeel> (fonts);
    setLookAndFeel (lookAndFeel.get());
    tooltipWindow.setLookAndFeel (lookAndFeel.get());

    addAndMakeVisible (content);
    // The canvas keeps its layout size; resized() fits it to the window with a transform, not with
    // new bounds.
    content.setBounds (CanvasLayout::canvas);

    // Added in this order, which is their z-order on the canvas.
    addScene();
    addHeader();
    addFooter();

    // Every listener added here is removed again in the destructor.
    for (auto* parameter : processor.getParameters())
        parameter->addListener (&parameterWatch);

    setWantsKeyboardFocus (true);
    // The MIDI-learn manager reports state changes through this callback, and the destructor
    // clears it.
    processor.midiLearn.onStateChange = [this]
    {
        learnStateChanged();
    };

    setOpaque (true);
    setResizable (true, false);
    // The limits are the minimum and maximum scale times the canvas size. The fixed aspect ratio
    // keeps the canvas proportions while the user drags.
    setResizeLimits (juce::roundToInt (canvasWidth * windowsize::minimumScale), juce::roundToInt (canvasHeight * windowsize::minimumScale),
                     juce::roundToInt (canvasWidth * windowsize::maximumScale), juce::roundToInt (canvasHeight * windowsize::maximumScale));

    if (auto* limits = getConstrainer())
        limits->setFixedAspectRatio ((double) CanvasLayout::width / CanvasLayout::height);

    notices.panelColour = colours.panel;
    notices.textColour = colours.text;
    notices.buttonColour = colours.text;
    notices.areaColour = colours.face;
    notices.repaint();
    // Added hidden, so it stays invisible until opened from a menu; resized() keeps it covering
    // the whole window.
    addChildComponent (notices);

    refreshKeys();

    const float scale = windowsize::load (productKey);
    // This setSize runs before ready is set, so the resize it causes does not schedule a save of
    // the value just loaded.
    setSize (juce::roundToInt (canvasWidth * scale), juce::roundToInt (canvasHeight * scale));

    saveSize.onSave = [this]
    {
        windowsize::save (productKey, canvasScale());
    };
    ready = true;

    // Starts the timer only if the window is already showing; otherwise visibilityChanged or
    // parentHierarchyChanged starts it later.
    updateTimer();
}

juce::AudioProcessorEditor* VeduvEditor::createFor (DESSProcessor& p)
{
    return new VeduvEditor (p);
}

VeduvEditor::~VeduvEditor()
{
    // The destructor undoes the constructor's hookups (the listeners, both timers and the learn
    // callback) so that nothing calls into an editor being torn down.
    for (auto* parameter : processor.getParameters())
        parameter->removeListener (&parameterWatch);

    saveSize.stopTimer();
    stopTimer();

    processor.midiLearn.onStateChange = nullptr;

    // A learn still waiting or caught is cancelled, since its target is known only to this editor.
    if (processor.midiLearn.state != MidiLearnManager::State::Idle)
        processor.midiLearn.cancel();

    // The look and feel is detached from both of its users before the owning pointer frees it.
    tooltipWindow.setLookAndFeel (nullptr);
    setLookAndFeel (nullptr);
}

//==============================================================================
void VeduvEditor::addScene()
{
    content.addAndMakeVisible (glow);
    content.addAndMakeVisible (feather);
    content.addAndMakeVisible (logo);
    logo.setBounds (CanvasLayout::logo);

    makeKnob (amountKnob, DESSParams::ids::amount, sparkkit::KnobSize::large, "Amount", CanvasLayout::amountKnob,
              "AMOUNT\nHow much the esses are softened: where the cut starts and how deep it may go, together "
              "(up to 8 dB). It follows your track's level, so the same setting works on a quiet or a loud take. "
              "0 to 100 %.");
    makeKnob (mixKnob, DESSParams::ids::mix, sparkkit::KnobSize::compact, "Mix", CanvasLayout::mixKnob,
              "MIX\nThe de-essed signal against your dry signal. 0 to 100 %.");

    amountKnob->valueText = [] (double v)
    {
        return DESSParams::percentText ((float) v);
    };
    amountKnob->detailText = [] (double v)
    {
        return DESSParams::amountMeaning ((float) v);
    };
    amountKnob->texts.minLabel = "OFF";
    amountKnob->texts.maxLabel = "MAX";
    mixKnob->valueText = [] (double v)
    {
        return DESSParams::percentText ((float) v);
    };

    // The items and their tooltips match by index, and that index is the choice parameter's value.
    makeChoice (voiceKeys, DESSParams::ids::voice, "Voice", { "LOW", "HIGH", "AIR" },
                { "LOW\nEsses at 3-6 kHz: deeper and male voices.",
                  "HIGH\nEsses at 5-8 kHz: female and bright voices, and most others.",
                  "AIR\nThe top only, 8-12 kHz: a brittle, hissy edge, not the esses' body." },
                "VOICE\nWhere the esses sit in this voice. LOW for deeper voices, HIGH for most, AIR for the top only.",
                voiceBox);
    makeChoice (speedKeys, DESSParams::ids::speed, "Speed", { "FAST", "MEDIUM", "SLOW" },
                { "FAST\nLets go at once: quick, dense delivery such as rap.",
                  "MEDIUM\nThe all-rounder.",
                  "SLOW\nLets go gently: long notes and speech never pump." },
                "SPEED\nHow fast the cut lets go after each ess.", speedBox);

    reductionMeter.setBounds (meterBox);
    reductionMeter.setTooltip ("REDUCTION\nHow far the esses are being turned down right now, up to 12 dB.");
    content.addAndMakeVisible (reductionMeter);
}

void VeduvEditor::addHeader()
{
    for (const auto& header : headerKeys())
    {
        // Each header entry names its key member through a pointer to member, so one table drives
        // creation, click commands and tooltips.
        auto& key = this->*header.key;
        content.addAndMakeVisible (key);
        key.onClick = [this, command = header.command]
        {
            runHeaderCommand (command);
        };
        key.setBounds (header.bounds);
    }

    content.addAndMakeVisible (presetField);
    presetField.setBounds (CanvasLayout::presetField);
    presetField.onClick = [this]
    {
        showPresetMenu (false, presetField);
    };
    presetField.setTooltip ("PRESET\nThe preset these settings came from. Click for the list.");

    for (const auto& header : headerKeys())
        (this->*header.key).setTooltip (header.tooltip);
}

void VeduvEditor::addFooter()
{
    for (auto* meter : { &inMeter, &outMeter })
    {
        // The meters take no clicks, so clicks pass to what lies beneath them. Being opaque, they
        // let the framework skip painting what lies behind them when they repaint.
        meter->setInterceptsMouseClicks (false, false);
        meter->setOpaque (true);
        content.addAndMakeVisible (*meter);
    }

    inMeter.setBounds (CanvasLayout::inMeter);
    outMeter.setBounds (CanvasLayout::outMeter);

    content.addAndMakeVisible (engageKey);
    engageKey.setBounds (CanvasLayout::engageKey);
    // bypassParam may be null; timerCallback then treats the effect as engaged, and toggleEngage
    // does nothing.
    bypassParam = parameterFor (processor, DESSParams::ids::bypass);

    // The key shows engaged, the parameter stores bypassed.
    const auto showBypass = [this] (float bypassed)
    {
        // Example: a stored bypass of 1.0 shows the key disengaged. The key repaints only when the
        // shown state really changes.
        const bool engaged = bypassed < 0.5f;

        if (engageKey.engaged != engaged)
        {
            engageKey.engaged = engaged;
            engageKey.repaint();
        }
    };

    if (auto* bypass = processor.parameters.getParameter (DESSParams::ids::bypass))
    {
        engageAttachment = std::make_unique<juce::ParameterAttachment> (*bypass, showBypass);
        // Pushes the current value at once, so the key is right from the first paint.
        engageAttachment->sendInitialUpdate();
    }

    engageKey.onClick = [this]
    {
        toggleEngage();
    };
    engageKey.onPopup = [this]
    {
        showLearnMenu (DESSParams::ids::bypass);
    };
    engageKey.setTooltip ("ENGAGE\nThe effect on or off (the host's bypass).");

    content.addAndMakeVisible (listenKey);
    listenKey.setBounds (CanvasLayout::listenKey);
    // The button toggles itself. The attachment carries the new state to the listen parameter and
    // carries host changes back to the button.
    listenKey.setClickingTogglesState (true);

    if (auto* listen = processor.parameters.getParameter (DESSParams::ids::listen))
        listenAttachment = std::make_unique<juce::ButtonParameterAttachment> (*listen, listenKey);

    listenKey.onPopup = [this]
    {
        showLearnMenu (DESSParams::ids::listen);
    };
    listenKey.setTooltip ("LISTEN\nHear only what is being taken away, to set AMOUNT and VOICE by ear. "
                          "Turn it off to hear the result.");
}

//==============================================================================
void VeduvEditor::makeKnob (std::unique_ptr<desskit::RoomKnob>& slot, const char* parameterId, sparkkit::KnobSize size,
                            const juce::String& label, CanvasLayout::KnobPlace place, const juce::String& tooltip)
{
    slot = std::make_unique<desskit::RoomKnob> (kitFonts, finish, size, label, veduv::palette().accent,
                                                place.centre.toFloat(), place.diameter);
    auto& knob = *slot;
    knob.setTooltip (tooltip);
    knob.undoHold = &processor.undoHistory;

    auto* parameter = processor.parameters.getParameter (parameterId);
    jassert (parameter != nullptr);
    // The attachment is kept in attachments for the editor's whole life, binding knob and
    // parameter both ways.
    attachments.push_back (std::make_unique<juce::SliderParameterAttachment> (*parameter, knob, nullptr));

    // Alt plus a double click returns the knob to the parameter's default, converted from the
    // normalised default into the knob's range.
    knob.setDoubleClickReturnValue (true, parameter->convertFrom0to1 (parameter->getDefaultValue()),
                                    juce::ModifierKeys::altModifier);

    const juce::String id (parameterId);
    knob.onPopup = [this, id]
    {
        showLearnMenu (id);
    };
    content.addAndMakeVisible (knob);
}

void VeduvEditor::makeChoice (std::unique_ptr<desskit::ChoiceKeys>& slot, const char* parameterId,
                              const juce::String& title, const juce::StringArray& items,
                              const juce::StringArray& itemTooltips, const juce::String& tooltip,
                              juce::Rectangle<int> bounds)
{
    slot = std::make_unique<desskit::ChoiceKeys> (kitFonts, finish, title, items, veduv::palette().accent);
    auto& keys = *slot;
    keys.tips = itemTooltips;
    keys.setTooltip (tooltip);
    keys.setBounds (bounds);

    auto* parameter = processor.parameters.getParameter (parameterId);
    jassert (parameter != nullptr);
    const auto showChoice = [&keys] (float index)
    {
        // The parameter value is the item index; rounding turns a value such as 0.9999 into 1.
        keys.setSelected (juce::roundToInt (index));
    };
    // onChange below holds this attachment by reference. That reference stays valid as
    // choiceAttachments grows, because the vector moves only the unique_ptrs, not the objects they
    // point to.
    auto& attachment = *choiceAttachments.emplace_back (std::make_unique<juce::ParameterAttachment> (*parameter, showChoice));
    attachment.sendInitialUpdate();
    keys.onChange = [&attachment] (int index)
    {
        // A click on a key becomes a whole gesture, so the host sees begin, set and end together.
        attachment.setValueAsCompleteGesture (static_cast<float> (index));
    };

    const juce::String id (parameterId);
    keys.onPopup = [this, id]
    {
        showLearnMenu (id);
    };
    content.addAndMakeVisible (keys);
}

//==============================================================================
void VeduvEditor::paint (juce::Graphics& g)
{
    g.fillAll (veduv::palette().bar);
}

float VeduvEditor::canvasScale() const
{
    // The smaller of the two ratios, so the whole canvas fits. Example: a window twice the canvas
    // width but of equal height gives scale 1.
    return std::min ((float) getWidth() / canvasWidth, (float) getHeight() / canvasHeight);
}

void VeduvEditor::resized()
{
    // Hosts may give the window any shape: the canvas fits both sides and sits
    // in the middle, the space around it in the backdrop's colour.
    const float s = canvasScale();
    // Example: a window 200 px wider than the scaled canvas shifts the canvas 100 px right,
    // leaving equal bars on both sides.
    content.setTransform (juce::AffineTransform::scale (s).translated (((float) getWidth() - canvasWidth * s) * 0.5f,
                                                                       ((float) getHeight() - canvasHeight * s) * 0.5f));
    notices.setBounds (getLocalBounds());

    if (lookAndFeel != nullptr)
        lookAndFeel->menuScale = juce::jlimit (0.75f, 1.5f, s);

    // Resizes made before the constructor ends come from restoring the saved size and are not
    // saved back.
    if (ready)
        saveSize.startTimer (500);

    // The scale changes the wanted timer rate, so the timer is checked again.
    updateTimer();
}

void VeduvEditor::setScale (float s)
{
    // Out-of-range scales are clamped, so setScale stays within the resize limits.
    s = juce::jlimit (windowsize::minimumScale, windowsize::maximumScale, s);
    setSize (juce::roundToInt (canvasWidth * s), juce::roundToInt (canvasHeight * s));
}

std::optional<juce::Rectangle<int>> VeduvEditor::currentDisplayUserArea() const
{
    // A provider set in displayUserArea is used before the desktop's displays.
    if (displayUserArea)
        return displayUserArea();

    const auto& displays = juce::Desktop::getInstance().getDisplays();
    // A window not on screen is looked up by a 1 x 1 rectangle at the origin, and the lookup falls
    // back to the primary display when no display matches.
    const auto area = isShowing() ? getScreenBounds() : juce::Rectangle<int> (0, 0, 1, 1);
    const auto* display = displays.getDisplayForRect (area);

    if (display == nullptr)
        display = displays.getPrimaryDisplay();

    if (display == nullptr)
        return std::nullopt;

    return display->userArea;
}

bool VeduvEditor::sizeFits (float s) const
{
    const auto area = currentDisplayUserArea();

    // With no display known, any size is allowed.
    if (! area.has_value())
        return true;

    // The width need only equal the scaled canvas, but the height must leave 32 px beyond it.
    return (float) area->getWidth() >= canvasWidth * s && (float) area->getHeight() >= canvasHeight * s + 32.0f;
}

int VeduvEditor::wantedTimerInterval() const
{
    // Zero means no timer: a window that is not showing never ticks.
    if (! isShowing())
        return 0;

    // 30 ticks a second normally, 4 at rest, and 15 when the canvas is drawn more than 1.5 times
    // larger on screen. Example: 15 gives 1000 / 15 = 66 ms.
    int rate = 30;

    if (idle)
        rate = 4;
    else if (canvasScale() * juce::Component::getApproximateScaleFactorForComponent (this) > 1.5f)
        rate = 15;

    return 1000 / rate;
}

void VeduvEditor::updateTimer()
{
    const int interval = wantedTimerInterval();

    // The timer restarts only when the interval differs, so calling this on every resize or tick
    // leaves a running timer alone.
    if (interval <= 0)
        stopTimer();
    else if (! isTimerRunning() || getTimerInterval() != interval)
        startTimer (interval);
}

void VeduvEditor::visibilityChanged()
{
    updateTimer();
}

void VeduvEditor::parentHierarchyChanged()
{
    updateTimer();
}

//==============================================================================
void VeduvEditor::timerCallback()
{
    // The time step: a nominal frame at first, and never more than a quarter of a
    // second, so a window that was hidden for a while does not jump.
    const double now = clock();
    double dt = 1.0 / 30.0;

    // Example: after 2 s hidden, dt is 0.25, not 2.
    if (lastTickMs != 0.0)
        dt = juce::jlimit (0.0, 0.25, (now - lastTickMs) / 1000.0);

    lastTickMs = now;

    // At 30 Hz the LED meters and the reduction side take turns.
    const bool fast = ! idle && isTimerRunning() && getTimerInterval() < 50;
    // Without a bypass parameter the effect counts as engaged; a value of 0.5 or more means
    // bypassed.
    const bool engaged = bypassParam == nullptr || bypassParam->getValue() < 0.5f;

    // The scene holds still while motionPinned is set. A change of rest state changes the timer
    // rate at once.
    if (const bool atRest = meterFeed.tick (dt, engaged, fast, ! motionPinned); atRest != idle)
    {
        idle = atRest;
        updateTimer();
    }

    // Knob texts follow their parameters, also when the host moves them.
    if (paramsChanged.exchange (false))
    {
        // The exchange clears the flag in the same step as it reads it, so a change that arrives
        // in between is not lost. Both knobs repaint, whichever one changed.
        amountKnob->repaint();
        mixKnob->repaint();
    }

    refreshKeys();

    // Only the knob being learned shows the highlight, until its controller is learned.
    for (auto* knob : { amountKnob.get(), mixKnob.get() })
    {
        const bool learning = learnTarget.isNotEmpty() && knobFor (learnTarget) == knob
                           && processor.midiLearn.state != MidiLearnManager::State::Learned;

        if (knob->learning != learning)
        {
            knob->learning = learning;
            knob->repaint();
        }
    }
}

//==============================================================================
void VeduvEditor::toggleEngage()
{
    // Writes 1 (bypassed) when the effect is now engaged and 0 otherwise, as one gesture.
    if (engageAttachment != nullptr && bypassParam != nullptr)
        engageAttachment->setValueAsCompleteGesture (bypassParam->getValue() < 0.5f ? 1.0f : 0.0f);
}

void VeduvEditor::refreshKeys()
{
    const bool onA = processor.getActiveSlot() == DESSProcessor::Slot::A;

    // The second test catches both keys showing the same state, so that A and B end up opposite.
    if (aKey.on != onA || bKey.on == onA)
    {
        aKey.on = onA;
        bKey.on = ! onA;
        aKey.repaint();
        bKey.repaint();
    }

    auto& history = processor.undoHistory;
    undoKey.setEnabled (history.firstDifferentFromNow() >= 0);
    redoKey.setEnabled (! history.stacks.future.empty() && history.capture() == history.stacks.now);

    // One read of the identity: a host may change programs from its own thread
    // meanwhile, and the name and its badge must agree.
    const auto userName = processor.getUserPresetName();
    const auto name = presetNameFor (userName);
    // An empty user name means a factory program.
    const juce::String badge = userName.isEmpty() ? "FACTORY" : "USER";

    if (presetField.name != name || presetField.badge != badge)
    {
        presetField.name = name;
        presetField.badge = badge;
        presetField.repaint();
    }
}

juce::String VeduvEditor::presetName() const
{
    return presetNameFor (processor.getUserPresetName());
}

juce::String VeduvEditor::presetNameFor (const juce::String& userName) const
{
    if (userName.isNotEmpty())
        return userName;

    const auto name = processor.getProgramName (processor.getCurrentProgram());

    // Only the part after the first " / " is shown. Example: "Vocal / Soft" shows as "Soft".
    if (name.contains (" / "))
        return name.fromFirstOccurrenceOf (" / ", false, false);

    return name;
}

desskit::RoomKnob* VeduvEditor::knobFor (const juce::String& parameterId) const
{
    if (parameterId == DESSParams::ids::amount)
        return amountKnob.get();

    if (parameterId == DESSParams::ids::mix)
        return mixKnob.get();

    return nullptr;
}

//==============================================================================
bool VeduvEditor::keyPressed (const juce::KeyPress& key)
{
    // Escape cancels a pending learn; with no learn pending, the key is left unhandled.
    if (key == juce::KeyPress::escapeKey && learnTarget.isNotEmpty())
    {
        cancelLearn();
        return true;
    }

    const auto mods = key.getModifiers();

    if (mods.isCommandDown())
    {
        // Letters compared without case: with Caps Lock on, or with Shift held, the
        // key code may be the capital or the small letter.
        const auto c = juce::CharacterFunctions::toUpperCase (static_cast<juce::juce_wchar> (key.getKeyCode()));
        const auto t = juce::CharacterFunctions::toUpperCase (key.getTextCharacter());

        const bool isY = c == 'Y' || t == 'Y' || t == 25; // ctrl+Y may arrive as the control character
        const bool isZ = c == 'Z' || t == 'Z' || t == 26;

        // Redo is Y or Shift+Z. It is tested first, so Shift+Z never reaches the undo branch.
        if (isY || (isZ && mods.isShiftDown()))
        {
            processor.undoHistory.redo();
            refreshKeys();
            return true;
        }

        if (isZ)
        {
            // The keys are refreshed now rather than on the next tick.
            processor.undoHistory.undo();
            refreshKeys();
            return true;
        }
    }

    // Keys left unhandled travel on to the parent or the host.
    return false;
}

void VeduvEditor::cancelLearn()
{
    learnTarget.clear();

    // Only a learn that is under way is cancelled.
    if (processor.midiLearn.state != MidiLearnManager::State::Idle)
        processor.midiLearn.cancel();
}

void VeduvEditor::learnStateChanged()
{
    // Caught means a controller has arrived. It is bound to learnTarget, or dropped when no target
    // is set. Idle and Learned clear the target, which ends the knob highlight on the next tick.
    switch (processor.midiLearn.state)
    {
        case MidiLearnManager::State::Idle:
            learnTarget.clear();
            break;

        case MidiLearnManager::State::Waiting:
            break;

        case MidiLearnManager::State::Caught:
            if (learnTarget.isNotEmpty())
                processor.midiLearn.completeLearn (learnTarget);
            else
                processor.midiLearn.cancel();
            break;

        case MidiLearnManager::State::Learned:
            learnTarget.clear();
            break;
    }
}
