#include "CoreTestSupport.h"

#include "core/CoreNotificationName.h"
#include "core/Debouncer.h"
#include "core/DiagnosticLogBridge.h"
#include "core/PlatformBridgeProvider.h"
#include "core/Plugin.h"
#include "core/QuivyxAction.h"
#include "core/VideoCompressionOutputRules.h"
#include "core/ZipReader.h"
#include "foundation/Queues.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace std::chrono_literals;

using namespace QuivyxCore;

namespace {

struct ZipItem {
    QString path;
    QByteArray data;
    bool corruptChecksum = false;
};

void put16(QByteArray& b, quint16 v)
{
    b.append(char(v & 0xFF));
    b.append(char(v >> 8));
}
void put32(QByteArray& b, quint32 v)
{
    put16(b, quint16(v & 0xFFFF));
    put16(b, quint16(v >> 16));
}

// A ZIP archive of stored entries.
QByteArray storedZip(const QList<ZipItem>& items)
{
    QByteArray body, directory;
    for (const auto& item : items) {
        const QByteArray name = item.path.toUtf8();
        const quint32 crc = ZipSupport::crc32(item.data) ^ (item.corruptChecksum ? 1u : 0u);
        const quint32 offset = quint32(body.size());
        put32(body, 0x04034B50);
        put16(body, 20);
        put16(body, 0);
        put16(body, 0);
        put16(body, 0);
        put16(body, 0);
        put32(body, crc);
        put32(body, quint32(item.data.size()));
        put32(body, quint32(item.data.size()));
        put16(body, quint16(name.size()));
        put16(body, 0);
        body += name;
        body += item.data;
        put32(directory, 0x02014B50);
        put16(directory, 20);
        put16(directory, 20);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put32(directory, crc);
        put32(directory, quint32(item.data.size()));
        put32(directory, quint32(item.data.size()));
        put16(directory, quint16(name.size()));
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put32(directory, 0);
        put32(directory, offset);
        directory += name;
    }
    QByteArray archive = body + directory;
    put32(archive, 0x06054B50);
    put16(archive, 0);
    put16(archive, 0);
    put16(archive, quint16(items.size()));
    put16(archive, quint16(items.size()));
    put32(archive, quint32(directory.size()));
    put32(archive, quint32(body.size()));
    put16(archive, 0);
    return archive;
}

PluginManifest manifestWithScripts(const QStringList& scripts)
{
    PluginManifest m;
    m.identifier = QStringLiteral("com.example.p");
    m.name = TranslatableString(QStringLiteral("Example"));
    m.version = QStringLiteral("1");
    for (const auto& script : scripts) {
        PluginAction action;
        action.title = TranslatableString(QStringLiteral("Action ") + script);
        action.script = script;
        m.actions.append(action);
    }
    return m;
}

class PluginRecordTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        coreTestApp();
        DiagnosticLogBridge::registerSink([this](const QString& code) { codes.append(code); });
    }
    void TearDown() override { DiagnosticLogBridge::unregister(); }

    QUrl write(const QByteArray& bytes)
    {
        const QString path = dir.filePath(QStringLiteral("p%1.zip").arg(++count));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return QUrl::fromLocalFile(path);
    }

    QTemporaryDir dir;
    int count = 0;
    QStringList codes;
};

}  // namespace

TEST_F(PluginRecordTest, CategoryFromScripts)
{
    const struct {
        QList<ZipItem> items;
        QStringList scripts;
        PluginCategory category;
        int reports;
    } cases[] = {
        {{}, {}, PluginCategory::basic, 0},
        {{{"main.js", "// showImage() later"}}, {"main.js"}, PluginCategory::advanced, 0},
        {{{"main.js", "ShowImage(); openfileinpreview()"}}, {"main.js"}, PluginCategory::basic, 0},
        {{{"src/main.js", "showImage()"}}, {"main.js"}, PluginCategory::basic, 0},
        {{{"a.js", "showImage()", true}, {"b.js", "openFileInPreview(x)"}},
         {"a.js", "b.js"},
         PluginCategory::advanced,
         1},
        {{{"a.js", QByteArray("\xff\xfe showImage", 12)}}, {"a.js"}, PluginCategory::basic, 0},
        {{{"a.js", "x"}}, {"", "missing.js"}, PluginCategory::basic, 0},
    };
    for (const auto& c : cases) {
        codes.clear();
        Plugin plugin(manifestWithScripts(c.scripts), write(storedZip(c.items)), QUrl::fromLocalFile(dir.path()));
        EXPECT_EQ(plugin.category(), c.category) << c.scripts.join(',').toStdString();
        EXPECT_EQ(plugin.category(), c.category);
        ASSERT_EQ(codes.size(), c.reports);
        if (c.reports) EXPECT_EQ(codes.first(), QStringLiteral("C02"));
    }
}

