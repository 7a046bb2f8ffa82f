// The plug-in's window as an X11 LV2 host shows it: embedded in a window of the
// host's, pumped by the host's idle calls, telling the host of every change
// the user makes (with touch) and following the host's own changes.

#include "lv2/Lv2TestHost.h"

#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <chrono>
#include <dlfcn.h>
#include <thread>

// Last: Xlib's macros (None, Bool, Status) would rename what the others declare.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace
{

constexpr const char* pluginUri = "https://tarnby.audio/plugins/hushlet-de-esser";

// One world shared by every test here, built on first call from the bundle path the build defines
// with a 512-frame maximum block, so the bundle is read once per process.
lv2test::World& world()
{
    static lv2test::World shared (HUSHLET_LV2_BUNDLE, 512);
    return shared;
}

/** A host's side of the window: its own X window as the parent, the features
    an X11 host offers, and a record of what the window told it. */
class HostWindow
{
public:
    // Opens the display, creates and maps a 960 by 600 parent, loads the first UI the plug-in
    // lists and instantiates it with an X11 host's features; each failure returns early and leaves
    // handle, idle or widget null, which isOpen reports.
    explicit HostWindow (lv2test::Instance& pluginToShow) : plugin (pluginToShow)
    {
        // A null name makes Xlib read DISPLAY, which SetUp has already checked is set.
        display = XOpenDisplay (nullptr);

        if (display == nullptr)
            return;

        // As GTK and Qt hosts do: an X error is reported, not fatal. Without a
        // window manager (Xvfb) the window-manager atoms the framework names do
        // not exist, and Xlib's default handler would end the process.
        XSetErrorHandler ([] (Display*, XErrorEvent*)
                          {
                              return 0;
                          });

        // The parent is created at the root's origin, so the root coordinates click sends land on
        // the same point of the parent, and its size is the one the first test expects the UI to
        // ask for and take.
        parent = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 960, 600, 0, 0, 0);
        XMapWindow (display, parent);
        // Makes the server create and map the parent before its id is handed to the UI as the
        // window to embed in.
        XSync (display, False);

        LilvUIs* uis = lilv_plugin_get_uis (plugin.plugin);
        const LilvUI* ui = lilv_uis_get (uis, lilv_uis_begin (uis));
        // The binary's file URI becomes a path for dlopen; lilv allocates that string, hence
        // lilv_free right after.
        char* path = lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_binary_uri (ui)), nullptr);
        // RTLD_NOW resolves every symbol at load, so a missing one shows up here as a null library
        // rather than during a later call.
        library = dlopen (path, RTLD_NOW);
        lilv_free (path);
        lilv_uis_free (uis);

        if (library == nullptr)
            return;

        using Entry = const LV2UI_Descriptor* (*) (uint32_t);
        const auto entry = reinterpret_cast<Entry> (dlsym (library, "lv2ui_descriptor"));
        // Index 0 asks the library for its first UI descriptor; a missing entry point or
        // descriptor stops construction here.
        descriptor = entry != nullptr ? entry (0) : nullptr;

        if (descriptor == nullptr)
            return;

        // Only records the size asked for and returns 0; the host's parent keeps its own size.
        resizeFeature = { this, [] (LV2UI_Feature_Handle self, int width, int height)
                          {
                              static_cast<HostWindow*> (self)->requested = { width, height };
                              return 0;
                          } };
        // Touch and release are logged with value 0, so tests can check their order around the
        // write they enclose.
        touchFeature = { this, [] (LV2UI_Feature_Handle self, uint32_t port, bool grabbed)
                         {
                             static_cast<HostWindow*> (self)->events.push_back ({ port, grabbed ? "touch" : "release", 0.0f });
                         } };

        // Instance access hands the UI the running plug-in's own handle.
        const LV2_Feature access { LV2_INSTANCE_ACCESS_URI, lilv_instance_get_handle (plugin.instance) };
        const LV2_Feature parentFeature { LV2_UI__parent, reinterpret_cast<void*> (parent) };
        const LV2_Feature resize { LV2_UI__resize, &resizeFeature };
        const LV2_Feature touch { LV2_UI__touch, &touchFeature };
        const LV2_Feature map { LV2_URID__map, &world().urids.mapFeature };
        // The list ends in nullptr, as LV2 feature arrays must.
        const LV2_Feature* features[] { &access, &parentFeature, &resize, &touch, &map, nullptr };

        // The write function is a captureless lambda so it converts to the plain function pointer
        // LV2 wants; this is passed as the controller, which is how it finds the HostWindow again.
        handle = descriptor->instantiate (
            descriptor, pluginUri, HUSHLET_LV2_BUNDLE,
            [] (LV2UI_Controller self, uint32_t port, uint32_t size, uint32_t protocol, const void* buffer)
            {
                // Recorded, and taken into the port as a host does.
                if (size == sizeof (float) && protocol == 0)
                {
                    auto& host = *static_cast<HostWindow*> (self);
                    const float value = *static_cast<const float*> (buffer);
                    host.events.push_back ({ port, "write", value });
                    // setPort writes into the instance's control buffer, which the next runSilence
                    // in pump hands to the plug-in.
                    host.plugin.setPort (static_cast<int> (port), value);
                }
            },
            this, &widget, features);

        // The idle interface is asked for only once the UI exists; pump calls it without a check,
        // so isOpen requires it.
        if (handle != nullptr)
            idle = static_cast<const LV2UI_Idle_Interface*> (descriptor->extension_data (LV2_UI__idleInterface));
    }

    ~HostWindow()
    {
        // The UI is cleaned up before the parent it was embedded in is destroyed and the display
        // closed.
        if (handle != nullptr)
            descriptor->cleanup (handle);

        if (display != nullptr)
        {
            XDestroyWindow (display, parent);
            XCloseDisplay (display);
        }
    }

    bool isOpen() const noexcept { return handle != nullptr && idle != nullptr && widget != nullptr; }

    /** The host's loop for a while: idle calls for the window, blocks for the plug-in. */
    void pump (int milliseconds)
    {
        // Each pass calls idle once, runs 256 frames of silence so port writes reach the plug-in,
        // then sleeps 5 ms; 100 ms gives at most about 20 passes, fewer when idle or the block
        // takes longer.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (milliseconds);

        while (std::chrono::steady_clock::now() < end)
        {
            idle->idle (handle);
            plugin.runSilence (256);
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
    }

    /** A real click of the pointer at a point of the host's window. */
    void click (int x, int y)
    {
        // Move, press and release of button 1 go through XTest, each synced to the server and
        // followed by pumping, so the UI handles them as separate events; screen -1 means the
        // current screen, in root coordinates.
        XTestFakeMotionEvent (display, -1, x, y, 0);
        XSync (display, False);
        pump (100);
        XTestFakeButtonEvent (display, 1, True, 0);
        XSync (display, False);
        pump (100);
        XTestFakeButtonEvent (display, 1, False, 0);
        XSync (display, False);
        pump (200);
    }

    std::pair<int, int> widgetSize() const
    {
        XWindowAttributes attributes {};
        // The widget is an X window id carried in the pointer-typed LV2UI_Widget, so it is cast
        // back to query its size.
        XGetWindowAttributes (display, reinterpret_cast<Window> (widget), &attributes);
        return { attributes.width, attributes.height };
    }

    // what is "touch", "release" or "write"; only a write carries a value.
    struct Event
    {
        uint32_t port;
        std::string what;
        float value;
    };

    // The events for one port, in the order they were recorded.
    std::vector<Event> eventsFor (uint32_t port) const
    {
        std::vector<Event> found;

        for (const auto& e : events)
            if (e.port == port)
                found.push_back (e);

        return found;
    }

    lv2test::Instance& plugin;
    Display* display = nullptr;
    Window parent = 0;
    void* library = nullptr;
    const LV2UI_Descriptor* descriptor = nullptr;
    LV2UI_Handle handle = nullptr;
    LV2UI_Widget widget = nullptr;
    const LV2UI_Idle_Interface* idle = nullptr;
    // Kept in the object, not local: instantiate gets pointers to them and their handles point
    // back at this.
    LV2UI_Resize resizeFeature {};
    LV2UI_Touch touchFeature {};
    // The last size the UI asked for; stays { 0, 0 } until it asks.
    std::pair<int, int> requested { 0, 0 };
    std::vector<Event> events;
};

