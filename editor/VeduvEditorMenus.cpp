// The window's commands: what the header keys, the preset field and the
// right-click menus do, the file choosers for preset files, the message boxes and
// About, and the MIDI-learn menu. The window itself (its controls, timer and
// keyboard) is in VeduvEditor.cpp, its backdrop in VeduvEditorContent.cpp, the
// places of everything in CanvasLayout.h and the meters' feed in MeterFeed.cpp.

#include "editor/CanvasLayout.h"
#include "editor/VeduvEditor.h"
#include "editor/WindowSize.h"
#include "processor/PluginProcessor.h"
#include "session/PresetFile.h"
#include "session/Presets.h"

#include <algorithm>

namespace
{
const juce::String productName = JucePlugin_Name;
const juce::String productVersion = JucePlugin_VersionString;

constexpr int firstUserItem = 10000;
constexpr int resetItem = 20001;
constexpr int saveItem = 20002;
constexpr int loadItem = 20003;
constexpr int openFolderItem = 20004;
constexpr int checkUpdatesItem = 20005;
static_assert (firstUserItem + VeduvEditor::maxListedUserPresets <= resetItem, "user preset ids would reach the commands");

constexpr int aboutItem = 1;
constexpr int clearMappingsItem = 2;
constexpr int firstScaleItem = 100;

constexpr int learnItem = 1;
constexpr int forgetItem = 2;
constexpr int clearAllItem = 3;
constexpr int cancelLearnItem = 4;

const juce::String ellipsis = juce::String::charToString (0x2026);

} // namespace

// Builds the box without showing it and hands ownership to the caller; OK carries result 1 and
// answers to both Return and Escape, so either key dismisses the box the same way.
std::unique_ptr<juce::AlertWindow> VeduvEditor::makeBox (const juce::String& title, const juce::String& message)
{
    auto box = std::make_unique<juce::AlertWindow> (title, message, juce::MessageBoxIconType::NoIcon, this);
    box->setLookAndFeel (lookAndFeel.get());
    box->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::escapeKey));
    return box;
}

void VeduvEditor::showBox (const juce::String& title, const juce::String& message)
{
    // Modal without blocking the host; the box deletes itself when dismissed.
    makeBox (title, message).release()->enterModalState (true, nullptr, true);
}

juce::String VeduvEditor::makerSite()
{
    return JucePlugin_ManufacturerWebsite;
}

// The manual is a sub-path of the maker's site, so changing the site in the build settings moves
// Help's target too.
juce::URL VeduvEditor::manualUrl()
{
    return juce::URL (makerSite()).withNewSubPath ("hushlet-de-esser-manual");
}

