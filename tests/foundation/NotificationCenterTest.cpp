#include "foundation/NotificationCenter.h"

#include <gtest/gtest.h>

#include <QStringList>

TEST(NotificationCenter, DeliversInRegistrationOrderWithFilters)
{
    NotificationCenter center;
    QStringList log;
    int sender = 0, other = 0;
    center.addObserver(QStringLiteral("A"),
                       [&](const Notification& n) { log << "a1:" + n.userInfo.value("v").toString(); });
    center.addObserver(QString(), [&](const Notification& n) { log << "all:" + n.name; });
    center.addObserver(
        QStringLiteral("A"), [&](const Notification&) { log << "a-from-sender"; }, &sender);
    center.addObserver(QStringLiteral("B"), [&](const Notification&) { log << "b"; });

    center.post(QStringLiteral("A"), &sender, {{"v", 1}});
    center.post(QStringLiteral("A"), &other, {{"v", 2}});
    center.post(QStringLiteral("C"));
    EXPECT_EQ(log, (QStringList{"a1:1", "all:A", "a-from-sender", "a1:2", "all:A", "all:C"}));
}

TEST(NotificationCenter, RemovalDuringPostIsSafe)
{
    NotificationCenter center;
    QStringList log;
    NotificationCenter::Token second = 0, self = 0;
    self = center.addObserver(QStringLiteral("N"), [&](const Notification&) {
        log << "first";
        center.removeObserver(self);    // itself
        center.removeObserver(second);  // a later observer of the same post
    });
    second = center.addObserver(QStringLiteral("N"), [&](const Notification&) { log << "second"; });
    center.addObserver(QStringLiteral("N"), [&](const Notification&) { log << "third"; });
    center.post(QStringLiteral("N"));
    center.post(QStringLiteral("N"));
    EXPECT_EQ(log, (QStringList{"first", "third", "third"}));
    center.removeObserver(12345);  // unknown token: nothing happens
}

TEST(NotificationCenter, ObserversMayPostAndAddDuringPost)
{
    NotificationCenter center;
    QStringList log;
    center.addObserver(QStringLiteral("Outer"), [&](const Notification&) {
        log << "outer";
        center.addObserver(QStringLiteral("Outer"), [&](const Notification&) { log << "late"; });
        center.post(QStringLiteral("Inner"));
        log << "outer-done";
    });
    center.addObserver(QStringLiteral("Inner"), [&](const Notification&) { log << "inner"; });
    center.post(QStringLiteral("Outer"));
    EXPECT_EQ(log, (QStringList{"outer", "inner", "outer-done"}));  // added during the post: next time
    log.clear();
    center.post(QStringLiteral("Inner"));
    EXPECT_EQ(log, (QStringList{"inner"}));
}

TEST(NotificationCenter, ObservationRemovesItself)
{
    NotificationCenter center;
    int calls = 0;
    {
        NotificationObservation observation(
            center, center.addObserver(QStringLiteral("X"), [&](const Notification&) { ++calls; }));
        center.post(QStringLiteral("X"));
        NotificationObservation moved = std::move(observation);
        center.post(QStringLiteral("X"));
    }
    center.post(QStringLiteral("X"));
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(&NotificationCenter::defaultCenter(), &NotificationCenter::defaultCenter());
}
