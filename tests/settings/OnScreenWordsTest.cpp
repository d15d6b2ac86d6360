#include <gtest/gtest.h>

#include "foundation/Localization.h"
#include "settings/ShortcutRecord.h"
#include "settings/ToolbarTriggerKey.h"
#include "settings/ShortcutFlags.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <utility>

using namespace ShortcutFlags;

namespace {

// Every text the sources hand to the words table: the string literals (adjacent ones joined) in
// the arguments of localized, localizedFormat, tr_, TranslatableString and linuxWording, and the
// English tables given to addEnglish.
QSet<QString> onScreenSourceTexts()
{
    static const QRegularExpression call(
        QStringLiteral("\\b(?:localized|localizedFormat|tr_|TranslatableString|linuxWording|addEnglish)\\s*\\("));
    QSet<QString> texts;
    QDirIterator files(QStringLiteral(QUIVYX_SOURCE_DIR "/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                       QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QString source = QString::fromUtf8(file.readAll());
        for (auto match = call.globalMatch(source); match.hasNext();) {
            qsizetype i = match.next().capturedEnd();
            int depth = 1;
            QString current;
            bool inLiteral = false, joinable = false;
            for (; i < source.size() && depth > 0; ++i) {
                const QChar c = source[i];
                if (inLiteral) {
                    if (c == u'\\' && i + 1 < source.size()) {
                        const QChar e = source[++i];
                        current += e == u'n' ? QChar(u'\n') : e;
                    } else if (c == u'"') {
                        inLiteral = false;
                        joinable = true;
                    } else {
                        current += c;
                    }
                    continue;
                }
                if (c == u'"') {
                    inLiteral = true;
                    if (!joinable && !current.isEmpty()) texts.insert(std::exchange(current, QString()));
                } else if (c == u'(') {
                    ++depth;
                } else if (c == u')') {
                    --depth;
                } else if (!c.isSpace()) {
                    // Anything but white space between two literals ends a text.
                    joinable = false;
                }
            }
            if (!current.isEmpty()) texts.insert(current);
        }
    }
    return texts;
}

// What this desktop never shows: macOS key glyphs, iCloud, macOS, and Command, Option or Control
// used as key names.
bool namesTheOtherSystem(const QString& text)
{
    static const QRegularExpression other(QStringLiteral(
        "[\u2318\u2325\u2303\u21E7]|iCloud|macOS|\\b(?:Command|Option|Control)(?:\\s*[+\\-]|\\s+key\\b)|"
        "\\b(?:[Ll]eft|[Rr]ight)\\s+(?:Command|Option|Control)\\b|^(?:Command|Option|Control)$"));
    return other.match(text).hasMatch();
}

}  // namespace

TEST(OnScreenWords, EveryLocalizedTextUsesThisDesktopsNames)
{
    const QSet<QString> texts = onScreenSourceTexts();
    ASSERT_GT(texts.size(), 500);  // the scan sees the sources
    ASSERT_TRUE(texts.contains(QStringLiteral("iCloud sharing is not available in this build.")));
    EXPECT_EQ(Localization::linuxWording(QStringLiteral("iCloud sharing is not available in this build.")),
              QStringLiteral("Cloud sharing is not available in this build."));
    QStringList offending;
    for (const QString& text : texts)
        if (const QString shown = Localization::linuxWording(text); namesTheOtherSystem(shown)) offending << shown;
    offending.sort();
    EXPECT_TRUE(offending.isEmpty()) << offending.join(QStringLiteral("\n")).toStdString();
    // The check itself catches each kind.
    for (const char* shown : {"\u2318C", "Sign in to iCloud", "requires macOS 14", "Command-C", "left Option",
                              "Control+Shift", "Option key", "Command"})
        EXPECT_TRUE(namesTheOtherSystem(QString::fromUtf8(shown))) << shown;
    EXPECT_FALSE(namesTheOtherSystem(QStringLiteral("Effective Control Area, Options")));
}

TEST(OnScreenWords, EveryShortcutOfTheKeyTableReadsAsThisDesktopShowsIt)
{
    const quint64 flagSets[] = {0, cmd, opt, ctrl, shift, cmd | opt, cmd | shift, ctrl | opt | shift | cmd, caps | cmd};
    QStringList shown;
    for (quint16 key = 0; key < 128; ++key) {
        for (const quint64 flags : flagSets)
            for (const int taps : {1, 2}) shown << ShortcutRecord(key, flags, std::nullopt, false, taps).displayString();
        shown << shortcutKeyName(key);
        if (const auto side = modifierSideLabel(key)) shown << *side;
    }
    for (const quint16 first : allModifierKeyCodes())
        for (const quint16 second : allModifierKeyCodes()) {
            shown << ShortcutRecord(second, cmd | opt | ctrl | shift, QList<quint16>{first, second}, true).displayString();
            shown << ShortcutRecord(40, cmd | opt | ctrl | shift, QList<quint16>{first, second}, true).displayString();
        }
    for (ToolbarTriggerKey key : ToolbarTriggerKeys::allCases()) {
        shown << ToolbarTriggerKeys::displayName(key);
        for (const auto& component : ToolbarTriggerKeys::components(key)) shown << component.symbol << component.name;
    }
    QStringList offending;
    for (const QString& text : shown)
        if (namesTheOtherSystem(text) || text.contains(QStringLiteral(" + "))) offending << text;
    offending.removeDuplicates();
    EXPECT_TRUE(offending.isEmpty()) << offending.join(QStringLiteral("\n")).toStdString();
}