const std::vector<VeduvEditor::HeaderKey>& VeduvEditor::headerKeys()
{
    // Built once on first use and shared by every editor; each entry names its key as a member
    // pointer and runs through a plain function pointer, so one table serves whichever editor
    // calls it, and the lambdas must stay capture-free to convert to that pointer.
    static const std::vector<HeaderKey> keys {
        { HeaderCommand::menu, &VeduvEditor::menuKey, CanvasLayout::menuKey,
          "MENU\nPresets, reset to default, save and load preset files, check for updates.",
          [] (VeduvEditor& e)
          {
              // True asks for the full menu with the file commands; the preset field is the caller
              // that can ask without them.
              e.showPresetMenu (true, e.menuKey);
          } },
        { HeaderCommand::save, &VeduvEditor::saveKey, CanvasLayout::saveKey, "SAVE\nSave these settings as a preset file.",
          [] (VeduvEditor& e)
          {
              e.launchSaveChooser();
          } },
        { HeaderCommand::previousPreset, &VeduvEditor::previousKey, CanvasLayout::previousKey, "PREVIOUS PRESET",
          [] (VeduvEditor& e)
          {
              e.stepPreset (-1);
          } },
        { HeaderCommand::nextPreset, &VeduvEditor::nextKey, CanvasLayout::nextKey, "NEXT PRESET",
          [] (VeduvEditor& e)
          {
              e.stepPreset (1);
          } },
        { HeaderCommand::editA, &VeduvEditor::aKey, CanvasLayout::aKey, "A\nEdit settings A.",
          [] (VeduvEditor& e)
          {
              e.processor.selectCompareSlot (DESSProcessor::Slot::A);
          } },
        { HeaderCommand::editB, &VeduvEditor::bKey, CanvasLayout::bKey, "B\nEdit settings B.",
          [] (VeduvEditor& e)
          {
              e.processor.selectCompareSlot (DESSProcessor::Slot::B);
          } },
        { HeaderCommand::copyAToB, &VeduvEditor::aToBKey, CanvasLayout::aToBKey,
          "A>B\nOn A: copy A to B. On B: copy A over these settings.",
          [] (VeduvEditor& e)
          {
              e.processor.copyAToB();
          } },
        { HeaderCommand::undo, &VeduvEditor::undoKey, CanvasLayout::undoKey, "UNDO\nCtrl+Z",
          [] (VeduvEditor& e)
          {
              e.processor.undoHistory.undo();
          } },
        { HeaderCommand::redo, &VeduvEditor::redoKey, CanvasLayout::redoKey, "REDO\nCtrl+Shift+Z or Ctrl+Y",
          [] (VeduvEditor& e)
          {
              e.processor.undoHistory.redo();
          } },
        { HeaderCommand::settings, &VeduvEditor::settingsKey, CanvasLayout::settingsKey,
          "SETTINGS\nWindow size, MIDI mappings, third-party notices and about.",
          [] (VeduvEditor& e)
          {
              e.showSettingsMenu();
          } },
        { HeaderCommand::help, &VeduvEditor::helpKey, CanvasLayout::helpKey, "HELP\nOpens the manual.",
          [] (VeduvEditor&)
          {
              // Help needs no editor state, so it ignores the editor it is handed.
              manualUrl().launchInDefaultBrowser();
          } },
    };

    return keys;
}

// Finds the command by value rather than position, so reordering the table does not change which
// action a command runs.
void VeduvEditor::runHeaderCommand (HeaderCommand command)
{
    const auto& keys = headerKeys();
    const auto header = std::find_if (keys.begin(), keys.end(), [command] (const HeaderKey& k)
                                      {
                                          return k.command == command;
                                      });

    if (header != keys.end())
        header->run (*this);

    // Runs even when no entry matched, and also right after commands that only open a menu or
    // chooser; their later results refresh the keys again themselves.
    refreshKeys();
}

// Matching is on the component name each key carries, so renaming a key changes which text reaches
// its command.
void VeduvEditor::headerKeyClicked (const juce::String& keyName)
{
    // For callers that know a key only by the name it shows.
    for (const auto& header : headerKeys())
    {
        if ((this->*header.key).getName() == keyName)
        {
            runHeaderCommand (header.command);
            return;
        }
    }

    refreshKeys();
}

// The editor is the target component while the screen area is the clicked key's, so the menu opens
// beside that key; item height follows the look and feel's menu scale, for example 28 at a scale
// of 1.5 gives 42.
juce::PopupMenu::Options VeduvEditor::menuOptions (juce::Component& target)
{
    return juce::PopupMenu::Options()
        .withTargetComponent (this)
        .withStandardItemHeight (juce::roundToInt (28.0f * lookAndFeel->menuScale))
        .withTargetScreenArea (target.getScreenBounds());
}

void VeduvEditor::showPresetMenu (bool withFileItems, juce::Component& target)
{
    auto menu = buildMainMenu (withFileItems);
    // The menu is asynchronous and the window may close before a choice, so the callback reaches
    // the editor only through this pointer, which turns null when the editor is deleted.
    juce::Component::SafePointer<VeduvEditor> safe (this);

    menu.showMenuAsync (menuOptions (target), [safe] (int id)
                        {
                            if (safe != nullptr)
                                safe->chooseMainItem (id);
                        });
}

