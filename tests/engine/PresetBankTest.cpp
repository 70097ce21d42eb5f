/*
 * Tests the preset bank, which holds a snapshot of records together with a version number and
 * hands out copies of it. New content passes through setContent, which sanitises the records,
 * stores them, changes the version and announces the change: at once when called on the message
 * thread, through a posted message when called from another thread. Further tests run the
 * sanitising directly, read while a second thread writes, and check the built-in factory set.
 * deliverPostedMessages has to run before a test can say whether a posted callback arrived.
 */
#include "engine/PresetBank.h"
#include "support/PostedMessages.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <thread>

namespace
{
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();
// What sanitise puts in place of a voicing value that is not finite. Entries 2 and 5 differ from
// the rest, so a fallback of 1 for all of them would be caught.
constexpr float defaultVoicing[presetVoicingCount]{1.0f, 1.0f, 0.35f, 1.0f, 1.0f, 1.15f, 1.0f};

// Builds a record that sanitise leaves untouched, which the tests comparing stored with given
// values rely on. The fmod wraps the knobs into 0 to 1: with seed 0.55, knob 24 would be 1.27 and
// becomes 0.27.
PresetRecord makeRecord(const juce::String& name, float seed)
{
    PresetRecord record;
    record.name = name;
    for (int i = 0; i < presetKnobCount; ++i)
        record.knobs[i] = std::fmod(seed + 0.03f * static_cast<float>(i), 1.0f);
    record.bandCount = 2;
    record.bands[0] = {0.3f, -3.0f, 0.5f, 0.0f};
    record.bands[1] = {0.7f, 2.0f, 0.4f, 1.0f};
    return record;
}

// Names count from 1 while indexes count from 0, so index 11 is REC 12. Title and channel label
// keep the defaults of PresetSnapshot.
PresetSnapshot makeSnapshot(int recordCount)
{
    PresetSnapshot snapshot;
    for (int i = 0; i < recordCount; ++i)
        snapshot.presets.add(makeRecord("REC " + juce::String(i + 1), 0.05f * static_cast<float>(i)));
    return snapshot;
}

// The lookup every user of the bank applies to a character index.
const PresetRecord* selectRecord(const PresetSnapshot& snapshot, int index)
{
    // The pointer leads into the snapshot's own array, so it is good only while that snapshot
    // lives and its array is not changed. Negative indexes give nullptr too.
    return juce::isPositiveAndBelow(index, snapshot.presets.size()) ? &snapshot.presets.getReference(index)
                                                                    : nullptr;
}

// Compares exactly and leaves the name out, so two records that differ in name alone count as the
// same. Bands beyond bandCount are compared as well, and a NaN anywhere makes the result false,
// even for a record against itself.
bool sameValues(const PresetRecord& a, const PresetRecord& b)
{
    for (int i = 0; i < presetVoicingCount; ++i)
        if (a.voicing[i] != b.voicing[i])
            return false;
    for (int i = 0; i < presetKnobCount; ++i)
        if (a.knobs[i] != b.knobs[i])
            return false;
    if (a.bandCount != b.bandCount || a.noiseType != b.noiseType)
        return false;
    for (int i = 0; i < presetBandCount; ++i)
    {
        const auto& x = a.bands[i];
        const auto& y = b.bands[i];
        if (x.f != y.f || x.g != y.g || x.q != y.q || x.dyn != y.dyn)
            return false;
    }
    return true;
}

// Tries the lock from another thread: a recursive lock held by this thread
// would still let this thread in.
bool lockIsFreeForOtherThreads(const PresetBank& bank)
{
    bool acquired = false;
    std::thread probe(
        [&]
        {
            PresetSnapshot copy;
            int version = 0;
            acquired = bank.tryGetSnapshot(copy, version);
        });
    // The join comes before acquired is read, so a plain bool is enough to carry the result
    // between the threads.
    probe.join();
    return acquired;
}

// Gives -1 for an unknown id. The range test indexes knobs with the result directly, so the ids it
// asks for have to be in presetKnobs.
int knobIndex(const char* id)
{
    for (int i = 0; i < presetKnobCount; ++i)
        if (param::idOf(presetKnobs[i]) == id)
            return i;
    return -1;
}
} // namespace

