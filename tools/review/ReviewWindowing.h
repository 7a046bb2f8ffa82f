#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <dlfcn.h>

#include <cstdlib>
#include <iostream>
#include <optional>

/** The output folder named on the command line (or the default), created if
    missing; none, with a message, when it cannot be made or the arguments are not
    one folder. `--help` prints how to call the tool and ends it. */
inline std::optional<juce::File> reviewFolder (int argc, char** argv, const char* defaultName)
{
    const auto tool = juce::File (juce::String (argv[0])).getFileName();
    const auto argument = argc > 1 ? juce::String (argv[1]) : juce::String();

    if (argument == "--help" || argument == "-h")
    {
        std::cout << "usage: " << tool << " [OUTPUT-FOLDER]\n"
                  << "Writes its review pictures into OUTPUT-FOLDER (default: " << defaultName
                  << " in the working folder), which it makes if missing.\n";
        std::exit (0);
    }

    if (argc > 2 || argument.startsWithChar ('-'))
    {
        std::cerr << tool << ": takes one output folder and no options (see --help)\n";
        return std::nullopt;
    }

    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argument.isNotEmpty() ? argument : juce::String (defaultName));

    if (! folder.createDirectory())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << "\n";
        return std::nullopt;
    }

    return folder;
}

/** On a virtual display without a window manager some window-manager atoms do
    not exist, the framework's new top-level window asks for them anyway, and
    outside a standalone app Xlib's default handler ends the process on that
    error. The review only needs the window's pixels, so X errors are ignored. */
inline void ignoreXErrors()
{
    using Handler = int (*) (void*, void*);
    using SetHandler = Handler (*) (Handler);

    // Asking for the displays makes the framework connect to the X server first.
    juce::ignoreUnused (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay());

    if (auto* x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_NOLOAD))
        if (auto set = reinterpret_cast<SetHandler> (dlsym (x11, "XSetErrorHandler")))
            set ([] (void*, void*)
                 {
                     return 0;
                 });
}

/** A fresh HOME for a render of the editor, so that no window size or preset of
    the machine's user shows: the window opens at 100 % and the preset folder is
    empty. Deleted when the render ends. */
class ReviewHome
{
public:
    ReviewHome()
    {
        folder.createDirectory();
        setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        unsetenv ("XDG_CONFIG_HOME");
    }

    ~ReviewHome() { folder.deleteRecursively(); }

    const juce::File folder = juce::File::createTempFile ("hushlet-review-home");
};
