// Runs a fuzz target without libFuzzer, so that every build (GCC included) keeps
// the targets building and CI exercises them: every file of the given corpus
// folders once, then seeded mutations of them (byte changes, cut and copied
// runs, the dictionary's keywords) until the time is up. Coverage-guided runs
// at depth use the libFuzzer builds of the same targets (see the README).
//
//   <target> [--seconds N] [--seed N] [--timeout N] [--dict FILE] CORPUS-FOLDER...
//
// The target aborts on a violated promise. The mutations follow from the seed
// alone, so the same seed and corpus reach the same input again.

#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerInitialize (int*, char***);
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

namespace
{

/** The keywords of a libFuzzer dictionary: one quoted string a line, with the
    \xNN, \\ and \" escapes; comments and names before "=" are skipped. */
std::vector<juce::MemoryBlock> readDictionary (const juce::File& file)
{
    std::vector<juce::MemoryBlock> words;
    juce::StringArray lines;
    lines.addLines (file.loadFileAsString());

    for (const auto& line : lines)
    {
        const auto start = line.indexOfChar ('"');
        const auto end = line.lastIndexOfChar ('"');

        if (line.trimStart().startsWithChar ('#') || start < 0 || end <= start)
            continue;

        const auto body = line.substring (start + 1, end).toStdString();
        juce::MemoryBlock word;

        for (size_t i = 0; i < body.size(); ++i)
        {
            if (body[i] == '\\' && i + 1 < body.size())
            {
                if (body[i + 1] == 'x' && i + 3 < body.size())
                {
                    const auto byte = static_cast<char> (juce::String (body.substr (i + 2, 2)).getHexValue32());
                    word.append (&byte, 1);
                    i += 3;
                    continue;
                }

                ++i;
            }

            word.append (&body[i], 1);
        }

        words.push_back (word);
    }

    return words;
}

juce::MemoryBlock mutate (const juce::MemoryBlock& input, const std::vector<juce::MemoryBlock>& dictionary, juce::Random& random)
{
    std::vector<std::uint8_t> bytes (static_cast<const std::uint8_t*> (input.getData()),
                                     static_cast<const std::uint8_t*> (input.getData()) + input.getSize());

    for (int n = 1 + random.nextInt (5); --n >= 0;)
    {
        const auto at = static_cast<size_t> (random.nextInt (static_cast<int> (bytes.size()) + 1));
        const auto span = static_cast<size_t> (1 + random.nextInt (16));

        switch (random.nextInt (6))
        {
            case 0: // one byte changed
                if (at < bytes.size())
                    bytes[at] = static_cast<std::uint8_t> (random.nextInt (256));
                break;

            case 1: // a run removed
                bytes.erase (bytes.begin() + static_cast<std::ptrdiff_t> (at), bytes.begin() + static_cast<std::ptrdiff_t> (std::min (bytes.size(), at + span)));
                break;

            case 2: // a keyword inserted
                if (! dictionary.empty())
                {
                    const auto& word = dictionary[static_cast<size_t> (random.nextInt (static_cast<int> (dictionary.size())))];
                    const auto* w = static_cast<const std::uint8_t*> (word.getData());
                    bytes.insert (bytes.begin() + static_cast<std::ptrdiff_t> (at), w, w + word.getSize());
                }
                break;

            case 3: // a run copied elsewhere
                if (! bytes.empty())
                {
                    const auto from = static_cast<size_t> (random.nextInt (static_cast<int> (bytes.size())));
                    const std::vector<std::uint8_t> run (bytes.begin() + static_cast<std::ptrdiff_t> (from),
                                                         bytes.begin() + static_cast<std::ptrdiff_t> (std::min (bytes.size(), from + span)));
                    bytes.insert (bytes.begin() + static_cast<std::ptrdiff_t> (at), run.begin(), run.end());
                }
                break;

            case 4: // cut off
                bytes.resize (at);
                break;

            default: // a digit or sign where a number may stand
                if (at < bytes.size())
                    bytes[at] = static_cast<std::uint8_t> ("0123456789-+.eE"[random.nextInt (15)]);
                break;
        }
    }

    return juce::MemoryBlock (bytes.data(), bytes.size());
}

/** The input being run, for the crash handler. */
const juce::MemoryBlock* inputNow = nullptr;

/** On a crash or a failed check (abort), the input that caused it goes to
    crash-input.bin in the working folder, as libFuzzer keeps its crash-* files. */
void keepCrashingInput (int signalNumber)
{
    if (inputNow != nullptr)
    {
        const int fd = ::open ("crash-input.bin", O_WRONLY | O_CREAT | O_TRUNC, 0644);

        if (fd >= 0)
        {
            [[maybe_unused]] const auto written = ::write (fd, inputNow->getData(), inputNow->getSize());
            ::close (fd);
        }

        static const char note[] = "the input is in crash-input.bin\n";
        [[maybe_unused]] const auto noted = ::write (2, note, sizeof (note) - 1);
    }

    std::signal (signalNumber, SIG_DFL);
    std::raise (signalNumber);
}

/** As libFuzzer's -timeout: an input that runs longer than the limit is a
    fault (a hang); it is written to a file, named, and the run fails. */
class Watchdog
{
public:
    explicit Watchdog (double limitSeconds) : limitMs (limitSeconds * 1000.0)
    {
        thread = std::thread ([this]
                              {
                                  while (! done.load())
                                  {
                                      std::this_thread::sleep_for (std::chrono::milliseconds (200));
                                      const std::lock_guard<std::mutex> lock (mutex);

                                      if (running && juce::Time::getMillisecondCounterHiRes() - startedMs > limitMs)
                                          giveUp();
                                  }
                              });
    }