// A record stores its knobs by position alone, so this order is part of the data: mix is knob 5,
// dlydiv 16, srate 19 and nspu 24. Moving an entry would hand existing values to other controls.
TEST(PresetBank, KnobIdsAreTheRecordOrder)
{
    const char* expected[presetKnobCount] = {
        "amount", "rate",    "crush", "filter", "noise", "mix",    "locut",  "drive",  "wear",
        "pitch",  "reverse", "echo",  "verb",   "width", "imager", "imgxov", "dlydiv", "dlypp",
        "adpcm",  "srate",   "hall",  "tvset",  "skip",  "slam",   "nspu"};
    for (int i = 0; i < presetKnobCount; ++i)
        EXPECT_EQ(param::idOf(presetKnobs[i]), expected[i]) << i;
}

TEST(PresetBank, EmptyContentKeepsTheSplashTextsAndSelectsNothing)
{
    PresetBank bank;
    bank.setContent(PresetSnapshot{});

    const auto snapshot = bank.getSnapshot();
    EXPECT_EQ(snapshot.title, "KORVALEN");
    EXPECT_EQ(snapshot.channelLabel, "VIDEO 1");
    EXPECT_TRUE(snapshot.presets.isEmpty());
    // Sixty indexes are tried because the factory set has sixty records, and a character index
    // chosen there may be looked up in a shorter bank.
    for (int index = 0; index < 60; ++index)
        EXPECT_EQ(selectRecord(snapshot, index), nullptr) << index;
}

TEST(PresetBank, TwelveRecordsSelectUpToIndexEleven)
{
    PresetBank bank;
    bank.setContent(makeSnapshot(12));

    const auto snapshot = bank.getSnapshot();
    ASSERT_EQ(snapshot.presets.size(), 12);
    for (int index = 0; index < 60; ++index)
    {
        const auto* record = selectRecord(snapshot, index);
        if (index < 12)
        {
            ASSERT_NE(record, nullptr) << index;
            EXPECT_EQ(record->name, "REC " + juce::String(index + 1));
        }
        else
        {
            EXPECT_EQ(record, nullptr) << index;
        }
    }
    EXPECT_EQ(selectRecord(snapshot, 11)->name, "REC 12");
}

TEST(PresetBank, SnapshotIsAnIndependentCopy)
{
    PresetBank bank;
    bank.setContent(makeSnapshot(3));

    // Changes a name, the number of records and the title of the copy, so sharing at any of these
    // levels would show up in the second snapshot.
    auto copy = bank.getSnapshot();
    copy.presets.getReference(0).name = "CHANGED";
    copy.presets.remove(1);
    copy.title = "OTHER";

    const auto again = bank.getSnapshot();
    EXPECT_EQ(again.presets.size(), 3);
    EXPECT_EQ(again.presets[0].name, "REC 1");
    EXPECT_EQ(again.title, "KORVALEN");
}

TEST(PresetBank, VersionChangesOnEverySetContentAndIsNeverMinusOne)
{
    PresetBank bank;
    // Starts with the version of the untouched bank, so 500 changes must give 501 different
    // numbers. This also rules out a version that returns to an earlier value, which comparing
    // neighbours alone would miss.
    std::set<int> seen{bank.getVersion()};
    EXPECT_NE(bank.getVersion(), -1);

    for (int i = 0; i < 500; ++i)
    {
        const int before = bank.getVersion();
        // The sizes go round 0, 1, 2, so empty content has to change the version as well.
        bank.setContent(makeSnapshot(i % 3));
        const int after = bank.getVersion();
        EXPECT_NE(after, before);
        EXPECT_NE(after, -1);
        seen.insert(after);
    }
    EXPECT_EQ(seen.size(), 501u);
}

