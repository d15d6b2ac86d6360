#include "CoreTestSupport.h"

#include "core/PluginManifest.h"
#include "core/PluginSource.h"
#include "core/RemoteCatalog.h"
#include "core/StorePlugin.h"

#include <gtest/gtest.h>

using namespace QuivyxCore;

namespace {
Json minimalManifest()
{
    return Json::parse(
        R"({"identifier":"com.x","name":"X","author":"A","description":"D","version":"1","actions":[]})");
}
}  // namespace

TEST(CoreManifest, MinimalDecodesAndRoundTrips)
{
    const auto m = PluginManifest::fromJson(minimalManifest());
    EXPECT_TRUE(m.actions.isEmpty());
    EXPECT_FALSE(m.permissions || m.configuration || m.requiredShortcuts || m.icon || m.iconType || m.ui || m.network ||
                 m.ai);
    EXPECT_EQ(m.toJson(), minimalManifest());
    const auto again = PluginManifest::fromJson(m.toJson());
    EXPECT_EQ(again.identifier, QStringLiteral("com.x"));
    EXPECT_EQ(again.name.translations.value(QStringLiteral("en")), QStringLiteral("X"));
    EXPECT_EQ(again.version, QStringLiteral("1"));
}

TEST(CoreManifest, StrictDecodingFailsTheWholeDocument)
{
    const struct {
        const char* key;
        const char* value;  // JSON; nullptr removes the key
        bool ok;
    } cases[] = {
        {"actions", nullptr, false},
        {"version", "2", false},
        {"iconType", R"("emoji")", false},
        {"iconType", "null", true},
        {"iconType", R"("iconify")", true},
        {"ui", "{}", false},
        {"network", "{}", true},
        {"requiredShortcuts", R"([{"name":"n"}])", false},
        {"requiredShortcuts", R"([{"name":"n","description":"d"}])", true},
        {"permissions", R"(["network","teleport"])", false},
        {"actions", R"([{"title":"A","inputScopes":["text","pictures"]}])", false},
        {"actions", R"([{"title":"A"},{"icon":"x"}])", false},
        {"configuration", R"([{"key":"k","label":"L","type":"secure","defaultValue":[1]}])", false},
        {"ai", R"({"useCase":"chat"})", true},
        {"ai", R"({"useCase":"singing"})", false},
    };
    for (const auto& c : cases) {
        Json json = minimalManifest();
        if (c.value)
            json[c.key] = Json::parse(c.value);
        else
            json.erase(c.key);
        if (c.ok)
            EXPECT_NO_THROW(PluginManifest::fromJson(json)) << c.key << " " << (c.value ? c.value : "-");
        else
            EXPECT_THROW(PluginManifest::fromJson(json), ::DecodingError) << c.key << " " << (c.value ? c.value : "-");
    }
    EXPECT_THROW(PluginManifest::fromJsonData("{not json"), ::DecodingError);
}

TEST(CoreManifest, InputScopesAndNetworkPolicy)
{
    Json json = minimalManifest();
    json["actions"] =
        Json::parse(R"([{"title":"A","inputScopes":["text","text","url"]},{"title":"B","inputScopes":[]}])");
    json["network"] = Json::parse(R"({"domains":[{"host":"api.x.com","data":["q"]}]})");
    const auto m = PluginManifest::fromJson(json);
    EXPECT_EQ(m.actions[0].inputScopes->size(), 2u);
    ASSERT_TRUE(m.actions[1].inputScopes.has_value());
    EXPECT_TRUE(m.actions[1].inputScopes->empty());
    EXPECT_EQ(m.network->domains->first().data, QStringList{QStringLiteral("q")});
    EXPECT_EQ(m.network->toJson(), Json::parse(R"({"domains":[{"host":"api.x.com","data":["q"]}]})"));
    EXPECT_EQ(PluginNetworkPolicy::fromJson(m.network->toJson()), *m.network);
    EXPECT_EQ(qHash(PluginNetworkPolicy::fromJson(m.network->toJson())), qHash(*m.network));
    EXPECT_EQ(fromString<PluginType>(QStringLiteral("shellScript")), PluginType::shellScript);
    EXPECT_EQ(fromString<PluginType>(QStringLiteral("python")), std::nullopt);
    EXPECT_EQ(AdvancedAPIs::names(), (QStringList{"openFileInPreview", "openImageInPreview", "showImage"}));
}

TEST(CoreManifest, AIConfigurationLookup)
{
    auto config = [](const char* provider, const char* model) {
        PluginAIConfiguration c;
        if (provider) c.providerKey = QString::fromUtf8(provider);
        if (model) c.modelKey = QString::fromUtf8(model);
        return c;
    };
    PluginManifest m = PluginManifest::fromJson(minimalManifest());
    PluginAction plain;
    plain.title = TranslatableString(QStringLiteral("A"));
    EXPECT_EQ(plain.resolvedAIConfiguration(m), std::nullopt);
    EXPECT_EQ(m.aiConfigurationForKey(QStringLiteral("k")), std::nullopt);

    PluginAction first = plain, second = plain;
    first.ai = config("p1", nullptr);
    second.ai = config(nullptr, "k");
    m.actions = {plain, first, second};
    EXPECT_EQ(m.aiConfigurationForKey(QStringLiteral("zzz")), first.ai);  // no match, no manifest ai
    m.ai = config("other", nullptr);
    EXPECT_EQ(m.aiConfigurationForKey(QStringLiteral("k")), second.ai);
    EXPECT_EQ(m.aiConfigurationForKey(QStringLiteral("zzz")), m.ai);
    EXPECT_EQ(plain.resolvedAIConfiguration(m), m.ai);
    EXPECT_EQ(first.resolvedAIConfiguration(m), first.ai);
}