// Every build also refills userPresetFiles, which chooseMainItem later reads to turn a user item's
// id back into a file; factory items use ids from 1 up, one above their index.
juce::PopupMenu VeduvEditor::buildMainMenu (bool withFileItems)
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (lookAndFeel.get());

    const auto& presets = DESSPresets::all();
    const auto userName = processor.getUserPresetName();
    // An empty user preset name means the current state comes from a factory preset, so only then
    // can a factory item carry the tick.
    const bool fromFactory = userName.isEmpty();
    const int current = processor.getCurrentProgram();

    juce::StringArray categories;
    std::vector<juce::PopupMenu> subMenus;

    for (size_t k = 0; k < presets.size(); ++k)
    {
        const int index = (int) k;
        const juce::String name (presets[k].name);
        const auto category = DESSPresets::categoryOf (presets[k]);
        const bool ticked = fromFactory && index == current;

        // Presets without a category go straight into the top level; the others go into one
        // submenu per category, created the first time that category appears, in the order the
        // presets list them.
        if (category.isEmpty())
        {
            menu.addItem (index + 1, name, true, ticked);
            continue;
        }

        int c = categories.indexOf (category);

        if (c < 0)
        {
            categories.add (category);
            subMenus.emplace_back();
            subMenus.back().setLookAndFeel (lookAndFeel.get());
            c = categories.size() - 1;
        }

        // Inside its submenu a preset shows only the part of its name after the first " / ".
        subMenus[(size_t) c].addItem (index + 1, name.fromFirstOccurrenceOf (" / ", false, false), true, ticked);
    }

    menu.addSeparator();

    for (int c = 0; c < categories.size(); ++c)
        menu.addSubMenu (categories[c], subMenus[(size_t) c]);

    // User files, in the order a person reads numbers: "preset 2" before "Preset 10".
    auto files = DESSPresetFile::defaultFolder().findChildFiles (juce::File::findFiles, false,
                                                                 juce::String ("*") + DESSPresetFile::extension,
                                                                 juce::File::FollowSymlinks::yes);
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
               {
                   return a.getFileName().compareNatural (b.getFileName(), false) < 0;
               });
    // File ids run from 10000 up to the fixed commands at 20001: a folder with
    // more files than the menu lists ends the list with an item that says how
    // many more there are and opens the folder, so that no id can collide.
    const int listed = std::min (files.size(), maxListedUserPresets);
    // Replaced in full on each build, so an id always resolves against the list of the last menu
    // that was built.
    userPresetFiles.clearQuick();
    userPresetFiles.addArray (files, 0, listed);

    juce::PopupMenu user;
    user.setLookAndFeel (lookAndFeel.get());

    for (int j = 0; j < userPresetFiles.size(); ++j)
    {
        const auto name = userPresetFiles[j].getFileNameWithoutExtension();
        // A user file is ticked when its name without extension equals the processor's user preset
        // name.
        user.addItem (firstUserItem + j, name, true, name == userName);
    }

    if (const int more = files.size() - listed; more > 0)
        user.addItem (openFolderItem, juce::String (more) + (more == 1 ? " more preset" : " more presets") + " in the folder" + ellipsis);

    // A disabled placeholder with id -1 keeps the submenu from opening empty.
    if (userPresetFiles.isEmpty())
        user.addItem (-1, "No saved presets yet", false, false);

    menu.addSeparator();
    menu.addSubMenu ("User", user);

    if (withFileItems)
    {
        menu.addSeparator();
        menu.addItem (resetItem, "Reset to default");
        menu.addItem (saveItem, "Save preset" + ellipsis);
        menu.addItem (loadItem, "Load preset" + ellipsis);
        menu.addItem (openFolderItem, "Open presets folder");
        menu.addSeparator();
        menu.addItem (checkUpdatesItem, "Check for updates" + ellipsis);
    }

    return menu;
}

// Ids below 1 come from a dismissed menu or disabled items and do nothing.
void VeduvEditor::chooseMainItem (int id)
{
    if (id < 1)
        return;

    // Factory items were added as index + 1, so subtracting 1 recovers the program index.
    if (id < firstUserItem)
    {
        processor.setCurrentProgram (id - 1);
    }
    else if (id <= 20000)
    {
        // Resolved against the list of the menu that was shown; a result beyond it
        // (the folder changed meanwhile) does nothing.
        const int j = id - firstUserItem;

        if (j < userPresetFiles.size())
            loadPresetFile (userPresetFiles[j]);
    }
    else if (id == resetItem)
    {
        processor.resetToDefaults();
    }
    else if (id == saveItem)
    {
        launchSaveChooser();
    }
    else if (id == loadItem)
    {
        launchLoadChooser();
    }
    else if (id == openFolderItem)
    {
        // ensureDefaultFolder is used here rather than defaultFolder so that there is a folder to
        // open.
        DESSPresetFile::ensureDefaultFolder().startAsProcess();
    }
    else if (id == checkUpdatesItem)
    {
        updates.checkNow();
    }

    refreshKeys();
}