TEST(PresetBank, CallbackRunsOncePerChangeWithoutTheLock)
{
    PresetBank bank;
    int calls = 0;
    // Starts true and can only turn false, so one call made under the lock is enough to fail the
    // test, whichever change it belongs to.
    bool lockWasFree = true;
    juce::String titleSeen;
    int versionSeen = -1;

    bank.setChangeCallback(
        [&]
        {
            ++calls;
            lockWasFree = lockWasFree && lockIsFreeForOtherThreads(bank);
            // Reading the bank from inside the callback shows that the new title and version are
            // already in place when it runs.
            titleSeen = bank.getSnapshot().title;
            versionSeen = bank.getVersion();
        });
    EXPECT_EQ(calls, 0);

    for (int i = 1; i <= 3; ++i)
    {
        auto content = makeSnapshot(i);
        content.title = "TITLE " + juce::String(i);
        bank.setContent(content);

        // There is no message delivery in between: on the message thread the callback must have
        // run by the time setContent returns.
        EXPECT_EQ(calls, i);
        EXPECT_TRUE(lockWasFree);
        EXPECT_EQ(titleSeen, content.title);
        EXPECT_EQ(versionSeen, bank.getVersion());
    }

    // A change announced directly and then posted as well would be counted a second time here.
    deliverPostedMessages();
    EXPECT_EQ(calls, 3);
}

TEST(PresetBank, EmptyCallbackClearsAndNewCallbackReplaces)
{
    PresetBank bank;
    int first = 0;
    int second = 0;

    bank.setChangeCallback([&] { ++first; });
    bank.setContent(makeSnapshot(1));
    bank.setChangeCallback([&] { ++second; });
    bank.setContent(makeSnapshot(2));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);

    // An empty function removes the callback. Content is still stored afterwards, as the size
    // check at the end shows.
    bank.setChangeCallback({});
    bank.setContent(makeSnapshot(3));
    deliverPostedMessages();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(bank.getSnapshot().presets.size(), 3);
}

TEST(PresetBank, ChangeFromAnotherThreadIsAnnouncedOnTheMessageThread)
{
    PresetBank bank;
    int calls = 0;
    bool onMessageThread = false;
    bank.setChangeCallback(
        [&]
        {
            ++calls;
            onMessageThread = juce::MessageManager::existsAndIsCurrentThread();
        });

    std::thread writer([&] { bank.setContent(makeSnapshot(4)); });
    writer.join();
    // The join proves that setContent has finished, yet nothing is announced until this thread
    // handles its messages. The content itself can be read straight away.
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(bank.getSnapshot().presets.size(), 4);

    deliverPostedMessages();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(onMessageThread);
}

TEST(PresetBank, PostedChangeNeverReachesADestroyedBank)
{
    int calls = 0;
    auto bank = std::make_unique<PresetBank>();
    bank->setChangeCallback([&] { ++calls; });

    std::thread writer([&] { bank->setContent(makeSnapshot(2)); });
    writer.join();
    // The bank goes while the announcement may still be waiting in the queue. The callback touches
    // just the local counter, so a late call would be counted.
    bank.reset();

    deliverPostedMessages();
    EXPECT_EQ(calls, 0);
}

