// manifest.json decoding: required keys, lenient and strict spellings, exact error texts,
// encoding back, and the derived answers (extension kind, AI configuration).
#include "plugins/model/PluginManifest.h"

#include <gtest/gtest.h>

namespace {

const char* const minimal =
    R"({"identifier":"p","name":"N","author":"A","description":"D","version":"1","actions":[]})";

// The minimal manifest with one key set to the JSON text `value`.
QByteArray manifestWith(const char* key, const char* value)
{
    Json json = Json::parse(minimal);
    json[key] = Json::parse(value);
    return QByteArray::fromStdString(json.dump());
}

QString decodingFailure(const QByteArray& json)
{
    try {
        PluginManifest::fromJsonData(json);
    } catch (const DecodingError& error) {
        return error.description;
    }
    return QStringLiteral("<decoded>");
}

}  // namespace

TEST(PluginManifestDecoding, MinimalManifestHasEveryOptionalFieldAbsent)
{
    const PluginManifest m = PluginManifest::fromJsonData(minimal);
    EXPECT_EQ(m.identifier, "p");
    EXPECT_EQ(m.name.translations, (QMap<QString, QString>{{"en", "N"}}));
    EXPECT_TRUE(m.actions.isEmpty());
    EXPECT_FALSE(m.permissions || m.configuration || m.requiredShortcuts || m.icon || m.iconType ||
                 m.iconLottieStillFrame || m.iconScale || m.ui || m.extensionKind || m.shareTargets || m.network ||
                 m.ai);
    // Unknown keys are ignored; null optional keys read as absent.
    const PluginManifest other = PluginManifest::fromJsonData(manifestWith("homepage", R"("x")"));
    EXPECT_EQ(other, m);
    EXPECT_EQ(PluginManifest::fromJsonData(manifestWith("permissions", "null")), m);
    EXPECT_EQ(PluginManifest::fromJsonData(manifestWith("permissions", "[]")).permissions, QList<PluginPermission>{});
}

TEST(PluginManifestDecoding, FullManifestDecodesAndEncodesBack)
{
    const QByteArray json = R"({
      "identifier":"com.example.full","name":{"de":"Voll"},"author":"Ann","description":"Does it all",
      "version":"2.0",
      "actions":[{"title":"Shout","icon":"megaphone","script":"shout.js","rules":{"regex":"\\w+"},
                  "supportedFileExtensions":["txt"],"extensionKind":"text","ai":{"useCase":"image"}},
                 {"title":{"en":"Run","de":"Laufen"},"shellScriptFile":"run.sh","requiredShortcut":"S"}],
      "permissions":["network","share","runShellScript"],
      "configuration":[{"key":"k","label":"Key","type":"option","defaultValue":3,
                        "options":[{"label":"Three","value":"3"}],"group":"G"}],
      "requiredShortcuts":[{"name":"S","icloudLink":"https://x","description":"needed"}],
      "icon":"lottie:spin.lottie","iconType":"lottie","iconLottieStillFrame":" Last ","iconScale":1.25,
      "ui":{"main":"ui/index.html"},"extensionKind":"File Actions",
      "shareTargets":[{"id":"mail","name":"Mail","kind":"Deep Link","supportedContent":["Photos","link"],
                       "urlTemplate":"mailto:?body={text}","webFallback":"https://mail","bundleIdentifiers":["m"]}],
      "network":{"domains":[{"host":"*.example.com","purpose":"API","data":["text"],"usesCredential":"key"}]},
      "ai":{"role":"tts","allowedProviders":["openai"]}
    })";
    const PluginManifest m = PluginManifest::fromJsonData(json);
    EXPECT_EQ(m.name.translations, (QMap<QString, QString>{{"de", "Voll"}}));
    ASSERT_EQ(m.actions.size(), 2);
    EXPECT_EQ(m.actions[0].rules->regex, QStringLiteral("\\w+"));
    EXPECT_EQ(m.actions[0].extensionKind, PluginExtensionKind::textAction);
    EXPECT_EQ(m.actions[0].ai->useCase, PluginAIUseCase::imageGeneration);
    EXPECT_EQ(m.actions[1].englishTitle(), "Run");
    EXPECT_EQ(*m.permissions, (QList<PluginPermission>{PluginPermission::network, PluginPermission::share,
                                                       PluginPermission::runShellScript}));
    const PluginConfigurationItem& item = m.configuration->at(0);
    EXPECT_EQ(item.type, ConfigurationType::option);
    EXPECT_EQ(item.defaultValue, PluginConfigurationValue{qint64(3)});
    EXPECT_EQ(item.options->at(0).value, "3");
    EXPECT_EQ(m.requiredShortcuts->at(0).icloudLink, QStringLiteral("https://x"));
    EXPECT_EQ(m.iconType, PluginIconType::lottie);
    EXPECT_EQ(m.iconLottieStillFrame, PluginLottieStillFrame::last());
    EXPECT_EQ(m.iconScale, 1.25);
    EXPECT_EQ(m.ui->main, "ui/index.html");
    EXPECT_EQ(m.extensionKind, PluginExtensionKind::fileAction);
    const PluginShareTarget& target = m.shareTargets->at(0);
    EXPECT_EQ(target.kind, PluginShareTargetKind::urlScheme);
    EXPECT_EQ(target.supportedContent,
              (QList<PluginShareContentKind>{PluginShareContentKind::image, PluginShareContentKind::url}));
    EXPECT_EQ(target.bundleIdentifiers, QStringList{"m"});
    EXPECT_EQ(m.network->domains->at(0).host, "*.example.com");
    EXPECT_EQ(m.ai->role, PluginAIUseCase::textToSpeech);
    EXPECT_EQ(m.ai->allowedProviders, QStringList{"openai"});

    // Encoding writes canonical names and decodes to the same record.
    const Json encoded = m.toJson();
    EXPECT_EQ(encoded["extensionKind"], "fileAction");
    EXPECT_EQ(encoded["shareTargets"][0]["kind"], "urlScheme");
    EXPECT_EQ(encoded["ai"]["role"], "tts");
    EXPECT_EQ(encoded["iconLottieStillFrame"], "last");
    EXPECT_EQ(encoded["name"], Json({{"de", "Voll"}}));
    EXPECT_EQ(encoded["actions"][0]["title"], "Shout");
    EXPECT_EQ(PluginManifest::fromJson(encoded), m);
}