// Steps through the menu order rather than the program numbers; with a user preset loaded,
// previous jumps to the last entry and next to the first.
void VeduvEditor::stepPreset (int direction)
{
    const auto& order = DESSPresets::menuOrder();

    if (order.empty())
        return;

    const int n = (int) order.size();
    int target;

    if (processor.getUserPresetName().isNotEmpty())
    {
        target = order[direction < 0 ? (size_t) (n - 1) : 0];
    }
    else
    {
        const auto it = std::find (order.begin(), order.end(), processor.getCurrentProgram());
        // A current program missing from the order counts as position 0.
        const int i = it != order.end() ? (int) (it - order.begin()) : 0;
        // The double modulo wraps negative steps, for example with 5 entries from position 0 and
        // direction -1: (-1 % 5 + 5) % 5 = 4, the last entry.
        target = order[(size_t) (((i + direction) % n + n) % n)];
    }

    processor.setCurrentProgram (target);
    refreshKeys();
}

void VeduvEditor::showSettingsMenu()
{
    auto menu = buildSettingsMenu();
    juce::Component::SafePointer<VeduvEditor> safe (this);

    menu.showMenuAsync (menuOptions (settingsKey), [safe] (int id)
                        {
                            if (safe != nullptr)
                                safe->chooseSettingsItem (id);
                        });
}

juce::PopupMenu VeduvEditor::buildSettingsMenu()
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (lookAndFeel.get());

    juce::PopupMenu sizes;
    sizes.setLookAndFeel (lookAndFeel.get());
    // The tick goes to the listed scale within 0.01 of the scale the canvas is drawn at now, which
    // stays current even when the window's shape leaves margins.
    const float current = canvasScale();

    for (const float scale : windowsize::scales)
    {
        const int percent = juce::roundToInt (scale * 100.0f);
        const bool ticked = std::abs (current - scale) < 0.01f;
        // Ids carry the percentage, for example 1.5 becomes 150 and id 250; a size is enabled when
        // the display can hold it, and the ticked size always stays enabled.
        sizes.addItem (firstScaleItem + percent, juce::String (percent) + " %", ticked || sizeFits (scale), ticked);
    }

    menu.addSubMenu ("Window size", sizes);

    menu.addSeparator();
    menu.addSectionHeader ("MIDI");
    menu.addItem (-1, "Right-click a control to learn it", false, false);

    bool anyMapping = false;

    // Parameters without an ID cannot be mapped, so the cast skips them; cc and channel are only
    // filled by the lookup and are not used here.
    for (auto* parameter : processor.getParameters())
    {
        int cc = -1, channel = -1;

        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            anyMapping = anyMapping || processor.midiLearn.getMappingFor (withId->paramID, cc, channel);
    }

    // Disabled when no parameter has a mapping, so the item never offers to clear nothing.
    menu.addItem (clearMappingsItem, "Clear all MIDI mappings", anyMapping, false);

    menu.addSeparator();
    tarnbynotices::addMenuItem (menu, notices);

    menu.addSeparator();
    menu.addItem (aboutItem, "About " + productName + ellipsis);
    // Id -1 and disabled: the version is shown, not chosen.
    menu.addItem (-1, "Version " + productVersion, false, false);
    return menu;
}

// Dismissal gives 0, and disabled items carry -1, so both stop here.
void VeduvEditor::chooseSettingsItem (int id)
{
    if (id < 1)
        return;

    if (id == clearMappingsItem)
        processor.midiLearn.clearAllMappings();
    else if (id == aboutItem)
        showAbout();
    else if (id > firstScaleItem)
        setScale ((float) (id - firstScaleItem) / 100.0f);
}