// First checks a quiet bank, then reads as fast as it can while another thread replaces the
// content 2000 times. The ASSERT lines stand before the thread starts or after it is joined,
// because one that returned early with the thread still running would end the whole program.
TEST(PresetBank, TryGetSnapshotReportsTheVersionOfWhatItCopied)
{
    PresetBank bank;
    const int startVersion = bank.getVersion();

    PresetSnapshot copy;
    int version = -1;
    ASSERT_TRUE(bank.tryGetSnapshot(copy, version));
    EXPECT_EQ(version, startVersion);
    EXPECT_EQ(copy.presets.size(), bank.getSnapshot().presets.size());

    // Each content carries its sequence number in the title, so a copy paired
    // with a version other than its own shows up as a mismatch.
    constexpr int changes = 2000;
    // These two are all the test's own threads share directly, hence atomic; copy and version
    // belong to the reader alone.
    std::atomic<bool> done{false};
    std::atomic<int> reads{0};
    std::thread writer(
        [&]
        {
            // On a loaded machine the writer could otherwise finish before
            // the reader copies even once.
            while (reads.load() == 0)
                std::this_thread::yield();
            for (int i = 1; i <= changes; ++i)
            {
                auto content = makeSnapshot(i % 5);
                content.title = juce::String(i);
                bank.setContent(content);
            }
            done = true;
        });

    int successes = 0;
    int mismatches = 0;
    while (!done.load())
    {
        // A failed try is not an error, the loop simply tries again. Successes are counted so that
        // a run in which no copy was ever made can't pass.
        if (bank.tryGetSnapshot(copy, version))
        {
            ++successes;
            ++reads;
            // Relies on the version rising by one with each setContent. Sequence 7 must carry the
            // title 7 and 7 % 5 = 2 records. Sequence 0 is the factory content from before the
            // first change, which has no number in its title and is left out.
            const int sequence = version - startVersion;
            if (sequence > 0 && (copy.title.getIntValue() != sequence || copy.presets.size() != sequence % 5))
                ++mismatches;
        }
    }
    writer.join();
    deliverPostedMessages();

    EXPECT_GT(successes, 0);
    EXPECT_EQ(mismatches, 0);

    ASSERT_TRUE(bank.tryGetSnapshot(copy, version));
    // The writer is done by now, so the copy must be the last content and carry the current
    // version.
    EXPECT_EQ(version, bank.getVersion());
    EXPECT_EQ(copy.title, juce::String(changes));
}

// One input goes into all the numeric fields at once and each kind of field has its own expected
// result. Infinities count as unusable, not as very large: infinity gives a knob 0 and a gain 0,
// while 30 is clamped to 1 and 12.
TEST(PresetBank, SanitiseClampsEveryField)
{
    struct Case
    {
        float in;
        float knob;
        float gain;
        // -1 is not a result but a mark that the band's default is expected, since the default for
        // f depends on the band.
        float unit; // band f and q
        // dyn ends as a plain switch: 0.25 becomes 0 and 0.75 becomes 1.
        float dyn;
    };
    const Case cases[] = {
        {notANumber, 0.0f, 0.0f, -1.0f, 0.0f}, {infinity, 0.0f, 0.0f, -1.0f, 0.0f},
        {-infinity, 0.0f, 0.0f, -1.0f, 0.0f},  {-0.5f, 0.0f, -0.5f, 0.0f, 0.0f},
        {0.25f, 0.25f, 0.25f, 0.25f, 0.0f},    {0.75f, 0.75f, 0.75f, 0.75f, 1.0f},
        {3.5f, 1.0f, 3.5f, 1.0f, 1.0f},        {30.0f, 1.0f, 12.0f, 1.0f, 1.0f},
        {-30.0f, 0.0f, -12.0f, 0.0f, 0.0f},
    };

    for (const auto& c : cases)
    {
        PresetRecord record;
        record.name = "KEEP ME";
        for (auto& v : record.voicing)
            v = c.in;
        for (auto& k : record.knobs)
            k = c.in;
        for (auto& band : record.bands)
            band = {c.in, c.in, c.in, c.in};

        PresetBank::sanitise(record);

        SCOPED_TRACE(c.in);
        EXPECT_EQ(record.name, "KEEP ME");
        for (int i = 0; i < presetVoicingCount; ++i)
        {
            // Voicing has a wider range than the knobs, so 3.5 stays as it is and 30 becomes 4.
            const float expected = std::isfinite(c.in) ? std::clamp(c.in, 0.0f, 4.0f) : defaultVoicing[i];
            EXPECT_FLOAT_EQ(record.voicing[i], expected) << "voicing " << i;
        }
        for (int i = 0; i < presetKnobCount; ++i)
            EXPECT_FLOAT_EQ(record.knobs[i], c.knob) << param::idOf(presetKnobs[i]);
        for (int i = 0; i < presetBandCount; ++i)
        {
            const auto& band = record.bands[i];
            // The defaults spread the bands out: band 0 gets 0.1, band 3 gets 0.43 and band 7 gets
            // 0.87.
            const float defaultF = 0.1f + 0.11f * static_cast<float>(i);
            EXPECT_FLOAT_EQ(band.f, c.unit < 0.0f ? defaultF : c.unit) << "band " << i;
            EXPECT_FLOAT_EQ(band.q, c.unit < 0.0f ? 0.45f : c.unit) << "band " << i;
            EXPECT_FLOAT_EQ(band.g, c.gain) << "band " << i;
            EXPECT_EQ(band.dyn, c.dyn) << "band " << i;
        }
    }
}