    ~Watchdog()
    {
        done = true;
        thread.join();
    }

    void starting (const juce::MemoryBlock& input)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        // Not an assignment: the framework's copies an empty block with a null
        // pointer, which UndefinedBehaviorSanitizer reports.
        current.replaceAll (input.getData(), input.getSize());
        startedMs = juce::Time::getMillisecondCounterHiRes();
        running = true;
    }

    void finished()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        running = false;
    }

private:
    void giveUp()
    {
        const auto file = juce::File::getCurrentWorkingDirectory().getNonexistentChildFile ("timeout-input", ".bin", false);
        file.replaceWithData (current.getData(), current.getSize());
        std::fprintf (stderr, "an input ran for more than %.0f s (a hang); it is in %s\n", limitMs / 1000.0, file.getFullPathName().toRawUTF8());
        std::_Exit (1);
    }

    const double limitMs;
    std::mutex mutex;
    juce::MemoryBlock current;
    double startedMs = 0.0;
    bool running = false;
    std::atomic<bool> done { false };
    std::thread thread;
};

} // namespace

int main (int argc, char** argv)
{
    double seconds = 5.0;
    double timeout = 10.0;
    juce::int64 seed = 20261214;
    std::vector<juce::MemoryBlock> dictionary;
    std::vector<juce::MemoryBlock> corpus;
    juce::StringArray names;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);

        if (arg == "--seconds" && i + 1 < argc)
            seconds = juce::String (argv[++i]).getDoubleValue();
        else if (arg == "--timeout" && i + 1 < argc)
            timeout = juce::String (argv[++i]).getDoubleValue();
        else if (arg == "--seed" && i + 1 < argc)
            seed = juce::String (argv[++i]).getLargeIntValue();
        else if (arg == "--dict" && i + 1 < argc)
            dictionary = readDictionary (juce::File (juce::String (argv[++i])));
        else
            for (const auto& entry : juce::RangedDirectoryIterator (juce::File (arg), false, "*", juce::File::findFiles))
            {
                juce::MemoryBlock data;
                entry.getFile().loadFileAsData (data);
                corpus.push_back (data);
                names.add (entry.getFile().getFullPathName());
            }
    }

    if (corpus.empty())
    {
        std::fprintf (stderr, "no corpus files given\n");
        return 2;
    }

    LLVMFuzzerInitialize (&argc, &argv);
    long long executions = 0;
    Watchdog watchdog (timeout);
    std::signal (SIGABRT, keepCrashingInput);
    std::signal (SIGSEGV, keepCrashingInput);
    std::signal (SIGFPE, keepCrashingInput);

    const auto runOne = [&watchdog, &executions] (const juce::MemoryBlock& input)
    {
        inputNow = &input;
        watchdog.starting (input);
        LLVMFuzzerTestOneInput (static_cast<const std::uint8_t*> (input.getData()), input.getSize());
        watchdog.finished();
        ++executions;
    };

    for (size_t i = 0; i < corpus.size(); ++i)
    {
        std::fprintf (stderr, "corpus: %s\n", names[static_cast<int> (i)].toRawUTF8());
        runOne (corpus[i]);
    }

    juce::Random random (seed);
    const auto end = juce::Time::getMillisecondCounterHiRes() + seconds * 1000.0;

    while (juce::Time::getMillisecondCounterHiRes() < end)
    {
        auto input = corpus[static_cast<size_t> (random.nextInt (static_cast<int> (corpus.size())))];

        // Now and then two inputs spliced, as libFuzzer's crossover does.
        if (random.nextInt (8) == 0)
        {
            const auto& other = corpus[static_cast<size_t> (random.nextInt (static_cast<int> (corpus.size())))];
            input.setSize (static_cast<size_t> (random.nextInt (static_cast<int> (input.getSize()) + 1)));
            input.append (static_cast<const char*> (other.getData()) + other.getSize() / 2, other.getSize() - other.getSize() / 2);
        }

        runOne (mutate (input, dictionary, random));
    }

    std::printf ("%lld executions (%d corpus files, %d dictionary words, seed %lld)\n", executions,
                 static_cast<int> (corpus.size()), static_cast<int> (dictionary.size()), seed);
    return 0;
}