// Each test gets a fresh plug-in instance and window in a temporary HOME, and is skipped without
// an X display.
class Lv2WindowTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (std::getenv ("DISPLAY") == nullptr)
            GTEST_SKIP() << "the window needs an X display";

        // The window remembers its size per user: a home of its own.
        home = juce::File::createTempFile ("hushlet-lv2-home");
        // createTempFile only picks an unused name; createDirectory makes it, and a failure stops
        // SetUp before HOME is changed.
        ASSERT_TRUE (home.createDirectory());
        previousHome = juce::SystemStats::getEnvironmentVariable ("HOME", {});
        // Overwrites HOME for the whole process, so the UI loaded afterwards reads the temporary
        // one.
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

        plugin = std::make_unique<lv2test::Instance> (world(), pluginUri);
        ASSERT_TRUE (plugin->isValid());
        // One block before the window opens, so the plug-in has taken its initial port values.
        plugin->runSilence();
        window = std::make_unique<HostWindow> (*plugin);
        ASSERT_TRUE (window->isOpen());
        window->pump (300);
    }

    void TearDown() override
    {
        // Window first, since HostWindow holds a reference to the instance; HOME is put back only
        // when the temporary home was made, which a skipped test never does.
        window.reset();
        plugin.reset();

        if (home.exists())
        {
            home.deleteRecursively();
            setenv ("HOME", previousHome.toRawUTF8(), 1);
        }
    }

    juce::File home;
    juce::String previousHome;
    std::unique_ptr<lv2test::Instance> plugin;
    std::unique_ptr<HostWindow> window;
};

} // namespace