TEST(PresetBank, SanitiseLimitsBandCountAndNoiseType)
{
    const std::pair<int, int> bandCounts[] = {{-3, 0}, {0, 0}, {5, 5}, {8, 8}, {9, 8}, {1000, 8}};
    for (const auto& [in, expected] : bandCounts)
    {
        PresetRecord record;
        record.bandCount = in;
        PresetBank::sanitise(record);
        EXPECT_EQ(record.bandCount, expected) << in;
    }

    // An unknown noise type falls back to 0 and is not clamped: 3 becomes 0, not 2, whereas a band
    // count of 9 becomes 8.
    const std::pair<int, int> noiseTypes[] = {{-1, 0}, {0, 0}, {1, 1}, {2, 2}, {3, 0}, {77, 0}};
    for (const auto& [in, expected] : noiseTypes)
    {
        PresetRecord record;
        record.noiseType = in;
        PresetBank::sanitise(record);
        EXPECT_EQ(record.noiseType, expected) << in;
    }
}

TEST(PresetBank, SetContentStoresSanitisedRecords)
{
    auto content = makeSnapshot(2);
    // The reference matters: indexing a juce::Array with brackets gives a copy, and edits to that
    // would be lost.
    auto& bad = content.presets.getReference(1);
    bad.voicing[5] = notANumber;
    bad.knobs[3] = 7.0f;
    bad.bandCount = 12;
    bad.bands[0].g = -40.0f;
    bad.noiseType = 9;

    PresetBank bank;
    bank.setContent(content);
    const auto stored = bank.getSnapshot();

    // The clean neighbour must come through unchanged, so repairing one record may not touch
    // another.
    EXPECT_TRUE(sameValues(stored.presets[0], content.presets[0]));
    const auto& fixed = stored.presets.getReference(1);
    EXPECT_FLOAT_EQ(fixed.voicing[5], 1.15f);
    EXPECT_FLOAT_EQ(fixed.knobs[3], 1.0f);
    EXPECT_EQ(fixed.bandCount, 8);
    EXPECT_FLOAT_EQ(fixed.bands[0].g, -12.0f);
    EXPECT_EQ(fixed.noiseType, 0);
}

class FactoryPresets : public ::testing::Test
{
protected:
    // googletest builds a new fixture for each test, so each starts from its own factory snapshot.
    const PresetSnapshot factory = makeFactoryPresetSnapshot();
};

TEST_F(FactoryPresets, ANewBankHoldsTheFactorySet)
{
    PresetBank bank;
    const auto snapshot = bank.getSnapshot();
    EXPECT_EQ(snapshot.title, "KORVALEN");
    EXPECT_EQ(snapshot.channelLabel, "VIDEO 1");
    ASSERT_EQ(snapshot.presets.size(), factory.presets.size());
    for (int i = 0; i < factory.presets.size(); ++i)
    {
        EXPECT_EQ(snapshot.presets[i].name, factory.presets[i].name);
        EXPECT_TRUE(sameValues(snapshot.presets[i], factory.presets[i])) << i;
    }
}

