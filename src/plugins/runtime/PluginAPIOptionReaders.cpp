#include "plugins/runtime/PluginAPI.h"

#include <QRegularExpression>

#include <charconv>
#include <cmath>
#include <limits>

#include "foundation/Text.h"
#include "plugins/runtime/PluginRuntimeEnvironment.h"

namespace {

bool optionReadersIsNumber(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Bool: return true;
    default: return false;
    }
}

// A double truncated toward zero, when it is finite and fits a signed 64-bit integer.
std::optional<qint64> optionReadersTruncated(double value)
{
    if (!std::isfinite(value)) return std::nullopt;
    const double truncated = std::trunc(value);
    // 2^63 itself does not fit; every double below it does.
    if (truncated < -9223372036854775808.0 || truncated >= 9223372036854775808.0) return std::nullopt;
    return static_cast<qint64>(truncated);
}

std::optional<qint64> optionReadersIntegerText(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^[+-]?[0-9]+$"));
    if (!pattern.match(text).hasMatch()) return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok) return std::nullopt;
    return value;
}

std::optional<qint64> optionReadersInteger(const QVariant& value, bool trimText)
{
    switch (value.typeId()) {
    case QMetaType::Bool: return value.toBool() ? 1 : 0;
    case QMetaType::Int:
    case QMetaType::LongLong: return value.toLongLong();
    case QMetaType::UInt:
    case QMetaType::ULongLong: {
        const quint64 v = value.toULongLong();
        if (v > quint64(std::numeric_limits<qint64>::max())) return std::nullopt;
        return qint64(v);
    }
    case QMetaType::Double:
    case QMetaType::Float: return optionReadersTruncated(value.toDouble());
    case QMetaType::QString: {
        const QString text = trimText ? value.toString().trimmed() : value.toString();
        return optionReadersIntegerText(text);
    }
    default: return std::nullopt;
    }
}

}  // namespace

// A floating-point literal read whole in the C locale; shared by the size readers.
static std::optional<double> pluginOptionDoubleLiteral(const QString& text)
{
    QByteArray bytes = text.toLatin1();
    if (bytes.isEmpty() || text.size() != bytes.size()) return std::nullopt;
    const char* begin = bytes.constData();
    const char* end = begin + bytes.size();
    bool negative = false;
    if (*begin == '+' || *begin == '-') {
        negative = *begin == '-';
        ++begin;
        if (begin == end || *begin == '+' || *begin == '-') return std::nullopt;
    }
    double value = 0;
    const auto [ptr, ec] = std::from_chars(begin, end, value, std::chars_format::general);
    if (ptr != end) return std::nullopt;
    if (ec == std::errc::result_out_of_range) {
        // Overflow reads as infinity, underflow as zero, as the C library reads them.
        value = std::abs(value) < 1 ? 0.0 : std::numeric_limits<double>::infinity();
    } else if (ec != std::errc()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

std::optional<qint64> PluginAPI::optionalInteger(const QVariant& value)
{
    return optionReadersInteger(value, false);
}

std::optional<qint64> PluginAPI::optionalByteLimit(const QVariant& value)
{
    constexpr qint64 ceiling = 1073741824;
    std::optional<qint64> limit;
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        // Beyond the integer range a number still is a limit: the nearest end of the range.
        const double number = value.toDouble();
        if (std::isnan(number)) return std::nullopt;
        if (number >= double(ceiling)) return ceiling;
        limit = optionReadersTruncated(number);
        if (!limit) return 1;
    } else {
        limit = optionReadersInteger(value, true);
    }
    if (!limit) return std::nullopt;
    if (*limit < 2) return 1;
    return std::min(*limit, ceiling);
}

std::optional<double> PluginAPI::optionalDouble(const QVariant& value)
{
    if (optionReadersIsNumber(value)) return value.toDouble();
    if (value.typeId() == QMetaType::QString) return pluginOptionDoubleLiteral(value.toString());
    return std::nullopt;
}

std::optional<bool> PluginAPI::optionalBool(const QVariant& value)
{
    if (value.typeId() == QMetaType::Bool) return value.toBool();
    if (optionReadersIsNumber(value)) return value.toDouble() != 0;
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed().toLower();
        if (text == QLatin1String("true") || text == QLatin1String("1") || text == QLatin1String("yes")) return true;
        if (text == QLatin1String("false") || text == QLatin1String("0") || text == QLatin1String("no")) return false;
    }
    return std::nullopt;
}