TEST_F (Lv2WindowTest, OpensInsideTheHostsWindowAtItsOwnSize)
{
    // The UI asks for, and its widget takes, the parent's 960 by 600.
    EXPECT_EQ (window->requested, (std::pair<int, int> { 960, 600 }));
    EXPECT_EQ (window->widgetSize(), (std::pair<int, int> { 960, 600 }));

    Window root = 0, parentOfWidget = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // XQueryTree allocates the child list, freed at once since only the widget's parent is
    // compared.
    XQueryTree (window->display, reinterpret_cast<Window> (window->widget), &root, &parentOfWidget, &children, &count);
    XFree (children);
    EXPECT_EQ (parentOfWidget, window->parent);
}

TEST_F (Lv2WindowTest, AClickInTheWindowIsWrittenToTheHostsPortWithTouch)
{
    const auto voicePort = static_cast<uint32_t> (plugin->portIndex ("voice"));

    // The AIR key of the Voice row, at the window's 100 %.
    window->click (54 + 228 * 5 / 6, 470 + 18);

    // Exactly three events, so an extra write, such as the value echoed back, fails the size
    // check.
    const auto events = window->eventsFor (voicePort);
    ASSERT_EQ (events.size(), 3u);
    EXPECT_EQ (events[0].what, "touch");
    EXPECT_EQ (events[1].what, "write");
    // 2 is the third voice choice, which ParametersTest names Air.
    EXPECT_EQ (events[1].value, 2.0f);
    EXPECT_EQ (events[2].what, "release");

    // The host took the value into its port; the plug-in says nothing more.
    window->events.clear();
    // With the log cleared, 200 ms more of idle calls and blocks must add no event for the port.
    window->pump (200);
    EXPECT_EQ (plugin->get ("voice"), 2.0f);
    const auto xml = juce::parseXML (plugin->savedDocument());
    ASSERT_NE (xml, nullptr);

    for (const auto* param : xml->getChildWithTagNameIterator ("PARAM"))
        if (param->getStringAttribute ("id") == "voice")
            EXPECT_EQ (param->getDoubleAttribute ("value"), 2.0);

    EXPECT_TRUE (window->eventsFor (voicePort).empty()) << "the window repeated itself";
}

