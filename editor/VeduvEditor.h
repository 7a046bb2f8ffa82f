#pragma once

#include "editor/CanvasLayout.h"
#include "editor/MeterFeed.h"
#include "editor/NoticesOverlay.h"
#include "editor/look/Fonts.h"
#include "editor/look/LookAndFeel.h"
#include "kit/ChoiceKeys.h"
#include "kit/DarkKey.h"
#include "kit/EngageKey.h"
#include "kit/FootKey.h"
#include "kit/HeaderLayout.h"
#include "kit/KitFonts.h"
#include "kit/LedMeter.h"
#include "kit/PresetField.h"
#include "kit/ReductionMeter.h"
#include "kit/RoomKnob.h"
#include "scene/FeatherView.h"
#include "scene/GlowView.h"
#include "scene/LogoView.h"
#include "scene/SceneArt.h"
#include "update/UpdateChecker.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class DESSProcessor;

/** The plug-in's window: a 960 x 600 design canvas that scales as a whole, with the
    moonlit scene, the header keys, the knobs, choice rows, keys and meters, all
    wired to the processor. A timer feeds the meters and the animated scene and
    keeps the keys in step with the processor; the header keys and right-click
    menus run the preset, compare, undo, MIDI-learn and file commands.
    Everything runs on the message thread except the parameters' listener, which
    only raises an atomic flag. */