PluginAPI::DataURLParts PluginAPI::parseDataURL(const QString& text)
{
    const QString trimmed = text.trimmed();
    const qsizetype comma = trimmed.indexOf(QLatin1Char(','));
    if (!trimmed.startsWith(QLatin1String("data:"), Qt::CaseInsensitive) || comma < 0) return {trimmed, std::nullopt};
    const QString header = trimmed.left(comma).toLower().mid(5);
    DataURLParts parts{trimmed.mid(comma + 1), std::nullopt};
    const qsizetype semicolon = header.indexOf(QLatin1Char(';'));
    const QString first = semicolon < 0 ? header : header.left(semicolon);
    if (!first.isEmpty())
        parts.mimeType = first;
    else if (semicolon >= 0 && !header.mid(semicolon + 1).isEmpty())
        parts.mimeType = header.mid(semicolon + 1);  // empty pieces are dropped
    return parts;
}

NotificationPosition PluginAPI::presentationPosition(const QVariant& value, bool useContextPosition) const
{
    if (value.typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = value.toMap();
        const QVariant x = map.value(QStringLiteral("x"));
        const QVariant y = map.value(QStringLiteral("y"));
        if (optionReadersIsNumber(x) && optionReadersIsNumber(y) && x.typeId() != QMetaType::Bool &&
            y.typeId() != QMetaType::Bool && std::isfinite(x.toDouble()) && std::isfinite(y.toDouble()))
            return NotificationPosition::relativeTo(QRectF(x.toDouble(), y.toDouble(), 0, 0));
    }
    if (useContextPosition && m_actionContext && m_actionContext->screenPosition)
        return NotificationPosition::relativeTo(QRectF(*m_actionContext->screenPosition, QSizeF(0, 0)));
    // Objects of a script invocation have no interface window.
    return NotificationPosition::topRight;
}

std::optional<QString> PluginAPI::posterFooterTextFromOptions(const QVariantMap& options)
{
    if (auto text = trimmedNonEmptyString(options.value(QStringLiteral("posterFooterText")))) return text;
    QStringList lines;
    const QVariant items = options.value(QStringLiteral("metadataItems"));
    if (items.typeId() == QMetaType::QVariantList) {
        const QVariantList list = items.toList();
        const bool allDictionaries = std::all_of(
            list.cbegin(), list.cend(), [](const QVariant& item) { return item.typeId() == QMetaType::QVariantMap; });
        if (allDictionaries) {
            for (const QVariant& item : list) {
                const QVariantMap map = item.toMap();
                const auto label = trimmedNonEmptyString(map.value(QStringLiteral("label")));
                const auto value = trimmedNonEmptyString(map.value(QStringLiteral("value")));
                if (label && value) lines << *label << *value;
            }
        }
    }
    if (lines.isEmpty()) {
        auto firstOf = [&options](std::initializer_list<const char*> keys) -> std::optional<QString> {
            for (const char* key : keys)
                if (auto text = trimmedNonEmptyString(options.value(QLatin1String(key)))) return text;
            return std::nullopt;
        };
        if (auto model = firstOf({"modelName", "modelDisplayName", "model"}))
            lines << QStringLiteral("Model") << *model;
        if (auto aspect = firstOf({"aspectRatio"})) lines << QStringLiteral("Aspect") << *aspect;
        if (auto size = firstOf({"imageSize", "size"})) lines << QStringLiteral("Size") << *size;
    }
    if (lines.isEmpty()) return std::nullopt;
    return lines.join(QLatin1Char('\n'));
}

std::optional<QSizeF> PluginAPI::parsePixelSize(const QString& text)
{
    const QString lowered = text.trimmed().toLower();
    const qsizetype x = lowered.indexOf(QLatin1Char('x'));
    if (x < 0) return std::nullopt;
    const auto width = pluginOptionDoubleLiteral(lowered.left(x).trimmed());
    const auto height = pluginOptionDoubleLiteral(lowered.mid(x + 1).trimmed());
    if (!width || !height || !(*width > 1) || !(*height > 1)) return std::nullopt;
    return QSizeF(*width, *height);
}

