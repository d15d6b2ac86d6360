#include "platform/x11/SecretServiceKeychain.h"

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(KeychainUnavailable, EveryCallFailsClearlyAndNothingIsWritten)
{
    // A home of its own, so that any file written as a fallback would show.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + QStringLiteral("/.cache")).toUtf8());
    auto countFiles = [&] {
        int n = 0;
        for (QDirIterator it(home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();
             it.next())
            ++n;
        return n;
    };
    const int before = countFiles();
    SecretServiceKeychain keychain(5.0);
    KeychainItem item{QStringLiteral("svc"), QStringLiteral("acct")};
    item.data = QByteArray("secret");
    KeychainQuery query{QStringLiteral("svc"), QStringLiteral("acct")};
    query.returnData = true;
    const KeychainResult results[] = {keychain.add(item), keychain.findOne(query), keychain.findAll(query),
                                      keychain.update(query, KeychainChanges{QByteArray("x")}), keychain.remove(query)};
    for (const auto& result : results) {
        EXPECT_EQ(result.status, KeychainStatus::notAvailable) << result.message.toStdString();
        EXPECT_NE(result.status, KeychainStatus::itemNotFound);
        EXPECT_TRUE(result.message.contains(QLatin1String("secret service"))) << result.message.toStdString();
    }
    EXPECT_EQ(countFiles(), before);
}

// The same session without any bus: accessibility answers "no value", never crashes.
#include "platform/x11/AtspiAccessibility.h"

TEST(AccessibilityUnavailable, AnswersNoValueWithoutAnAccessibilityBus)
{
    // The display is shared with the desktop tests: once one of their programs starts the
    // accessibility bus, its address sits on the root window and libatspi would find it there.
    // Naming a missing bus keeps this one without any.
    qputenv("AT_SPI_BUS_ADDRESS", "unix:path=/nonexistent/quivyx-no-accessibility-bus");
    // libatspi starts once per process: a later service in the same process answers alike.
    for (int service = 1; service <= 2; ++service) {
        AtspiAccessibility accessibility;
        // A loaded machine may keep the layer's thread waiting; a time-out is a different answer.
        ASSERT_EQ(accessibility.setMessagingTimeout(accessibility.systemWide(), 60.f), AXErrorCode::success);
        auto focused =
            accessibility.copyAttributeValue(accessibility.systemWide(), QStringLiteral("AXFocusedUIElement"));
        EXPECT_EQ(focused.error, AXErrorCode::noValue) << "service " << service;
        auto app = accessibility.copyAttributeValue(accessibility.application(1), QStringLiteral("AXFocusedUIElement"));
        EXPECT_EQ(app.error, AXErrorCode::noValue) << "service " << service;
        auto role = accessibility.copyAttributeValue(accessibility.application(1), QStringLiteral("AXRole"));
        ASSERT_EQ(role.error, AXErrorCode::success);
        ASSERT_NE(role.value.get<QString>(), nullptr);
        EXPECT_EQ(role.value.get<QString>()->toStdString(), "AXApplication");
    }
}

// The platform threads trace by category: nothing by default, their steps once a rule asks.
#include <QLoggingCategory>
#include <QStringList>

#include <mutex>

namespace {
std::mutex traceMutex;
QStringList traced;  // "category: message"

void collectTrace(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    std::lock_guard lock(traceMutex);
    traced << QStringLiteral("%1: %2").arg(QLatin1String(context.category ? context.category : ""), message);
}

QStringList takeTrace()
{
    std::lock_guard lock(traceMutex);
    return std::exchange(traced, {});
}

bool hasLine(const QStringList& lines, const QString& start)
{
    for (const QString& line : lines)
        if (line.startsWith(start)) return true;
    return false;
}
}  // namespace

TEST(PlatformTrace, KeychainAndAccessibilityThreadsTraceOnlyWhenAsked)
{
    qputenv("AT_SPI_BUS_ADDRESS", "unix:path=/nonexistent/quivyx-no-accessibility-bus");
    const QtMessageHandler previous = qInstallMessageHandler(collectTrace);
    auto exercise = [] {
        SecretServiceKeychain keychain(5.0);
        keychain.findOne(KeychainQuery{QStringLiteral("svc"), QStringLiteral("acct")});
        AtspiAccessibility accessibility;
        accessibility.copyAttributeValue(accessibility.application(1), QStringLiteral("AXRole"));
    };
    exercise();
    const QStringList quiet = takeTrace();
    QLoggingCategory::setFilterRules(QStringLiteral("quivyx.platform.*.debug=true"));
    exercise();
    const QStringList asked = takeTrace();
    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(previous);

    EXPECT_FALSE(hasLine(quiet, QStringLiteral("quivyx.platform."))) << quiet.join(QLatin1Char('\n')).toStdString();
    const QString all = asked.join(QLatin1Char('\n'));
    EXPECT_TRUE(hasLine(asked, QStringLiteral("quivyx.platform.keychain: no Secret Service:"))) << all.toStdString();
    EXPECT_TRUE(hasLine(asked, QStringLiteral("quivyx.platform.keychain: find one in service svc answered status ")))
        << all.toStdString();
    EXPECT_TRUE(hasLine(asked, QStringLiteral("quivyx.platform.atspi: read AXRole of app:1 answered 0 in ")))
        << all.toStdString();
    EXPECT_TRUE(hasLine(asked, QStringLiteral("quivyx.platform.atspi: stopped"))) << all.toStdString();
}
