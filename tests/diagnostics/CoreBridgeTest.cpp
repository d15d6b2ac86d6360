#include <gtest/gtest.h>

#include "TestSupport.h"
#include "core/DiagnosticLogBridge.h"
#include "diagnostics/events/CoreEventDiagnostics.h"

using QuivyxCore::CoreDiagnosticCode;
using QuivyxCore::DiagnosticLogBridge;

namespace {

class CoreBridgeTest : public ::testing::Test, public DiagnosticsFixture {
protected:
    void TearDown() override { DiagnosticLogBridge::unregister(); }
};

TEST_F(CoreBridgeTest, CodesAndTheirTexts)
{
    EXPECT_EQ(QuivyxCore::toString(CoreDiagnosticCode::platformBridgeRegistered), "C01");
    EXPECT_EQ(QuivyxCore::toString(CoreDiagnosticCode::pluginCategoryReadFailed), "C02");
    EXPECT_EQ(QuivyxCore::coreDiagnosticCodeFromString("C02"), CoreDiagnosticCode::pluginCategoryReadFailed);
    EXPECT_FALSE(QuivyxCore::coreDiagnosticCodeFromString("c01"));
}

TEST_F(CoreBridgeTest, EarlierEventsAreNotReplayedAndASecondSinkReplacesTheFirst)
{
    DiagnosticLogBridge::emitCode(CoreDiagnosticCode::platformBridgeRegistered);  // no sink: dropped
    QStringList first, second;
    DiagnosticLogBridge::registerSink([&](const QString& code) { first << code; });
    EXPECT_TRUE(first.isEmpty());
    DiagnosticLogBridge::emitCode(CoreDiagnosticCode::pluginCategoryReadFailed);
    DiagnosticLogBridge::registerSink([&](const QString& code) { second << code; });
    DiagnosticLogBridge::emitCode(CoreDiagnosticCode::platformBridgeRegistered);
    EXPECT_EQ(first, QStringList{"C02"});
    EXPECT_EQ(second, QStringList{"C01"});
}

TEST_F(CoreBridgeTest, ASinkMayEmitAndReplaceItselfWithoutDeadlock)
{
    int calls = 0;
    DiagnosticLogBridge::registerSink([&](const QString& code) {
        ++calls;
        if (code == "C01")
            DiagnosticLogBridge::emitCode(CoreDiagnosticCode::pluginCategoryReadFailed);
        else
            DiagnosticLogBridge::registerSink([&](const QString&) { calls += 100; });
    });
    DiagnosticLogBridge::emitCode(CoreDiagnosticCode::platformBridgeRegistered);
    EXPECT_EQ(calls, 2);
}

TEST_F(CoreBridgeTest, TheApplicationSinkRecordsOnlyDuringASession)
{
    CoreEventDiagnostics::installAppDiagnosticSink();
    DiagnosticLogBridge::emitCode(CoreDiagnosticCode::platformBridgeRegistered);  // launch: no session
    EXPECT_TRUE(InMemoryLogStore::shared().snapshot().isEmpty());

    const QString session = DiagnosticRecording::shared().start();
    DiagnosticLogBridge::emitCode(CoreDiagnosticCode::pluginCategoryReadFailed);
    const auto logs = InMemoryLogStore::shared().snapshot();
    ASSERT_EQ(logs.size(), 1);
    EXPECT_EQ(logs[0].message, "CORE event=C02");
    EXPECT_EQ(logs[0].category, "D05");
    EXPECT_EQ(logs[0].sourceApp, "Quivyx");
    EXPECT_EQ(logs[0].diagnosticSessionID, session);
}

}  // namespace