TEST_F(PluginRecordTest, RecordFieldsAndFailures)
{
    auto manifest = manifestWithScripts({QStringLiteral("main.js")});
    Plugin plugin(manifest, write(storedZip({{"main.js", "showImage()"}})), QUrl::fromLocalFile(dir.path()));
    EXPECT_EQ(plugin.id(), QStringLiteral("com.example.p"));
    EXPECT_FALSE(plugin.hasConfiguration());
    plugin.setCategory(PluginCategory::basic);
    EXPECT_EQ(plugin.category(), PluginCategory::basic);  // assigned before the first read: the archive is not read

    manifest.configuration = QList<PluginConfigurationItem>{};
    EXPECT_FALSE(Plugin(manifest, plugin.packageURL(), plugin.unpackedURL()).hasConfiguration());
    manifest.configuration->append(PluginConfigurationItem{});
    EXPECT_TRUE(Plugin(manifest, plugin.packageURL(), plugin.unpackedURL()).hasConfiguration());

    EXPECT_THROW(Plugin(manifest, write("not a zip archive at all, just text"), QUrl()), ZipReaderError);
    EXPECT_ANY_THROW(Plugin(manifest, QUrl::fromLocalFile(dir.filePath(QStringLiteral("absent.zip"))), QUrl()));
}

TEST_F(PluginRecordTest, OversizedScriptCountsAsFailedRead)
{
    // A central directory that declares a script far beyond the package limits.
    QByteArray archive = storedZip({{"main.js", "showImage()"}});
    const qsizetype central = archive.indexOf(QByteArray("\x50\x4b\x01\x02", 4));
    ASSERT_GT(central, 0);
    const quint32 huge = 200u * 1024 * 1024;
    for (int i = 0; i < 4; ++i) {
        archive[central + 20 + i] = char((huge >> (8 * i)) & 0xFF);
        archive[central + 24 + i] = char((huge >> (8 * i)) & 0xFF);
    }
    try {
        Plugin plugin(manifestWithScripts({QStringLiteral("main.js")}), write(archive), QUrl());
        EXPECT_EQ(plugin.category(), PluginCategory::basic);
        EXPECT_EQ(codes, QStringList{QStringLiteral("C02")});
    } catch (const ZipReaderError&) {
        // A reader that refuses such a directory outright is just as safe.
    }
}

TEST_F(PluginRecordTest, ScriptBeyondThePackageLimitIsNotRead)
{
    // A real, readable 65 MiB script that would make the plug-in advanced if it were read whole.
    QByteArray script(65 * 1024 * 1024, ' ');
    script.replace(0, 11, "showImage()");
    Plugin plugin(manifestWithScripts({QStringLiteral("big.js")}), write(storedZip({{"big.js", script}})), QUrl());
    EXPECT_EQ(plugin.category(), PluginCategory::basic);
    EXPECT_EQ(codes, QStringList{QStringLiteral("C02")});
}

TEST_F(PluginRecordTest, LegacyVocabulary)
{
    auto a = std::make_shared<Plugin>(manifestWithScripts({QStringLiteral("a.js")}), write(storedZip({})), QUrl());
    auto other = manifestWithScripts({});
    auto b = std::make_shared<Plugin>(other, write(storedZip({})), QUrl());
    EXPECT_EQ(ActionType::custom(a), ActionType::custom(b));  // one identifier, whatever the package
    auto renamed = manifestWithScripts({});
    renamed.identifier = QStringLiteral("com.example.other");
    EXPECT_FALSE(ActionType::custom(a) ==
                 ActionType::custom(std::make_shared<Plugin>(renamed, write(storedZip({})), QUrl())));
    EXPECT_FALSE(ActionType::custom(a) == ActionType::builtIn());
    EXPECT_FALSE(ActionType::builtIn() == ActionType::custom(a));
    EXPECT_TRUE(ActionType::builtIn().isBuiltIn());
    EXPECT_FALSE(ActionType::custom(a).isBuiltIn());

    struct TestAction : IsPluginAction {
        std::shared_ptr<Plugin> owner;
        PluginAction info;
        QString identifier() const override { return QStringLiteral("id"); }
        QString iconName() const override { return {}; }
        std::shared_ptr<Plugin> plugin() const override { return owner; }
        QString actionDescription() const override { return {}; }
        const PluginAction& actionInfo() const override { return info; }
        QCoro::Task<void> perform(ActionContext) override { co_return; }
    };
    TestAction single;
    single.owner = a;
    single.info = a->manifest().actions.first();
    EXPECT_EQ(single.title(), QStringLiteral("Example"));
    auto twoActions = manifestWithScripts({QStringLiteral("a.js"), QStringLiteral("b.js")});
    TestAction second;
    second.owner = std::make_shared<Plugin>(twoActions, write(storedZip({})), QUrl());
    second.info = twoActions.actions[1];
    EXPECT_EQ(second.title(), QStringLiteral("Action b.js"));
    auto available = single.isAvailable(ActionContext{});
    EXPECT_TRUE(available.isReady());
}