// Host-side port changes, each followed by 60 ms of pumping, must not come back from the UI as
// writes.
TEST_F (Lv2WindowTest, TheHostsOwnChangesAreNotEchoedBack)
{
    const auto amountPort = static_cast<uint32_t> (plugin->portIndex ("amount"));
    window->events.clear();

    for (const float value : { 70.0f, 71.5f, 12.0f, 99.0f })
    {
        plugin->set ("amount", value);
        window->pump (60);
    }

    EXPECT_TRUE (window->eventsFor (amountPort).empty());
}

TEST_F (Lv2WindowTest, ARestoredStateReachesTheHostsPorts)
{
    const auto mixPort = static_cast<uint32_t> (plugin->portIndex ("mix"));
    // Starts from the plug-in's own saved document so every other parameter keeps its current
    // value.
    auto document = juce::parseXML (plugin->savedDocument());
    ASSERT_NE (document, nullptr);

    for (auto* param : document->getChildWithTagNameIterator ("PARAM"))
        if (param->getStringAttribute ("id") == "mix")
            param->setAttribute ("value", 0.3);

    lv2test::StoredState state;
    const auto text = document->toString().toStdString();
    // One key, the plug-in's state URI, holding the document as an atom String; the + 1 copies the
    // terminating NUL.
    state[world().urids.map ("https://tarnby.audio/plugins/hushlet-de-esser#state")] = {
        world().urids.map (LV2_ATOM__String), std::vector<char> (text.c_str(), text.c_str() + text.size() + 1), LV2_STATE_IS_POD
    };

    window->events.clear();
    ASSERT_EQ (plugin->restore (state), LV2_STATE_SUCCESS);
    window->pump (200);

    const auto events = window->eventsFor (mixPort);
    ASSERT_FALSE (events.empty());
    EXPECT_EQ (events.back().what, "write");
    // The port takes mix in percent while the document holds 0 to 1, so 0.3 arrives as 30.
    EXPECT_FLOAT_EQ (events.back().value, 30.0f);
    EXPECT_FLOAT_EQ (plugin->get ("mix"), 30.0f);

    // The state saved afterwards keeps the document's 0.3.
    const auto saved = juce::parseXML (plugin->savedDocument());
    ASSERT_NE (saved, nullptr);

    for (const auto* param : saved->getChildWithTagNameIterator ("PARAM"))
        if (param->getStringAttribute ("id") == "mix")
            EXPECT_FLOAT_EQ (static_cast<float> (param->getDoubleAttribute ("value")), 0.3f);
}

TEST_F (Lv2WindowTest, TheHostResizesTheWindow)
{
    // The resize interface the UI exports, not the resizeFeature the host gave it; this is the
    // host's way to change the UI's size.
    const auto* resize = static_cast<const LV2UI_Resize*> (window->descriptor->extension_data (LV2_UI__resize));
    ASSERT_NE (resize, nullptr);

    for (const auto& [width, height] : { std::pair { 1000, 800 }, std::pair { 1200, 775 }, std::pair { 960, 900 } })
    {
        // 0 is success; after 100 ms of pumping the widget must take each size, including ones
        // taller than the parent.
        EXPECT_EQ (resize->ui_resize (window->handle, width, height), 0);
        window->pump (100);
        EXPECT_EQ (window->widgetSize(), (std::pair<int, int> { width, height }));
    }
}
