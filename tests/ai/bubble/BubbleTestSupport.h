#pragma once

#include "ai/bubble/AIResponseBubbleController.h"
#include "ai/bubble/AIResponseBubblePanel.h"
#include "foundation/Scheduler.h"
#include "platform/fake/FakeInputMonitor.h"
#include "platform/fake/FakePlatform.h"
#include "TestOutput.h"

#include <QApplication>
#include <QDir>
#include <gtest/gtest.h>
#include <memory>

// A bubble on the fake desktop and a virtual clock, with the events it sends.
class BubbleTest : public ::testing::Test {
protected:
    BubbleTest() { platform.install(); }
    ~BubbleTest() override { AppearanceManager::setApplicationAppearance(std::nullopt); }

    static AIResponseBubbleConfiguration config(const QVariantMap& options)
    {
        return AIResponseBubbleConfiguration::fromOptions(options, QStringLiteral("Rewrite"), false);
    }

    AIResponseBubbleController& make(const QVariantMap& options, std::optional<QPointF> anchor = QPointF(300, 300))
    {
        bubble = std::make_unique<AIResponseBubbleController>(config(options), anchor);
        bubble->onEvent = [this](const QVariantMap& e) { events.append(e); };
        bubble->onDidClose = [this] { ++didCloseCount; };
        return *bubble;
    }

    void settle()
    {
        QCoreApplication::processEvents();
        clock.scheduler.runDue();
        QCoreApplication::processEvents();
    }
    void advance(Duration by)
    {
        clock.scheduler.advance(by);
        QCoreApplication::processEvents();
    }
    QStringList eventTypes() const
    {
        QStringList types;
        for (const auto& e : events) types << e.value(QStringLiteral("type")).toString();
        return types;
    }

    static QString grab(QWidget* window, const QString& name)
    {
        QDir().mkpath(testEnvironmentPath("QUIVYX_BUBBLE_GRABS"));
        const QString path = (testEnvironmentPath("QUIVYX_BUBBLE_GRABS") + QStringLiteral("/%1.png")).arg(name);
        window->grab().save(path);
        return path;
    }

    FakePlatform platform;
    ScopedVirtualScheduler clock;
    std::unique_ptr<AIResponseBubbleController> bubble;
    QList<QVariantMap> events;
    int didCloseCount = 0;
};
