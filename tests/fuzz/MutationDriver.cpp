// Stands in for libFuzzer where it is not available: a fixed-seed mutation
// loop over a seed corpus, with a bounded time and run count. It takes the
// same flags as libFuzzer (-max_total_time=, -runs=, -seed=) and corpus
// directories or files; files alone, with no -runs, are replayed once each.

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

// Defined by the fuzz target that is linked in; the return value is not used here.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
using Bytes = std::vector<uint8_t>;

// The input being run, for the crash handler to save.
const Bytes* current = nullptr;

// Uses plain open, write and close rather than streams or stdio, which may allocate or take locks
// and must not be used inside a signal handler.
void saveCurrentInput(int sig)
{
    if (current != nullptr)
    {
        const int fd = ::open("crash-input", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0)
        {
            [[maybe_unused]] auto written = ::write(fd, current->data(), current->size());
            ::close(fd);
        }
        static const char note[] = "mutation driver: input saved to crash-input\n";
        [[maybe_unused]] auto n = ::write(2, note, sizeof(note) - 1);
    }
    // Restores the default action and raises the signal again, so the process still dies by the
    // original signal and its caller sees a crash, not a normal exit.
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// A file that cannot be opened gives an empty result, which still counts as a seed.
Bytes readFile(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Draws every choice from one generator, so the same seed and corpus repeat the same sequence of
// inputs. It keeps a reference to the corpus, which must outlive it and must not be empty, because
// splicing indexes into it.
class Mutator
{
public:
    Mutator(uint32_t seed, const std::vector<Bytes>& corpus) : rng(seed), seeds(corpus) {}

    Bytes mutate(Bytes b)
    {
        // One to four steps, each working on the result of the one before.
        const int steps = 1 + below(4);
        for (int s = 0; s < steps; ++s)
            step(b);
        // The size is cut only after the last step, so it may go over in between: four nestings of
        // 20480 bytes make 81920, which is cut to 65536.
        if (b.size() > maxSize)
            b.resize(maxSize);
        return b;
    }

private:
    // The distribution includes its upper end, hence n - 1. For n = 0 that would wrap round to the
    // largest size_t, so zero is answered first.
    size_t below(size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(rng); }
    int below(int n) { return (int)below((size_t)n); }

    void step(Bytes& b)
    {
        switch (below(7))
        {
        case 0: // bit flip
            if (!b.empty())
                b[below(b.size())] ^= (uint8_t)(1u << below(8));
            break;
        case 1: // byte insert
            // The + 1 makes the end a valid place too, so this also works on an empty input.
            b.insert(b.begin() + (long)below(b.size() + 1), (uint8_t)below(256));
            break;
        case 2: // byte delete, sometimes a run
            if (!b.empty())
            {
                const size_t at = below(b.size());
                // Removes 1 to 16 bytes but never past the end: at offset 8 of 10, at most 2. The
                // cast picks the size_t overload, as std::min needs both arguments of one type.
                const size_t n = std::min(b.size() - at, 1 + below((size_t)16));
                b.erase(b.begin() + (long)at, b.begin() + (long)(at + n));
            }
            break;
        case 3: // splice a piece of a seed
        {
            // The input is a copy, never a corpus entry itself, so the insert below does not read
            // from the vector it is growing.
            const Bytes& other = seeds[below(seeds.size())];
            if (other.empty())
                break;
            const size_t from = below(other.size());
            // Keeps from + n within the seed: with 10 bytes and from = 7, n is 1 to 3.
            const size_t n = 1 + below(other.size() - from);
            const size_t at = below(b.size() + 1);
            b.insert(b.begin() + (long)at, other.begin() + (long)from, other.begin() + (long)(from + n));
            break;
        }
        case 4: // a number in an attribute becomes something hostile
            replaceNumber(b);
            break;
        case 5: // deep nesting, some of it disguised inside attribute text
            nest(b);
            break;
        default: // an interesting byte or 32-bit word, e.g. in a length field
        {
            if (b.size() < 4)
                break;
            static const uint32_t words[] = {0, 1, 0x7fffffff, 0x80000000, 0xffffffff, 8, 9};
            const uint32_t w = words[below(std::size(words))];
            // Offsets stop at size - 4, so the word fits: 10 bytes allow 0 to 6. memcpy is used
            // because the offset need not be aligned.
            std::memcpy(b.data() + below(b.size() - 3), &w, 4);
            break;
        }
        }
    }

    void replaceNumber(Bytes& b)
    {
        static const char* hostile[] = {
            "nan", "-nan", "inf",       "-inf", "1e39", "-1e39", "1e308", "1e-320", "99999999999999999999999",
            "",    "-0",   "0x7f800000"};
        const std::string quote = "value=\"";
        // Starting at a random place lets later attributes be hit as well as the first. If none
        // follows, the search is repeated from the beginning; with no match at all the input stays
        // as it is.
        auto it = std::search(b.begin() + (long)below(b.size() + 1), b.end(), quote.begin(), quote.end());
        if (it == b.end())
            it = std::search(b.begin(), b.end(), quote.begin(), quote.end());
        if (it == b.end())
            return;
        auto start = it + (long)quote.size();
        // Without a closing quote this is the end of the input, and everything after the opening
        // quote is replaced.
        auto end = std::find(start, b.end(), (uint8_t)'"');
        const std::string r = hostile[below(std::size(hostile))];
        // Kept as an offset because erase and insert invalidate the iterators.
        const auto at = start - b.begin();
        b.erase(start, end);
        b.insert(b.begin() + at, r.begin(), r.end());
    }

    void nest(Bytes& b)
    {
        // The shift is 0 to 7, so the depth is a power of two from 16 to 2048. The tags are never
        // closed.
        const int depth = 16 << below(8); // up to a few thousand levels
        const bool disguised = below(2) == 0;
        std::string s;
        // In this form the quoted "/>" looks like the end of an empty element to a plain text
        // scan, while an XML parser sees another open level.
        if (disguised)
            for (int i = 0; i < depth; ++i)
                s += "<a x=\"/>\">";
        else
            for (int i = 0; i < depth; ++i)
                s += "<a>";
        b.insert(b.begin() + (long)below(b.size() + 1), s.begin(), s.end());
    }

    std::mt19937 rng;
    const std::vector<Bytes>& seeds;
    static constexpr size_t maxSize = 1u << 16;
};

// Matches by prefix and writes value only on a match: "-runs=500" stores 500. Text that is not a
// number is stored as 0.
bool flag(const char* arg, const char* name, long long& value)
{
    const size_t n = std::strlen(name);
    if (std::strncmp(arg, name, n) != 0)
        return false;
    value = std::atoll(arg + n);
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    // runs below 0 means no run count was given, and maxTime of 0 means no time limit.
    long long maxTime = 0, runs = -1, seed = 1, ignored = 0;
    std::vector<Bytes> corpus;
    bool sawDirectory = false;
    for (int i = 1; i < argc; ++i)
    {
        const char* a = argv[i];
        if (flag(a, "-max_total_time=", maxTime) || flag(a, "-runs=", runs) || flag(a, "-seed=", seed))
            continue;
        if (a[0] == '-')
        {
            flag(a, a, ignored); // other libFuzzer flags are accepted and ignored
            continue;
        }
        const std::filesystem::path p(a);
        if (std::filesystem::is_directory(p))
        {
            sawDirectory = true;
            std::vector<std::filesystem::path> files;
            for (const auto& e : std::filesystem::directory_iterator(p))
                if (e.is_regular_file())
                    files.push_back(e.path());
            std::sort(files.begin(), files.end()); // a fixed order keeps runs repeatable
            for (const auto& f : files)
                corpus.push_back(readFile(f));
        }
        else
        {
            corpus.push_back(readFile(p));
        }
    }

    std::signal(SIGABRT, saveCurrentInput);
    std::signal(SIGSEGV, saveCurrentInput);
    std::signal(SIGBUS, saveCurrentInput);
    std::signal(SIGFPE, saveCurrentInput);

    // Every seed runs unchanged first, in both modes. These runs count neither towards -runs nor
    // towards the time limit, whose clock starts later.
    for (const auto& input : corpus)
    {
        current = &input;
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
    if (!sawDirectory && runs < 0)
    {
        std::printf("replayed %zu input(s)\n", corpus.size());
        return 0;
    }

    // The loop below takes a remainder by the corpus size and the mutator picks seeds from it, so
    // there must be at least one.
    if (corpus.empty())
        corpus.push_back(Bytes{0});
    // With neither limit given the loop would never end.
    if (runs < 0 && maxTime <= 0)
        maxTime = 60;

    Mutator mutator((uint32_t)seed, corpus);
    const auto start = std::chrono::steady_clock::now();
    long long done = 0;
    for (; runs < 0 || done < runs; ++done)
    {
        // The clock is read only before runs 0, 64, 128 and so on, so the limit can be overrun by
        // up to 64 runs.
        if (maxTime > 0 && (done & 63) == 0 &&
            std::chrono::steady_clock::now() - start >= std::chrono::seconds(maxTime))
            break;
        // Takes the seeds in turn: with three of them, runs 0 to 3 start from seeds 0, 1, 2, 0.
        // Mutated inputs are not added to the corpus.
        const Bytes input = mutator.mutate(corpus[(size_t)done % corpus.size()]);
        current = &input;
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
    current = nullptr;
    std::printf("mutation driver: %lld runs over %zu seed(s), no failure\n", done, corpus.size());
    return 0;
}