TEST(CoreStoreCatalog, OneBadEntryFailsTheDocument)
{
    const char* good = R"({"generatedAt":"today","categories":[{"id":"c","title":{"en":"C","zh":"类"},"icon":"i"}],
        "plugins":[{"id":"p","name":"P","description":"D","icon":"i","version":"1","type":"js","author":"A",
                    "downloadUrl":"https://x/p.zip","categoryId":"c"}]})";
    const auto catalog = RemoteCatalog::fromJsonData(good);
    ASSERT_EQ(catalog.plugins.size(), 1);
    EXPECT_FALSE(catalog.plugins[0].authorUrl.has_value());
    const Json encoded = catalog.plugins[0].toJson();
    EXPECT_FALSE(encoded.contains("authorUrl"));
    EXPECT_FALSE(encoded.contains("requiredHost"));
    EXPECT_EQ(RemotePlugin::fromJson(encoded), catalog.plugins[0]);

    Json bad = Json::parse(good);
    bad["plugins"].push_back(bad["plugins"][0]);
    bad["plugins"][1].erase("categoryId");
    EXPECT_THROW(RemoteCatalog::fromJson(bad), ::DecodingError);
    Json wrongType = Json::parse(good);
    wrongType["plugins"][0]["authorUrl"] = 5;
    EXPECT_THROW(RemoteCatalog::fromJson(wrongType), ::DecodingError);
}

TEST(CoreStoreCatalog, SourcesAndStoreEntries)
{
    coreTestApp();
    const auto& official = PluginSource::official();
    EXPECT_EQ(official.id, QStringLiteral("00000000-0000-0000-0000-000000000000"));
    EXPECT_TRUE(official.isEnabled);
    EXPECT_EQ(official.name, QStringLiteral("Quivyx Official"));
    EXPECT_EQ(official.url.scheme(), QStringLiteral("https"));
    EXPECT_EQ(official.toJson(), (Json{{"id", "00000000-0000-0000-0000-000000000000"},
                                       {"name", "Quivyx Official"},
                                       {"url", official.url.toString().toStdString()},
                                       {"isEnabled", true}}));
    EXPECT_EQ(PluginSource::fromJson(official.toJson()), official);
    const PluginSource mine = PluginSource::fromJson(Json::parse(
        R"({"id":"abcdef01-2345-6789-abcd-ef0123456789","name":"Mine","url":"https://m/c.json","isEnabled":false})"));
    EXPECT_EQ(mine.id, QStringLiteral("ABCDEF01-2345-6789-ABCD-EF0123456789"));
    EXPECT_EQ(mine.url, QUrl(QStringLiteral("https://m/c.json")));
    EXPECT_FALSE(mine.isEnabled);
    EXPECT_THROW(PluginSource::fromJson(Json::parse(R"({"id":"nope","name":"n","url":"https://a","isEnabled":true})")),
                 ::DecodingError);
    EXPECT_THROW(
        PluginSource::fromJson(Json::parse(
            R"({"id":"00000000-0000-0000-0000-000000000001","name":"n","url":"https://a b","isEnabled":true})")),
        ::DecodingError);

    RemotePlugin remote;
    remote.id = QStringLiteral("p");
    PluginSource other{QStringLiteral("11111111-1111-1111-1111-111111111111"), QStringLiteral("Mine"),
                       QUrl(QStringLiteral("https://m")), false};
    StorePlugin a{remote, official, StorePluginStatus::installed(QStringLiteral("1"))};
    StorePlugin b{remote, official, StorePluginStatus::installing()};
    EXPECT_FALSE(a == b);
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_EQ(a.id(), StorePlugin({remote, other, StorePluginStatus::notInstalled()}).id());
    EXPECT_FALSE(StorePluginStatus::installed(QStringLiteral("1")) ==
                 StorePluginStatus::installed(QStringLiteral("2")));
    EXPECT_FALSE(StorePluginStatus::updateAvailable("1", "2") == StorePluginStatus::updateAvailable("1", "3"));
    EXPECT_EQ(StorePluginStatus::notInstalled().kind(), StorePluginStatus::Case::notInstalled);
    const auto update = StorePluginStatus::updateAvailable("1", "2");
    EXPECT_EQ(update.kind(), StorePluginStatus::Case::updateAvailable);
    EXPECT_EQ(update.current(), QStringLiteral("1"));
    EXPECT_EQ(update.newVersion(), QStringLiteral("2"));
    EXPECT_FALSE(StorePluginStatus::notInstalled() == StorePluginStatus::installing());
}
