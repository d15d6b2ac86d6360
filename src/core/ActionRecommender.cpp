#include "core/ActionRecommender.h"

#include "core/BuiltInActionID.h"
#include "core/BuiltInTransforms.h"
#include "core/JsonTextFormatter.h"
#include "core/UrlText.h"
#include "foundation/Text.h"

#include <algorithm>

namespace QuivyxCore {

namespace {

QStringList preferred(ActionContentClassification c)
{
    using C = ActionContentClassification;
    namespace B = BuiltInActionID;
    switch (c) {
    case C::empty:
    case C::shortText: return {B::cleanText, B::namingStyle, B::countText};
    case C::longText: return {B::cleanText, B::countText, B::base64};
    case C::url: return {B::cleanURL, B::qrCode, B::combineCopy};
    case C::json: return {B::formatJSON, B::cleanText, B::countText};
    case C::image: return {B::inspectContent};
    case C::files:
    case C::mixed: return {B::inspectContent, B::combineCopy, B::qrCode};
    }
    return {};
}

QString contentReason(ActionContentClassification c, bool chinese)
{
    if (!chinese) return QStringLiteral("Recommended for ") + toString(c);
    using C = ActionContentClassification;
    switch (c) {
    case C::empty: return QStringLiteral("常用动作");
    case C::shortText: return QStringLiteral("适合短文本");
    case C::longText: return QStringLiteral("适合长文本");
    case C::url: return QStringLiteral("适合链接");
    case C::json: return QStringLiteral("适合 JSON");
    case C::image: return QStringLiteral("适合图片");
    case C::files: return QStringLiteral("适合文件");
    case C::mixed: return QStringLiteral("适合混合内容");
    }
    return {};
}

}  // namespace

ActionContentClassification ActionRecommender::classify(const ActionInput& input)
{
    using C = ActionContentClassification;
    switch (input.kind()) {
    case ActionInputKind::url: return C::url;
    case ActionInputKind::image: return C::image;
    case ActionInputKind::files: return C::files;
    case ActionInputKind::mixed: return C::mixed;
    case ActionInputKind::text: break;
    }
    const QString trimmed = input.textValue().trimmed();
    if (trimmed.isEmpty()) return C::empty;
    if ((trimmed.startsWith(QLatin1Char('{')) || trimmed.startsWith(QLatin1Char('['))) &&
        JsonTextFormatter::isValid(trimmed.toUtf8()))
        return C::json;
    if (UrlText::parseURLWithScheme(trimmed)) return C::url;
    return Text::graphemeCount(trimmed) < 281 ? C::shortText : C::longText;
}

QList<ActionRecommendation> ActionRecommender::recommend(const ActionInput& input,
                                                         const QList<ActionDescriptor>& descriptors,
                                                         const QStringList& pinned, const QStringList& recent,
                                                         const QString& localeIdentifier, qint64 limit)
{
    const auto classification = classify(input);
    const bool chinese = BuiltInTransforms::isChineseLocale(localeIdentifier);
    const QStringList table = preferred(classification);
    const QString sep = QStringLiteral(" \u00B7 ");

    QList<ActionRecommendation> list;
    for (const auto& descriptor : descriptors) {
        if (!descriptor.supports(input)) continue;
        const qsizetype position = table.indexOf(descriptor.id);
        qint64 score = position >= 0 ? 100 - 20 * position : 1;
        QStringList reasons;
        if (const qsizetype p = pinned.indexOf(descriptor.id); p >= 0) {
            score += std::max<qint64>(30 - p, 10);
            reasons.append(chinese ? QStringLiteral("已固定") : QStringLiteral("Pinned"));
        }
        if (const qsizetype r = recent.indexOf(descriptor.id); r >= 0) {
            score += std::max<qint64>(12 - r, 3);
            reasons.append(chinese ? QStringLiteral("最近使用") : QStringLiteral("Recently used"));
        }
        if (descriptor.capabilities.count(ActionCapability::offline)) {
            score += 4;
            reasons.append(chinese ? QStringLiteral("可离线使用") : QStringLiteral("Works offline"));
        } else if (reasons.isEmpty()) {
            reasons.append(contentReason(classification, chinese));
        }
        list.append(ActionRecommendation{descriptor, score, reasons.join(sep)});
    }
    std::stable_sort(list.begin(), list.end(), [](const ActionRecommendation& a, const ActionRecommendation& b) {
        if (a.score != b.score) return a.score > b.score;
        // Code-point order of the identifiers.
        return a.descriptor.id.toUcs4() < b.descriptor.id.toUcs4();
    });
    if (limit < 1) return {};
    if (list.size() > limit) list.resize(qsizetype(limit));
    return list;
}

}  // namespace QuivyxCore