TEST_F(PluginRecordTest, RegistriesReportBridgeRegistration)
{
    struct NullBridge : PlatformBridge {
        void writeToClipboard(const QString&) override {}
        std::optional<QString> getClipboard() override { return std::nullopt; }
        void openURL(const QUrl&) override {}
        void openFile(const QString&) override {}
        void pasteText(const QString&) override {}
        void showNotification(const QString&, const std::optional<QPointF>&) override {}
        void showImage(const QByteArray&, const QString&, const std::optional<QPointF>&) override {}
        void showLoadingIndicator(const std::optional<QPointF>&) override {}
        void hideLoadingIndicator() override {}
        void exportFile(const QByteArray&, const QString&) override {}
        void displayUI(const QString&, const QString&, const QVariantMap&, const std::optional<QString>&, bool,
                       const std::optional<ActionContext>&) override
        {}
        void postMessageToUI(const QString&, const QVariantMap&) override {}
        void closeUI(const QString&) override {}
        QRectF mainScreenFrame() const override { return {}; }
        bool isSandboxed() const override { return false; }
    };
    auto bridge = std::make_shared<NullBridge>();
    PlatformBridgeProvider::shared().setBridge(bridge);
    PlatformBridgeProvider::shared().setBridge(nullptr);
    EXPECT_EQ(codes, (QStringList{"C01", "C01"}));
    DiagnosticLogBridge::unregister();
    PlatformBridgeProvider::shared().setBridge(bridge);
    EXPECT_EQ(codes.size(), 2);
    EXPECT_EQ(&PlatformBridgeProvider::shared().requiredBridge(), bridge.get());
    PlatformBridgeProvider::shared().setBridge(nullptr);
    EXPECT_DEATH(ConfigurationStorageProvider::shared().requiredStorage(),
                 "PluginConfigurationStorage has not been registered.");
    EXPECT_EQ(CoreNotificationName::toolbarLayoutDidChange(),
              QStringLiteral("com.tarnel.notification.toolbarLayoutDidChange"));
    EXPECT_EQ(CoreNotificationName::pluginsDidChange(), QStringLiteral("com.Quivyx.pluginsDidChange"));
}

TEST(CoreDebouncer, RunsOnlyTheLastActionAfterTheDelay)
{
    coreTestApp();
    ScopedVirtualScheduler virt;
    QStringList ran;
    Debouncer debouncer(0.5);
    debouncer.schedule([&] { ran << "one"; });
    virt.scheduler.advance(300ms);
    debouncer.schedule([&] { ran << "two"; });
    virt.scheduler.advance(300ms);
    debouncer.schedule([&] { ran << "three"; });
    virt.scheduler.advance(490ms);
    EXPECT_TRUE(ran.isEmpty());
    virt.scheduler.advance(20ms);
    EXPECT_EQ(ran, QStringList{"three"});
    virt.scheduler.advance(5s);
    EXPECT_EQ(ran, QStringList{"three"});

    Debouncer immediate(0);
    immediate.schedule([&] { ran << "first"; });
    EXPECT_EQ(ran.size(), 1);  // never inside the call
    immediate.schedule([&] { ran << "second"; });
    virt.scheduler.runDue();
    QCoreApplication::processEvents();
    virt.scheduler.runDue();
    EXPECT_EQ(ran, (QStringList{"three", "second"}));
}

TEST(CoreVideoRules, OutputContainer)
{
    using P = VideoCompressionPreferredContainer;
    using A = VideoCompressionAudioHandling;
    using O = VideoCompressionOutputContainer;
    const struct {
        const char* extension;
        bool keep;
        P preferred;
        A audio;
        O out;
    } cases[] = {
        {"MOV", true, P::mp4, A::reencode, O::mov},  {"m4v", true, P::mov, A::passthrough, O::mp4},
        {"3gp", true, P::mov, A::reencode, O::mp4},  {"webm", true, P::mp4, A::reencode, O::mov},
        {"", true, P::mp4, A::reencode, O::mov},     {"mp4", false, P::mp4, A::passthrough, O::mov},
        {"mov", false, P::mp4, A::reencode, O::mp4}, {"mp4", false, P::mov, A::reencode, O::mov},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            VideoCompressionOutputRules::outputContainer(QString::fromUtf8(c.extension), c.keep, c.preferred, c.audio),
            c.out)
            << c.extension;
    EXPECT_EQ(fromString<VideoCompressionOutputContainer>(QStringLiteral("mp4")), O::mp4);
    EXPECT_EQ(fromString<VideoCompressionOutputContainer>(QStringLiteral("MP4")), std::nullopt);
}
