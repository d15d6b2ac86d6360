#include "foundation/Localization.h"
#include "foundation/Text.h"
#include "foundation/Uuid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(Text, GraphemeCounts)
{
    struct Case {
        QString text;
        int count;
    };
    const Case cases[] = {
        {QString(), 0},
        {QStringLiteral("abc"), 3},
        {QStringLiteral("e\u0301"), 1},                                     // e + combining acute
        {QStringLiteral("\U0001F44D\U0001F3FD"), 1},                        // thumbs up, skin tone
        {QStringLiteral("\U0001F1E9\U0001F1EA"), 1},                        // flag: regional indicators D E
        {QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467"), 1},  // family (ZWJ sequence)
        {QStringLiteral("한국어"), 3},
        {QStringLiteral("\r\n"), 1},
        {QStringLiteral("a\U0001F600b"), 3},
    };
    for (const Case& c : cases) EXPECT_EQ(Text::graphemeCount(c.text), c.count) << c.text.toStdString();
}

TEST(Text, GraphemePrefixAndSuffix)
{
    const QString text = QStringLiteral("a\U0001F1E9\U0001F1EAe\u0301z");
    EXPECT_EQ(Text::prefixGraphemes(text, 2), QStringLiteral("a\U0001F1E9\U0001F1EA"));
    EXPECT_EQ(Text::prefixGraphemes(text, 0), QString());
    EXPECT_EQ(Text::prefixGraphemes(text, 99), text);
    EXPECT_EQ(Text::suffixGraphemes(text, 2), QStringLiteral("e\u0301z"));
    EXPECT_EQ(Text::graphemes(text).size(), 4);
}

TEST(Text, SwiftDoubleDescription)
{
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {240, "240.0"},
        {0.1, "0.1"},
        {-1.5, "-1.5"},
        {1.0 / 3.0, "0.3333333333333333"},
        {100, "100.0"},
        {123456789.125, "123456789.125"},
        {0.0001, "0.0001"},
        {0.00001, "1e-05"},
        {1e15, "1000000000000000.0"},
        {9007199254740992.0, "9007199254740992.0"},
        {1e16, "1e+16"},
        {18014398509481984.0, "1.8014398509481984e+16"},
        {1.5e300, "1.5e+300"},
        {5e-324, "5e-324"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {std::nan(""), "nan"},
    };
    for (const Case& c : cases) EXPECT_EQ(Text::swiftDouble(c.value).toStdString(), c.text);
    EXPECT_EQ(Text::swiftFloat(0.1f), QStringLiteral("0.1"));
    EXPECT_EQ(Text::swiftFloat(16777216.0f), QStringLiteral("16777216.0"));
    EXPECT_EQ(Text::swiftNumber(qint64(-42)), QStringLiteral("-42"));
    EXPECT_EQ(Text::swiftNumber(2.0), QStringLiteral("2.0"));
}

TEST(Text, Uuids)
{
    const QString upper = Uuid::make();
    ASSERT_EQ(upper.size(), 36);
    EXPECT_EQ(upper, upper.toUpper());
    EXPECT_TRUE(Uuid::isValid(upper));
    EXPECT_EQ(upper[14], QLatin1Char('4'));  // version 4
    const QString lower = Uuid::makeLower();
    EXPECT_EQ(lower, lower.toLower());
    EXPECT_TRUE(Uuid::isValid(lower));
    EXPECT_NE(Uuid::make(), Uuid::make());
    for (const char* bad : {"", "E621E1F8-C36C-495A-93FC-0C247A3E6E5", "E621E1F8C36C-495A-93FC-0C247A3E6E5FA",
                            "G621E1F8-C36C-495A-93FC-0C247A3E6E5F", "{E621E1F8-C36C-495A-93FC-0C247A3E6E5}"})
        EXPECT_FALSE(Uuid::isValid(QString::fromLatin1(bad))) << bad;
}

TEST(Text, LocalizedKeys)
{
    Localization::addEnglish({{"Test_Greeting", "Hello"}, {"Test_Count", "%1 of %2"}});
    EXPECT_EQ(localized("Test_Greeting"), QStringLiteral("Hello"));
    EXPECT_EQ(localized(QStringLiteral("Test_Greeting")), QStringLiteral("Hello"));
    EXPECT_EQ(localized("Plain English stays"), QStringLiteral("Plain English stays"));
    EXPECT_EQ(localizedFormat("Test_Count", {QStringLiteral("2"), QStringLiteral("5")}), QStringLiteral("2 of 5"));
    EXPECT_TRUE(Localization::english(QStringLiteral("Test_Unknown")).isNull());
}

TEST(Text, WordsOnScreenNameTheLinuxPlaces)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Open System Settings", "Open Settings"},
        {"Stored securely on this Mac", "Stored securely on this computer"},
        {"Synced securely through iCloud Keychain", "Synced securely through the keyring"},
        {"Reveal in Finder", "Reveal in Files"},
        {"Share between Macs", "Share between computers"},
        {"Keep the keychain locked", "Keep the keyring locked"},
        {"Hide the Dock", "Hide the dock"},
        {"Press Command+C, then Command+V", "Press Ctrl+C, then Ctrl+V"},
        {"Clipboard iCloud Checkup Running", "Clipboard Cloud Checkup Running"},
        {"Clipboard History iCloud Sync is off", "Clipboard History Cloud Sync is off"},
        {"iCloud sharing is not available in this build.", "Cloud sharing is not available in this build."},
        {"This plugin is too large for an iCloud link.", "This plugin is too large for a cloud link."},
        {"Documents and iCloud Drive", "Documents and cloud folders"},
        // The modifier words where they name the key.
        {"for example Control-Option-2", "for example Super+Alt+2"},
        {"Hold Control+Shift or the left Option key", "Hold Super+Shift or the left Alt key"},
        {"Option-click to reveal, Command-click to open", "Alt-click to reveal, Ctrl-click to open"},
        // Whole words only, and the words' other uses stay; services with no counterpart and the
        // Trash keep their names.
        {"this Machine, Macsween, FinderApp, Command", "this Machine, Macsween, FinderApp, Command"},
        {"Effective Control Area, Options, Control Center", "Effective Control Area, Options, Control Center"},
        {"AirDrop is not available", "AirDrop is not available"},
        {"Move to Trash", "Move to Trash"},
    };
    for (const auto& [mac, counterpart] : cases)
        EXPECT_EQ(Localization::linuxWording(QString::fromUtf8(mac)), QString::fromUtf8(counterpart)) << mac;
    // localized() words keyed and plain English texts through the table.
    Localization::addEnglish({{"Test_OpenSettings", "Open System Settings"}});
    EXPECT_EQ(localized("Test_OpenSettings"), QStringLiteral("Open Settings"));
    EXPECT_EQ(localized("iCloud Checkup"), QStringLiteral("Cloud Checkup"));
}