TEST_F(FactoryPresets, SixtyDisplayableUniqueNames)
{
    EXPECT_EQ(factory.title, "KORVALEN");
    EXPECT_EQ(factory.channelLabel, "VIDEO 1");
    ASSERT_EQ(factory.presets.size(), 60);

    std::set<juce::String> names;
    for (const auto& record : factory.presets)
    {
        const auto& name = record.name;
        EXPECT_FALSE(name.isEmpty());
        EXPECT_LE(name.length(), 9) << name;
        EXPECT_TRUE(name.containsOnly("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 -")) << name;
        EXPECT_EQ(name, name.trim()) << name;
        names.insert(name);
    }
    // A set keeps one of several equal names, so a duplicate would bring the count below 60.
    EXPECT_EQ(names.size(), 60u);
}

TEST_F(FactoryPresets, EveryValueIsInRange)
{
    const int dlydiv = knobIndex("dlydiv");
    const int srate = knobIndex("srate");
    const int nspu = knobIndex("nspu");
    const int mix = knobIndex("mix");

    for (const auto& record : factory.presets)
    {
        SCOPED_TRACE(record.name);

        // Already clean: sanitising changes nothing.
        auto copy = record;
        PresetBank::sanitise(copy);
        EXPECT_TRUE(sameValues(copy, record));

        for (const float v : record.voicing)
        {
            // Narrower than the 0 to 4 that sanitise lets through, so this is a rule for the
            // factory set, not for records in general.
            EXPECT_GE(v, 0.2f);
            EXPECT_LE(v, 2.5f);
        }
        for (const float k : record.knobs)
        {
            EXPECT_GE(k, 0.0f);
            EXPECT_LE(k, 1.0f);
        }
        EXPECT_GE(record.knobs[mix], 0.5f);

        // These two knobs pick from a list, so the stored value has to sit on a step: six for
        // dlydiv, four for srate. For instance 0.4 × 5 = 2 is a step, but 0.35 × 5 = 1.75 is not.
        const float divIndex = record.knobs[dlydiv] * 5.0f;
        const float rateIndex = record.knobs[srate] * 3.0f;
        EXPECT_NEAR(divIndex, std::round(divIndex), 0.01f);
        EXPECT_NEAR(rateIndex, std::round(rateIndex), 0.01f);
        EXPECT_TRUE(record.knobs[nspu] == 0.0f || record.knobs[nspu] == 1.0f);

        EXPECT_GE(record.bandCount, 0);
        EXPECT_LE(record.bandCount, presetBandCount);
        // Just the bands in use are held to these limits; the gain check would fail on an unused
        // band left at 0 dB.
        for (int i = 0; i < record.bandCount; ++i)
        {
            const auto& band = record.bands[i];
            EXPECT_GE(band.f, 0.0f);
            EXPECT_LE(band.f, 1.0f);
            EXPECT_GE(band.q, 0.0f);
            EXPECT_LE(band.q, 1.0f);
            EXPECT_GE(band.g, -12.0f);
            EXPECT_LE(band.g, 12.0f);
            EXPECT_GT(std::abs(band.g), 0.05f) << "band " << i << " would be inactive";
            EXPECT_TRUE(band.dyn == 0.0f || band.dyn == 1.0f);
        }
    }
}

TEST_F(FactoryPresets, AllThreeNoiseBedsAreUsedOften)
{
    int counts[3]{};
    for (const auto& record : factory.presets)
    {
        // The asserts come before the count because the type is used as an index into three
        // counters.
        ASSERT_GE(record.noiseType, 0);
        ASSERT_LE(record.noiseType, 2);
        ++counts[record.noiseType];
    }
    EXPECT_GE(counts[static_cast<int>(NoiseBed::standard)], 10);
    EXPECT_GE(counts[static_cast<int>(NoiseBed::radio)], 10);
    EXPECT_GE(counts[static_cast<int>(NoiseBed::lamp)], 10);
}

// Compares each pair once, 1770 pairs for 60 records. Names are not part of the comparison, so a
// renamed duplicate is found too.
TEST_F(FactoryPresets, RecordsArePairwiseDistinct)
{
    for (int a = 0; a < factory.presets.size(); ++a)
        for (int b = a + 1; b < factory.presets.size(); ++b)
            EXPECT_FALSE(sameValues(factory.presets[a], factory.presets[b]))
                << factory.presets[a].name << " and " << factory.presets[b].name;
}