TEST(PluginManifestDecoding, ProgramErrorsCarryTheirExactTexts)
{
    const struct {
        const char* key;
        const char* value;
        const char* text;
    } cases[] = {
        {"extensionKind", R"("pictures")", "Unsupported plugin extension kind: pictures"},
        {"extensionKind", R"("files")", "Unsupported plugin extension kind: files"},
        {"shareTargets", R"([{"id":"m","name":"M","kind":"mail"}])", "Unsupported share target kind: mail"},
        {"shareTargets", R"([{"id":"m","name":"M","kind":"url","supportedContent":["links"]}])",
         "Unsupported share content kind: links"},
        {"iconLottieStillFrame", "true", "Lottie still frame must be \"first\", \"last\", or a frame number."},
        {"iconLottieStillFrame", R"("")", "Unsupported Lottie still frame: "},
        {"iconLottieStillFrame", R"(" soon ")", "Unsupported Lottie still frame:  soon "},
        {"configuration", R"([{"key":"k","label":"K","type":"string","defaultValue":{}}])",
         "Wrong type for PluginConfigurationValue"},
        {"ai", R"({"useCase":"dance"})", "Unsupported AI use case: dance"},
        {"actions", R"([{"title":"T","ai":{"role":"Sing Along"}}])", "Unsupported AI use case: Sing Along"},
    };
    for (const auto& c : cases) EXPECT_EQ(decodingFailure(manifestWith(c.key, c.value)), c.text) << c.value;
}

TEST(PluginManifestDecoding, StrictValuesFailTheWholeManifest)
{
    const std::pair<const char*, const char*> failing[] = {
        {"permissions", R"(["network","camera"])"},
        {"iconType", R"("SFSymbol")"},
        {"configuration", R"([{"key":"k","label":"K","type":"String"}])"},
        {"version", "1.2"},
        {"actions", R"([{"icon":"x"}])"},
        {"actions", "null"},
        {"requiredShortcuts", R"([{"name":"S"}])"},
        {"ui", "{}"},
        {"name", R"({"de":3})"},
        {"iconScale", R"("2")"},
    };
    for (const auto& [key, value] : failing)
        EXPECT_NE(decodingFailure(manifestWith(key, value)), "<decoded>") << key << " " << value;
    EXPECT_NE(decodingFailure("[]"), "<decoded>");
    EXPECT_NE(decodingFailure("{"), "<decoded>");
}