std::optional<QSizeF> imageSizeForAspectRatio(const QString& text)
{
    const QString trimmed = text.trimmed();
    QChar separator;
    if (trimmed.contains(QLatin1Char(':')))
        separator = QLatin1Char(':');
    else if (trimmed.contains(QLatin1Char('/')))
        separator = QLatin1Char('/');
    else
        return std::nullopt;
    const qsizetype at = trimmed.indexOf(separator);
    QStringList pieces;
    for (const QString& piece : {trimmed.left(at), trimmed.mid(at + 1)})
        if (!piece.isEmpty()) pieces << piece;
    if (pieces.size() != 2) return std::nullopt;
    const auto w = pluginOptionDoubleLiteral(pieces[0].trimmed());
    const auto h = pluginOptionDoubleLiteral(pieces[1].trimmed());
    if (!w || !h || !(*w > 0) || !(*h > 0) || !std::isfinite(*w) || !std::isfinite(*h)) return std::nullopt;
    auto side = [](double value) { return std::max(1.0, std::round(value)); };
    if (*w >= *h) return QSizeF(1200, side(*h * 1200 / *w));
    return QSizeF(side(*w * 1200 / *h), 1200);
}

std::optional<QSizeF> PluginAPI::posterImageSize(const QVariantMap& options)
{
    std::optional<QString> sizeText = trimmedNonEmptyString(options.value(QStringLiteral("imageSize")));
    if (!sizeText) sizeText = trimmedNonEmptyString(options.value(QStringLiteral("size")));
    if (sizeText) {
        if (auto size = parsePixelSize(*sizeText)) return size;
        if (auto size = imageSizeForAspectRatio(*sizeText)) return size;
    }
    if (auto aspect = trimmedNonEmptyString(options.value(QStringLiteral("aspectRatio"))))
        if (auto size = imageSizeForAspectRatio(*aspect)) return size;
    return std::nullopt;
}

QVariantMap PluginAPI::withBubblePromptDefaults(QVariantMap options) const
{
    std::optional<QString> source;
    for (const char* key : {"sourceText", "userPrompt", "selectionText", "selectedText"}) {
        source = trimmedNonEmptyString(options.value(QLatin1String(key)));
        if (source) break;
    }
    if (!source && m_actionContext) source = m_actionContext->selectedText.trimmed();
    if (source && !source->isEmpty()) {
        for (const char* key : {"sourceText", "userPrompt"})
            if (!trimmedNonEmptyString(options.value(QLatin1String(key)))) options.insert(QLatin1String(key), *source);
    }
    if (trimmedNonEmptyString(options.value(QStringLiteral("systemPrompt")))) return options;
    std::optional<QString> prompt = storedConfigurationText(QStringLiteral("responseSystemPrompt"));
    if (!prompt) prompt = defaultConfigurationText(QStringLiteral("responseSystemPrompt"));
    if (prompt) options.insert(QStringLiteral("systemPrompt"), *prompt);
    return options;
}

const PluginRuntimeConfigurationItem* PluginAPI::manifestConfigurationItem(const QString& key) const
{
    return m_plugin ? m_plugin->configurationItem(key) : nullptr;
}

std::optional<QString> PluginAPI::storedConfigurationText(const QString& key) const
{
    const PluginRuntimeConfigurationItem* item = manifestConfigurationItem(key);
    if (!item) return std::nullopt;
    const auto stored =
        PluginRuntimeEnvironment::shared().pluginConfigurationValue(key, m_pluginIdentifier, item->isSecure);
    return stored ? trimmedNonEmptyString(*stored) : std::nullopt;
}

std::optional<QString> PluginAPI::defaultConfigurationText(const QString& key) const
{
    const PluginRuntimeConfigurationItem* item = manifestConfigurationItem(key);
    if (!item || !item->defaultValue.isValid()) return std::nullopt;
    const QVariant& value = item->defaultValue;
    switch (value.typeId()) {
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Int:
    case QMetaType::LongLong: return QString::number(value.toLongLong());
    case QMetaType::Double: return Text::swiftDouble(value.toDouble());
    default: return trimmedNonEmptyString(value);
    }
}
