/*
 * Tests SettingsForm's mapping between stored info.dat keys and the window's controls, going
 * through Settings over a Profile file in a temporary directory. The fixture writes the file text,
 * loads a form from it, saves through a new Settings, and reads the file back or queries the
 * Settings. The cases cover defaults and key order, the scale and quality tables, proxy modes and
 * clicks, Default(), texts and flags, and reconnect.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "console/SettingsForm.h"
#include "support/TempDir.h"

using ostiva::Profile;
using ostiva::Settings;
using ostiva::SettingsForm;

namespace {

using Proxy = SettingsForm::ProxyControls;
// The proxy control states the tests compare with all five flags; kAsBuilt is what a form keeps
// for an unknown stored mode.
const Proxy kNoProxy{false, false, false, false, false};
const Proxy kManual{true, true, false, true, true};
const Proxy kAutomatic{true, false, true, true, false};
const Proxy kAsBuilt{false, false, false, true, true};

class SettingsFormTest : public ::testing::Test {
  protected:
    std::string File() const { return dir_.File("info.dat"); }
    // Each call builds a fresh Settings, so it reflects whatever the file holds at that moment.
    Settings MakeSettings() const { return Settings(Profile(File())); }
    void Write(const std::string& text) const { TempDir::Write(File(), text); }
    std::string Read() const { return TempDir::Read(File()); }

    // Writes the text first, then loads, so each case starts from exactly that file.
    SettingsForm Loaded(const std::string& text) const {
        Write(text);
        SettingsForm form;
        form.Load(MakeSettings());
        return form;
    }

    TempDir dir_;
};

TEST_F(SettingsFormTest, NoFileOpensWithTheDefaultsAndSaveWritesEveryKeyInOrder) {
    SettingsForm form;
    form.Load(MakeSettings());
    EXPECT_FALSE(form.savePassword);
    EXPECT_FALSE(form.autoLogin);
    EXPECT_EQ(form.proxy, kNoProxy);
    EXPECT_EQ(form.proxyPort, u"0");
    EXPECT_EQ(form.proxyAddress, u"");
    EXPECT_TRUE(form.controlAtStart);
    EXPECT_FALSE(form.autoRecording);
    EXPECT_EQ(form.scaleItem, 0);
    EXPECT_EQ(form.qualityItem, 0);

    Settings settings = MakeSettings();
    // scale_num and scale_den do not appear because scale item 0 (Auto) writes only fitwindow=1.
    form.Save(settings);
    // A new file takes the keys in the order they are written.
    EXPECT_EQ(
        Read(),
        "[helper]\nsavepw=0\nautologin=0\nreconnect=1\n"
        "[proxy]\nuse=0\naddr=\nport=0\nid=\npw=\n"
        "[options]\nviewonly=0\nautorec=0\nfitwindow=1\n8bit=0\nquality=3\ncompresslevel=3\n");
}

TEST_F(SettingsFormTest, EveryScaleRowLoadsAndSaves) {
    struct Row {
        int item;
        int num;
        int den;
    };
    // Each scale item maps to a fixed pair, e.g. item 4 is 1/1; item 0 is Auto and is not listed.
    const Row rows[] = {{1, 1, 4}, {2, 1, 2}, {3, 3, 4}, {4, 1, 1}, {5, 5, 4}, {6, 3, 2}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.item);
        SettingsForm form = Loaded("[options]\nfitwindow=0\nscale_num=" + std::to_string(row.num) +
                                   "\nscale_den=" + std::to_string(row.den) + "\n");
        EXPECT_EQ(form.scaleItem, row.item);

        // Saved from another stored scale, the item writes its own pair.
        Write("[options]\nfitwindow=1\nscale_num=9\nscale_den=9\n");
        Settings settings = MakeSettings();
        form.Save(settings);
        EXPECT_EQ(settings.FitWindow(), 0);
        EXPECT_EQ(settings.ScaleNumerator(), row.num);
        EXPECT_EQ(settings.ScaleDenominator(), row.den);
    }
}

TEST_F(SettingsFormTest, AutoScaleWritesFitWindowOnlyAndKeepsTheFixedScale) {
    SettingsForm form = Loaded("[options]\nfitwindow=0\nscale_num=3\nscale_den=4\n");
    ASSERT_EQ(form.scaleItem, 3);
    // Switching to Auto keeps the earlier 3/4 pair in the file.
    form.scaleItem = 0;
    Settings settings = MakeSettings();
    form.Save(settings);
    EXPECT_EQ(settings.FitWindow(), 1);
    EXPECT_EQ(settings.ScaleNumerator(), 3);
    EXPECT_EQ(settings.ScaleDenominator(), 4);
}

TEST_F(SettingsFormTest, ScaleSelectionFollowsFitWindowAndThePair) {
    // Only fitwindow 1 means Auto; anything else selects by the pair.
    EXPECT_EQ(SettingsForm::ScaleItemFor(1, 2, 3), 0);
    EXPECT_EQ(SettingsForm::ScaleItemFor(2, 1, 1), 4);
    EXPECT_EQ(SettingsForm::ScaleItemFor(-1, 1, 4), 1);
    // 2/3 is not in the table, so no item is selected.
    EXPECT_EQ(SettingsForm::ScaleItemFor(0, 2, 3), std::nullopt);
    EXPECT_EQ(SettingsForm::ScaleItemFor(0, 4, 1), std::nullopt);  // the pair reversed

    SettingsForm form = Loaded("[options]\nfitwindow=2\nscale_num=1\nscale_den=1\n");
    EXPECT_EQ(form.scaleItem, 4);
}

TEST_F(SettingsFormTest, UnknownScaleShowsNoItemAndSaveLeavesTheThreeKeys) {
    const std::string options = "[options]\nfitwindow=0\nscale_num=2\nscale_den=3\n";
    SettingsForm form = Loaded(options);
    EXPECT_EQ(form.scaleItem, std::nullopt);
    Settings settings = MakeSettings();
    form.Save(settings);
    const std::string file = Read();
    // rfind at position 0 checks that the file still begins with exactly these lines, so a form
    // with no scale item rewrote none of the three keys.
    EXPECT_EQ(file.rfind(options, 0), 0u) << file;  // untouched, still at the start
    EXPECT_EQ(settings.FitWindow(), 0);
    EXPECT_EQ(settings.ScaleNumerator(), 2);
    EXPECT_EQ(settings.ScaleDenominator(), 3);
}

TEST_F(SettingsFormTest, EveryQualityRowLoadsAndSaves) {
    struct Row {
        int item;
        const char* stored;
        int eightBit;
        int quality;
    };
    // Item 0 is 8bit=0 with quality 3, item 1 is 8bit=1, and item 2 needs both quality keys at 6.
    // Save writes the item's values, so the fourth row stores quality 3 even though 6 was read.
    const Row rows[] = {
        {0, "8bit=0\nquality=3\ncompresslevel=3\n", 0, 3},
        {1, "8bit=1\nquality=3\ncompresslevel=3\n", 1, 3},
        {2, "8bit=0\nquality=6\ncompresslevel=6\n", 0, 6},
        // "8bit" is looked at first.
        {1, "8bit=1\nquality=6\ncompresslevel=6\n", 1, 3},
        // Both must be 6.
        {0, "8bit=0\nquality=6\ncompresslevel=5\n", 0, 3},
        {0, "8bit=0\nquality=5\ncompresslevel=6\n", 0, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.stored);
        SettingsForm form = Loaded(std::string("[options]\n") + row.stored);
        EXPECT_EQ(form.qualityItem, row.item);
        Settings settings = MakeSettings();
        form.Save(settings);
        EXPECT_EQ(settings.EightBit(), row.eightBit);
        EXPECT_EQ(settings.Quality(), row.quality);
        EXPECT_EQ(settings.CompressLevel(), row.quality);
    }
}

TEST_F(SettingsFormTest, NoQualityItemWritesNoneOfItsKeys) {
    SettingsForm form = Loaded("[options]\n8bit=0\nquality=5\ncompresslevel=4\n");
    // With no quality item, Save leaves the stored 5 and 4 untouched.
    form.qualityItem.reset();
    Settings settings = MakeSettings();
    form.Save(settings);
    EXPECT_EQ(settings.Quality(), 5);
    EXPECT_EQ(settings.CompressLevel(), 4);
}

TEST_F(SettingsFormTest, ProxyModesLoadIntoTheirControlStates) {
    // use=1 is the manual mode and fills every text from the file.
    SettingsForm manual = Loaded("[proxy]\nuse=1\naddr=proxy.lan\nport=3128\nid=me\npw=secret\n");
    EXPECT_EQ(manual.proxy, kManual);
    EXPECT_EQ(manual.proxyAddress, u"proxy.lan");
    EXPECT_EQ(manual.proxyPort, u"3128");
    EXPECT_EQ(manual.proxyId, u"me");
    EXPECT_EQ(manual.proxyPassword, u"secret");

    // The texts are shown in every mode; only the enabled state differs.
    SettingsForm automatic = Loaded("[proxy]\nuse=2\naddr=proxy.lan\nport=-8\n");
    EXPECT_EQ(automatic.proxy, kAutomatic);
    EXPECT_EQ(automatic.proxyAddress, u"proxy.lan");
    EXPECT_EQ(automatic.proxyPort, u"-8");

    // A stored port that is not a number loads as "0".
    SettingsForm none = Loaded("[proxy]\nuse=0\nport=abc\n");
    EXPECT_EQ(none.proxy, kNoProxy);
    EXPECT_EQ(none.proxyPort, u"0");
}

TEST_F(SettingsFormTest, UnknownProxyModeKeepsTheControlsAsBuiltAndSavesZero) {
    // use=3 is no known mode: the controls stay as built, and Save writes mode 0.
    SettingsForm form = Loaded("[proxy]\nuse=3\n");
    EXPECT_EQ(form.proxy, kAsBuilt);
    Settings settings = MakeSettings();
    form.Save(settings);
    EXPECT_EQ(settings.ProxyMode(), 0);
}

TEST_F(SettingsFormTest, CheckedWithoutARadioWritesNoMode) {
    SettingsForm form = Loaded("[proxy]\nuse=2\n");
    // Use is checked but neither radio is, so Save keeps the stored use=2 instead of writing a
    // mode.
    form.proxy = {true, false, false, true, true};
    Settings settings = MakeSettings();
    form.Save(settings);
    EXPECT_EQ(settings.ProxyMode(), 2);
    EXPECT_NE(Read().find("use=2"), std::string::npos);
}

TEST(SettingsFormClicks, EachClickGivesItsMode) {
    struct Case {
        const char* what;
        Proxy before;
        // The handler takes the control's new checked state.
        void (SettingsForm::*click)(bool);
        bool nowChecked;
        Proxy after;
    };
    const Case cases[] = {
        {"check Use from none", kNoProxy, &SettingsForm::OnUseProxy, true, kManual},
        {"check Use from as built", kAsBuilt, &SettingsForm::OnUseProxy, true, kManual},
        {"clear Use from automatic", kAutomatic, &SettingsForm::OnUseProxy, false, kNoProxy},
        {"Manual checked", kAutomatic, &SettingsForm::OnManual, true, kManual},
        {"Manual cleared", kManual, &SettingsForm::OnManual, false, kAutomatic},
        {"Automatic checked", kManual, &SettingsForm::OnAutomatic, true, kAutomatic},
        {"Automatic cleared", kAutomatic, &SettingsForm::OnAutomatic, false, kManual},
        {"Automatic from as built", kAsBuilt, &SettingsForm::OnAutomatic, true, kAutomatic},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SettingsForm form;
        form.proxy = c.before;
        // The address must survive every click, so the clicks change only the control states.
        form.proxyAddress = u"kept";
        (form.*c.click)(c.nowChecked);
        EXPECT_EQ(form.proxy, c.after);
        EXPECT_EQ(form.proxyAddress, u"kept");
    }

    SettingsForm form;
    form.proxy = kManual;
    // An unknown mode number leaves the controls as they were.
    form.SetProxyMode(7);
    EXPECT_EQ(form.proxy, kManual);
}

TEST_F(SettingsFormTest, DefaultThenSaveWritesTheDefaultValuesAndKeepsTheProxyTexts) {
    SettingsForm form = Loaded(
        "[helper]\nsavepw=0\nautologin=1\n"
        "[proxy]\nuse=1\naddr=proxy.lan\nport=3128\nid=me\npw=secret\n"
        "[options]\nviewonly=1\nautorec=1\nfitwindow=0\nscale_num=5\nscale_den=4\n"
        "8bit=1\nquality=3\ncompresslevel=3\n");
    // Default resets the flags, the proxy mode, the scale item and the quality item. The expected
    // file shows that the proxy texts and the stored 5/4 scale pair stay, and that savepw becomes
    // 1.
    form.Default();
    EXPECT_EQ(form.proxy, kNoProxy);
    Settings settings = MakeSettings();
    form.Save(settings);
    EXPECT_EQ(Read(),
              "[helper]\nsavepw=1\nautologin=0\nreconnect=1\n"
              "[proxy]\nuse=0\naddr=proxy.lan\nport=3128\nid=me\npw=secret\n"
              "[options]\nviewonly=0\nautorec=0\nfitwindow=1\nscale_num=5\nscale_den=4\n"
              "8bit=0\nquality=3\ncompresslevel=3\n");
}

TEST_F(SettingsFormTest, TextsAreSavedAsTypedAndThePortReadsBackAsANumber) {
    SettingsForm form = Loaded("");
    form.SetProxyMode(1);
    // The spaces and the "80a" text are kept as typed; the file is expected to hold them
    // unchanged.
    form.proxyAddress = u" proxy.lan ";
    form.proxyPort = u"80a";
    Settings settings = MakeSettings();
    form.Save(settings);
    EXPECT_EQ(settings.ProxyMode(), 1);
    // Read as a number, "80a" gives 80 from its leading digits.
    EXPECT_EQ(settings.ProxyPort(), 80);
    EXPECT_NE(Read().find("addr= proxy.lan \n"), std::string::npos);  // untrimmed
    EXPECT_NE(Read().find("port=80a\n"), std::string::npos);

    // An empty port text is saved as "port=" and loads back as "0".
    form.proxyPort.clear();
    form.Save(settings);
    EXPECT_NE(Read().find("port=\n"), std::string::npos);
    SettingsForm reopened;
    reopened.Load(settings);
    EXPECT_EQ(reopened.proxyPort, u"0");
}

TEST_F(SettingsFormTest, FlagsShowTickedOnlyForOne) {
    // Only the value 1 ticks a box: savepw=2 and autorec=-1 leave theirs clear.
    SettingsForm form =
        Loaded("[helper]\nsavepw=2\nautologin=1\n[options]\nviewonly=2\nautorec=-1\n");
    EXPECT_FALSE(form.savePassword);
    EXPECT_TRUE(form.autoLogin);
    EXPECT_FALSE(form.controlAtStart);  // only 0 ticks the inverted box
    EXPECT_FALSE(form.autoRecording);
}

// ---- reconnection ----

TEST_F(SettingsFormTest, ReconnectIsOnWithoutTheKeyAndSavesWhatTheBoxSays) {
    // An old info.dat without the key reconnects; 0 turns it off.
    EXPECT_TRUE(Loaded("[helper]\nsavepw=1\n").reconnect);
    // reconnect=0 is the one stored value shown here to clear the box.
    SettingsForm form = Loaded("[helper]\nreconnect=0\n");
    EXPECT_FALSE(form.reconnect);
    Settings settings = MakeSettings();
    form.Save(settings);
    EXPECT_EQ(settings.Reconnect(), 0);
    // Default turns reconnection back on, and the next Save writes 1.
    form.Default();
    EXPECT_TRUE(form.reconnect);
    form.Save(settings);
    EXPECT_EQ(settings.Reconnect(), 1);
}

}  // namespace