TEST(PluginManifestDecoding, LenientSpellingsAndValueKinds)
{
    const auto kindOf = [](const char* spelling) { return PluginExtensionKindText::decode(Json(spelling)); };
    EXPECT_EQ(kindOf("file-action"), PluginExtensionKind::fileAction);
    EXPECT_EQ(kindOf("FILE_DOCUMENTS"), PluginExtensionKind::fileAction);
    EXPECT_EQ(kindOf("Documents"), PluginExtensionKind::textAction);
    EXPECT_EQ(kindOf("textAction"), PluginExtensionKind::textAction);
    // Stored names are exact: an alias is no stored kind.
    EXPECT_EQ(fromString<PluginExtensionKind>("text"), std::nullopt);

    const auto defaultOf = [](const char* value) {
        const PluginManifest m = PluginManifest::fromJsonData(manifestWith(
            "configuration",
            (std::string(R"([{"key":"k","label":"K","type":"boolean","defaultValue":)") + value + "}]").c_str()));
        return m.configuration->at(0).defaultValue->value;
    };
    using V = std::variant<QString, bool, qint64, double>;
    EXPECT_EQ(defaultOf("3"), V(qint64(3)));
    EXPECT_EQ(defaultOf("3.5"), V(3.5));
    EXPECT_EQ(defaultOf(R"("3")"), V(QString("3")));
    EXPECT_EQ(defaultOf("true"), V(true));

    const auto frameOf = [](const char* value) {
        return *PluginManifest::fromJsonData(manifestWith("iconLottieStillFrame", value)).iconLottieStillFrame;
    };
    EXPECT_EQ(frameOf(R"("12")"), PluginLottieStillFrame::frame(12));
    EXPECT_EQ(frameOf("12.5"), PluginLottieStillFrame::frame(12.5));
    EXPECT_EQ(frameOf(R"("Initial")"), PluginLottieStillFrame::first());

    // A translatable text that is a single "en" entry encodes as a plain string; others as objects.
    EXPECT_EQ(QuivyxCore::TranslatableString(QStringLiteral("Hi")).toJson(), Json("Hi"));
    EXPECT_TRUE(QuivyxCore::TranslatableString(QMap<QString, QString>{}).toJson().is_object());

    EXPECT_EQ(PluginPermissions::fromName("share"), PluginPermission::share);
    EXPECT_EQ(PluginPermissions::fromName("Share"), std::nullopt);
    EXPECT_EQ(PluginPermissions::localizedDescription(PluginPermission::share),
              "Share selected content with native sharing services");
    EXPECT_EQ(allCases<PluginPermission>().size(), 11);
}

TEST(PluginManifestDecoding, EffectiveExtensionKind)
{
    const struct {
        const char* key;
        const char* value;
        PluginExtensionKind kind;
    } cases[] = {
        {"homepage", "1", PluginExtensionKind::textAction},
        {"shareTargets", R"([{"id":"a","name":"A","kind":"airDrop"}])", PluginExtensionKind::fileAction},
        {"shareTargets", R"([{"id":"a","name":"A","kind":"airDrop","supportedContent":[]}])",
         PluginExtensionKind::fileAction},
        {"shareTargets", R"([{"id":"u","name":"U","kind":"urlScheme","extensionKind":"file"}])",
         PluginExtensionKind::textAction},
        {"permissions", R"(["localFileWrite"])", PluginExtensionKind::fileAction},
        {"configuration", R"([{"key":"d","label":"D","type":"directory"}])", PluginExtensionKind::fileAction},
        {"actions", R"([{"title":"T","extensionKind":"file","supportedFileExtensions":["png"]}])",
         PluginExtensionKind::textAction},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PluginManifest::fromJsonData(manifestWith(c.key, c.value)).effectiveExtensionKind(), c.kind)
            << c.key << " " << c.value;
}

TEST(PluginManifestDecoding, AIConfigurationForAUseCase)
{
    PluginManifest m = PluginManifest::fromJsonData(manifestWith("ai", R"({"useCase":"imageGeneration"})"));
    EXPECT_TRUE(m.aiConfiguration(PluginAIUseCase::imageGeneration).has_value());
    EXPECT_FALSE(m.aiConfiguration(PluginAIUseCase::textGeneration).has_value());

    m = PluginManifest::fromJsonData(
        manifestWith("actions", R"([{"title":"A","ai":{"role":"vision","modelKey":"m1"}},{"title":"B","ai":{}},
                      {"title":"C","ai":{"useCase":"vision","modelKey":"m2"}}])"));
    EXPECT_EQ(m.aiConfiguration(PluginAIUseCase::textGeneration), PluginAIConfiguration{});
    EXPECT_EQ(m.aiConfiguration(PluginAIUseCase::vision)->modelKey, QStringLiteral("m1"));
    EXPECT_FALSE(m.aiConfiguration(PluginAIUseCase::videoGeneration).has_value());

    EXPECT_EQ(PluginShareTarget::systemDefault().supportedContentKinds().size(), 4);
}
