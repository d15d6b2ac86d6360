// The core module's built-in text utilities, redactor and recommender on arbitrary text, and its
// strict manifest and store-catalog decoding on arbitrary documents. The first byte picks the
// utility and its options; the rest is the text.
#include "core/ActionError.h"
#include "core/ActionRecommender.h"
#include "core/BuiltInActionCatalog.h"
#include "core/BuiltInTransforms.h"
#include "core/JsonTextFormatter.h"
#include "core/KroPrivacyRedactor.h"
#include "core/PluginManifest.h"
#include "core/RemoteCatalog.h"

#include <QString>

#include <cstdint>

using namespace QuivyxCore;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const uint8_t selector = data[0];
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const QString text = QString::fromUtf8(bytes);

    static const BuiltInTransforms::Transform transforms[] = {
        BuiltInTransforms::cleanText,  BuiltInTransforms::namingStyle, BuiltInTransforms::countText,
        BuiltInTransforms::formatJSON, BuiltInTransforms::base64,      BuiltInTransforms::cleanURL,
        BuiltInTransforms::qrCode,     BuiltInTransforms::combineCopy, BuiltInTransforms::inspectContent,
    };
    static const char* styles[] = {"camel", "snake", "kebab", "title"};
    ExecutionContext context(ActionEntryPoint::test,
                             (selector & 0x80) ? QStringLiteral("zh_CN") : QStringLiteral("en_US"));
    context.metadata.insert(QStringLiteral("style"), QString::fromLatin1(styles[(selector >> 4) & 3]));
    if (selector & 0x40) context.metadata.insert(QStringLiteral("compact"), QStringLiteral("true"));

    ActionInput input = ActionInput::text(text);
    if (selector & 0x20) {
        // The same text as a mixed list, split at line feeds.
        QList<ActionInput> parts;
        for (const auto& part : text.split(QLatin1Char('\n'))) parts.append(ActionInput::text(part));
        input = ActionInput::mixed(parts);
    }
    const int pick = selector & 0x0F;
    try {
        if (pick < 9) {
            const auto result = transforms[pick](input, context);
            (void)result;
        } else if (pick < 13) {
            const auto manifest = PluginManifest::fromJsonData(bytes);
            (void)PluginManifest::fromJson(manifest.toJson());  // what was decoded encodes and decodes again
        } else {
            const auto catalog = RemoteCatalog::fromJsonData(bytes);
            (void)RemoteCatalog::fromJson(catalog.toJson());
        }
    } catch (const ActionError&) {
    } catch (const ::DecodingError&) {}

    // Formatting is stable: formatting the output again gives the same text. An output that is not
    // UTF-8 (a lone surrogate escape) is refused by the formatter's caller, so it is not read again.
    const auto formatted = JsonTextFormatter::format(bytes, (selector & 1) != 0);
    const bool utf8 = QString::fromUtf8(formatted.output).toUtf8() == formatted.output;
    if (!formatted.error && utf8) {
        const auto again = JsonTextFormatter::format(formatted.output, (selector & 1) != 0);
        if (again.error || again.output != formatted.output) __builtin_trap();
    }

    (void)KroPrivacyRedactor::redact(text, qint64(selector) - 16);
    static const auto descriptors = BuiltInActionCatalog(QStringLiteral("en")).descriptors();
    (void)ActionRecommender::recommend(input, descriptors, {}, {}, QStringLiteral("en"), 5);
    return 0;
}