juce::String VeduvEditor::aboutText()
{
    // Three lines: the version, the maker's name and the maker's site.
    return "Version " + productVersion + "\nTarnby\n" + makerSite();
}

void VeduvEditor::showAbout()
{
    showBox (productName, aboutText());
}

void VeduvEditor::showMessage (const juce::String& title, const juce::String& message)
{
    showBox (title, message);
}

//==============================================================================
VeduvEditor::ChooserRequest VeduvEditor::saveRequest()
{
    // No overwrite warning from the chooser: it would ask about the name as
    // typed, and the extension added afterwards can make it another file.
    // saveChosenFile asks about the file that will really be written.
    return { "Save preset",
             juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles,
             juce::String ("*") + DESSPresetFile::extension,
             DESSPresetFile::ensureDefaultFolder().getChildFile (DESSPresetFile::suggestedFileName (presetName())
                                                                 + DESSPresetFile::extension) };
}

VeduvEditor::ChooserRequest VeduvEditor::loadRequest()
{
    return { "Load preset",
             juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
             juce::String ("*") + DESSPresetFile::extension,
             DESSPresetFile::ensureDefaultFolder() };
}

void VeduvEditor::launchSaveChooser()
{
    launchChooser (saveRequest(), [this] (const juce::File& file)
                   {
                       saveChosenFile (file);
                   });
}

// The chosen name may lack the extension, so the existence check runs on the name as it will be
// saved; the file passed on to save is still the chosen one.
void VeduvEditor::saveChosenFile (const juce::File& chosen)
{
    const auto target = DESSPresetFile::withExtension (chosen);

    if (! target.exists())
    {
        savePresetFile (chosen);
        return;
    }

    juce::Component::SafePointer<VeduvEditor> safe (this);
    // The question box is asynchronous, so the save reaches the editor only if it still exists
    // when Replace is pressed.
    askToReplace (target, [safe, chosen]
                  {
                      if (safe != nullptr)
                          safe->savePresetFile (chosen);
                  });
}

void VeduvEditor::askToReplace (const juce::File& target, std::function<void()> replace)
{
    const auto question = "\"" + target.getFileName() + "\" already exists in " + target.getParentDirectory().getFullPathName()
                        + ". Replacing it overwrites the settings saved in it.";
    auto box = std::make_unique<juce::AlertWindow> ("Replace \"" + target.getFileNameWithoutExtension() + "\"?", question,
                                                    juce::MessageBoxIconType::NoIcon, this);
    box->setLookAndFeel (lookAndFeel.get());
    // Return presses Replace with result 1 and Escape presses Cancel with 0, so only an explicit
    // Replace runs the callback.
    box->addButton ("Replace", 1, juce::KeyPress (juce::KeyPress::returnKey));
    box->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    // The box is released to the modal manager, which deletes it once it is dismissed.
    box.release()->enterModalState (true, juce::ModalCallbackFunction::create ([replace] (int result)
                                                                               {
                                                                                   if (result == 1 && replace)
                                                                                       replace();
                                                                               }),
                                    true);
}

void VeduvEditor::launchLoadChooser()
{
    launchChooser (loadRequest(), [this] (const juce::File& file)
                   {
                       loadPresetFile (file);
                   });
}

// The chooser is kept in a member because an asynchronous chooser must outlive this call;
// launching again replaces it and so deletes any earlier one.
void VeduvEditor::launchChooser (const ChooserRequest& request, std::function<void (const juce::File&)> callback)
{
    // Arguments after the patterns ask for the system's own dialog, no browsing into file packages
    // and no parent component.
    chooser = std::make_unique<juce::FileChooser> (request.title, request.initial, request.patterns, true, false, nullptr);
    juce::Component::SafePointer<VeduvEditor> safe (this);

    // The callback is copied into the lambda, so it stays valid after launchChooser returns; the
    // editor is reached only through the safe pointer.
    chooser->launchAsync (request.flags, [safe, callback] (const juce::FileChooser& finished)
                          {
                              deliverChoice (safe, finished.getResult(), callback);
                          });
}