class VeduvEditor : public juce::AudioProcessorEditor,
                    public juce::Timer
{
public:
    explicit VeduvEditor (DESSProcessor& processor);
    ~VeduvEditor() override;

    /** The processor's window factory: a new editor for the processor, which the
        host then owns. */
    static juce::AudioProcessorEditor* createFor (DESSProcessor& processor);

    //==============================================================================
    /** The canvas: paints the backdrop, bars, dividers, wordmark and title, and
        carries every control. */
    class Content : public juce::Component
    {
    public:
        explicit Content (VeduvEditor& owner);

        void paint (juce::Graphics& g) override;

        /** The title texts ("HUSHLET" and "DE-ESSER", fitted) and the wordmark's box. */
        veduv::Layout layout() const;

        VeduvEditor& owner;
    };

    /** Stores the window scale once resizing has rested for half a second. */
    class SaveSize : public juce::Timer
    {
    public:
        void timerCallback() override;

        std::function<void()> onSave;
    };

    /** One file-chooser request. */
    struct ChooserRequest
    {
        juce::String title;
        int flags = 0;
        juce::String patterns;
        juce::File initial;
    };

    //==============================================================================
    /** Fills the space a window of another shape leaves around the canvas. */
    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;

    void timerCallback() override;

    //==============================================================================
    /** Sets the window to scale s of the canvas, s clamped to [0.75, 2.0]. */
    void setScale (float s);

    /** The scale the canvas is drawn at: the largest that fits the window both ways. */
    float canvasScale() const;

    /** Whether a window of scale s fits the user area of the editor's display. */
    bool sizeFits (float s) const;

    /** Starts, re-rates or stops the timer: 30 Hz, 15 Hz on very large windows,
        4 Hz when idle, stopped when hidden. */
    void updateTimer();

    /** The timer interval the editor wants now (ms), 0 when it should not run. */
    int wantedTimerInterval() const;

    /** Switches the effect on or off through its attachment: one gesture, one undo step. */
    void toggleEngage();
    void refreshKeys();
    juce::String presetName() const;
    void cancelLearn();
    void learnStateChanged();

    /** The knob of "amount" or "mix", else null. */
    desskit::RoomKnob* knobFor (const juce::String& parameterId) const;

    //==============================================================================
    // Header commands and menus.

    /** What the header keys do, named apart from the keys' display names. */
    enum class HeaderCommand
    {
        menu,
        save,
        previousPreset,
        nextPreset,
        editA,
        editB,
        copyAToB,
        undo,
        redo,
        settings,
        help
    };

    /** One header key: the command it runs, the key, its place on the canvas, its
        tooltip and the action itself. */
    struct HeaderKey
    {
        HeaderCommand command;
        veduv::DarkKey VeduvEditor::*key;
        juce::Rectangle<int> bounds;
        const char* tooltip;
        void (*run) (VeduvEditor&);
    };

    /** The header keys, left to right: what places and wires the keys and what
        their clicks run. */
    static const std::vector<HeaderKey>& headerKeys();

    /** Runs a header key's command, then brings the keys in line with its result. */
    void runHeaderCommand (HeaderCommand command);

    /** Runs the command of the header key whose name is keyName, as a click on it
        does; any other name only brings the keys in line. */
    void headerKeyClicked (const juce::String& keyName);
    void showPresetMenu (bool withFileItems, juce::Component& target);
    juce::PopupMenu buildMainMenu (bool withFileItems);
    void chooseMainItem (int id);
    void stepPreset (int direction);
    juce::PopupMenu::Options menuOptions (juce::Component& target);
    void showSettingsMenu();
    juce::PopupMenu buildSettingsMenu();
    void chooseSettingsItem (int id);
    void showAbout();

    ChooserRequest saveRequest();
    ChooserRequest loadRequest();
    void launchSaveChooser();
    void launchLoadChooser();
    void launchChooser (const ChooserRequest& request, std::function<void (const juce::File&)> callback);

    /** What a finished chooser does: calls back with the file only when the editor
        still exists and the user did not cancel (an empty file). */
    static void deliverChoice (const juce::Component::SafePointer<VeduvEditor>& editor, const juce::File& result,
                               const std::function<void (const juce::File&)>& callback);

    /** The save chooser's result: saves, after asking when the file that will
        really be written (with its extension) exists already. */
    void saveChosenFile (const juce::File& chosen);

    /** Asks whether target may be replaced and calls replace when the user says
        so. Virtual so that tests can answer without opening a window. */
    virtual void askToReplace (const juce::File& target, std::function<void()> replace);

    /** How many user preset files the main menu lists by name at most. */
    static constexpr int maxListedUserPresets = 1000;

    bool savePresetFile (const juce::File& file);
    bool loadPresetFile (const juce::File& file);

    /** A modal box with one "OK" button. Virtual so that tests can see what would
        be shown without opening a window. */
    virtual void showMessage (const juce::String& title, const juce::String& message);

    /** The box that showMessage and showAbout show: the title, the message and one
        "OK" button that Return and Escape press too, in the editor's look. */
    std::unique_ptr<juce::AlertWindow> makeBox (const juce::String& title, const juce::String& message);

    /** The About box's message: version, maker and web site. */
    static juce::String aboutText();

    juce::PopupMenu learnMenuFor (const juce::String& parameterId) const;
    void showLearnMenu (const juce::String& parameterId);
    void learnChosen (const juce::String& parameterId, int result);

    /** The maker's web site, shown in About and used by Help. */
    static juce::String makerSite();
    /** The manual page that Help opens. */
    static juce::URL manualUrl();

    //==============================================================================
    static constexpr sparkkit::Finish finish = sparkkit::Finish::pearl;

    // The choice rows' and the reduction meter's places (CanvasLayout has them all).
    static const juce::Rectangle<int> voiceBox;
    static const juce::Rectangle<int> speedBox;
    static const juce::Rectangle<int> meterBox;

    DESSProcessor& processor;
    veduv::Fonts fonts;
    sparkkit::KitFonts kitFonts;
    std::unique_ptr<veduv::LookAndFeel> lookAndFeel;
    SceneArt art;
    juce::Image wordmark;
    Content content;
    motion::GlowView glow;
    motion::FeatherView feather;
    motion::LogoView logo;
    std::unique_ptr<desskit::RoomKnob> amountKnob, mixKnob;
    std::vector<std::unique_ptr<juce::SliderParameterAttachment>> attachments;
    std::unique_ptr<desskit::ChoiceKeys> voiceKeys, speedKeys;
    ReductionMeter reductionMeter;
    veduv::DarkKey menuKey, saveKey, previousKey, nextKey, aKey, bKey, aToBKey, undoKey, redoKey, settingsKey, helpKey;
    veduv::PresetField presetField;
    veduv::LedMeter inMeter, outMeter;
    veduv::EngageKey engageKey;
    desskit::FootKey listenKey;
    juce::TooltipWindow tooltipWindow;
    juce::AudioProcessorParameter* bypassParam = nullptr;

    // The keys and choice rows on their parameters, as the knobs are (declared
    // after the controls, so that they go first): gestures, undo steps and the
    // host's automation take one path, and the controls follow the parameters.
    std::vector<std::unique_ptr<juce::ParameterAttachment>> choiceAttachments;
    std::unique_ptr<juce::ParameterAttachment> engageAttachment;
    std::unique_ptr<juce::ButtonParameterAttachment> listenAttachment;
    std::atomic<bool> paramsChanged { true };

    /** Raises paramsChanged on whichever thread a parameter changes. An object
        of its own rather than the editor: a host may change parameters from its
        thread while the window closes, and this is taken off the parameters at
        the start of the editor's destructor, before any part of the editor (or
        of this object) is torn down under a call in flight. */
    struct ParameterWatch final : public juce::AudioProcessorParameter::Listener
    {
        explicit ParameterWatch (std::atomic<bool>& flag) noexcept : changed (flag) {}
        void parameterValueChanged (int, float) override { changed.exchange (true); }
        void parameterGestureChanged (int, bool) override {}

        std::atomic<bool>& changed;
    };

    ParameterWatch parameterWatch { paramsChanged };
    juce::String learnTarget;
    /** The engine's meter values on their way to the meters and the scene. */
    MeterFeed meterFeed;
    double lastTickMs = 0.0;
    /** The timer runs slowly: silence, with the meters and the scene at rest. */
    bool idle = false;
    /** While set, the timer leaves the scene views' levels alone (review renders
        pin the scene at a chosen motion). */
    bool motionPinned = false;
    SaveSize saveSize;
    bool ready = false;
    tarnbynotices::Overlay notices;
    /** "Check for updates…": its card lies over the window when shown. Declared
        after the look and feel, which the card borrows. */
    tarnby::update::UpdateChecker updates;
    std::unique_ptr<juce::FileChooser> chooser;
    juce::Array<juce::File> userPresetFiles;

    /** Milliseconds for the timer's time steps; replaceable so tests need not wait. */
    std::function<double()> clock = []
    {
        return juce::Time::getMillisecondCounterHiRes();
    };

    /** The user area of the display the editor is on; none when there is no
        display. Replaceable so tests can stand in for a display. */
    std::function<std::optional<juce::Rectangle<int>>()> displayUserArea;

private:
    /** The scene's views, the knobs, the choice rows and the reduction meter. */
    void addScene();
    /** The header keys and the preset field. */
    void addHeader();
    /** The level meters, Engage and Listen. */
    void addFooter();
    void makeKnob (std::unique_ptr<desskit::RoomKnob>& slot, const char* parameterId, sparkkit::KnobSize size,
                   const juce::String& label, CanvasLayout::KnobPlace place, const juce::String& tooltip);
    void makeChoice (std::unique_ptr<desskit::ChoiceKeys>& slot, const char* parameterId, const juce::String& title,
                     const juce::StringArray& items, const juce::StringArray& itemTooltips,
                     const juce::String& tooltip, juce::Rectangle<int> bounds);
    /** The preset field's text for the identity whose user preset name is userName. */
    juce::String presetNameFor (const juce::String& userName) const;
    void showBox (const juce::String& title, const juce::String& message);
    std::optional<juce::Rectangle<int>> currentDisplayUserArea() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VeduvEditor)
};