void VeduvEditor::deliverChoice (const juce::Component::SafePointer<VeduvEditor>& editor, const juce::File& result,
                                 const std::function<void (const juce::File&)>& callback)
{
    // A cancelled chooser reports an empty File, which filters out here, as does a closed editor
    // or an empty callback.
    if (editor != nullptr && result != juce::File() && callback)
        callback (result);
}

// The outcome's message is shown only on failure; the keys are refreshed either way so the preset
// field matches the processor.
bool VeduvEditor::savePresetFile (const juce::File& file)
{
    const auto outcome = DESSPresetFile::save (processor, file);

    if (! outcome.ok)
        showMessage ("The preset was not saved", outcome.message);

    refreshKeys();
    return outcome.ok;
}

// A failed load shows its reason in a box; the result is returned as well for callers that need
// it.
bool VeduvEditor::loadPresetFile (const juce::File& file)
{
    const auto outcome = DESSPresetFile::load (processor, file);

    if (! outcome.ok)
        showMessage ("The preset was not loaded", outcome.message);

    refreshKeys();
    return outcome.ok;
}

//==============================================================================
juce::PopupMenu VeduvEditor::learnMenuFor (const juce::String& parameterId) const
{
    juce::PopupMenu menu;
    auto* parameter = processor.parameters.getParameter (parameterId);

    // An unknown parameter gives an empty menu, which showLearnMenu takes as a sign to show
    // nothing.
    if (parameter == nullptr)
        return menu;

    // The section header holds the parameter's name cut to 32 characters.
    menu.addSectionHeader (parameter->getName (32));

    // While this parameter is the learn target the first item cancels learning instead of starting
    // it again.
    if (learnTarget == parameterId)
        menu.addItem (cancelLearnItem, "Cancel MIDI Learn");
    else
        menu.addItem (learnItem, "MIDI Learn");

    int cc = -1, channel = -1;

    // With no mapping the forget item keeps its id but is disabled and says so.
    if (processor.midiLearn.getMappingFor (parameterId, cc, channel))
        menu.addItem (forgetItem, "Forget CC " + juce::String (cc) + " (channel " + juce::String (channel) + ")");
    else
        menu.addItem (forgetItem, "No MIDI controller mapped", false, false);

    menu.addSeparator();
    menu.addItem (clearAllItem, "Clear all MIDI mappings");
    return menu;
}

void VeduvEditor::showLearnMenu (const juce::String& parameterId)
{
    auto menu = learnMenuFor (parameterId);

    if (menu.getNumItems() == 0)
        return;

    // The look and feel is set here rather than in learnMenuFor, which stays const and plain.
    menu.setLookAndFeel (lookAndFeel.get());

    const auto options = juce::PopupMenu::Options()
                             .withTargetComponent (this)
                             .withStandardItemHeight (juce::roundToInt (28.0f * lookAndFeel->menuScale))
                             .withTargetScreenArea (juce::Rectangle<int> (1, 1).withPosition (
                                 juce::Desktop::getMousePosition()));

    juce::Component::SafePointer<VeduvEditor> safe (this);

    menu.showMenuAsync (options, [safe, parameterId] (int result)
                        {
                            // Results of 0 or below come from dismissal or disabled items and are
                            // dropped before the editor is touched.
                            if (result > 0 && safe != nullptr)
                                safe->learnChosen (parameterId, result);
                        });
}

void VeduvEditor::learnChosen (const juce::String& parameterId, int result)
{
    auto& learn = processor.midiLearn;

    switch (result)
    {
        case learnItem:
            if (parameterId.isNotEmpty())
            {
                // The target is stored before learning starts, so the learn menu already offers
                // Cancel for this parameter the next time it opens.
                learnTarget = parameterId;
                learn.startLearn();
            }
            break;

        case forgetItem:
            // An empty id is guarded, so a menu opened without a parameter never removes a
            // mapping.
            if (parameterId.isNotEmpty())
                learn.removeMapping (parameterId);
            break;

        case clearAllItem:
            learn.clearAllMappings();
            break;

        case cancelLearnItem:
            cancelLearn();
            break;

        // Any other id, such as one a future item adds, is ignored.
        default:
            break;
    }
}
