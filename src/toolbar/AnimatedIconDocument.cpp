#include "toolbar/AnimatedIconDocument.h"

#include "toolbar/PluginIcons.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace AnimatedIconDocument {
namespace {

bool isObjectArray(const OrderedJson& value)
{
    if (!value.is_array()) return false;
    for (const OrderedJson& element : value)
        if (!element.is_object()) return false;
    return true;
}

std::optional<double> ownOutPoint(const OrderedJson& object, std::optional<double> inherited)
{
    const auto it = object.find("op");
    if (it != object.end())
        if (std::optional<double> op = animationNumberValue(*it)) return op;
    return inherited;
}

void rewriteLayer(OrderedJson& layer, std::optional<double> inherited, bool& changed);

void rewriteComposition(OrderedJson& composition, std::optional<double> inherited, bool& changed)
{
    const std::optional<double> op = ownOutPoint(composition, inherited);
    if (auto it = composition.find("layers"); it != composition.end() && isObjectArray(*it)) {
        for (OrderedJson& layer : *it) rewriteLayer(layer, op, changed);
    }
    if (auto it = composition.find("assets"); it != composition.end() && isObjectArray(*it)) {
        for (OrderedJson& asset : *it) rewriteComposition(asset, op, changed);
    }
}

void rewriteLayer(OrderedJson& layer, std::optional<double> inherited, bool& changed)
{
    const std::optional<double> op = ownOutPoint(layer, inherited);
    if (auto tm = layer.find("tm"); tm != layer.end() && tm->is_object()) {
        const auto x = tm->find("x");
        const auto k = tm->find("k");
        if (x != tm->end() && x->is_string() && k != tm->end() && isObjectArray(*k) &&
            QString::fromStdString(x->get<std::string>()).contains(QLatin1String("loopOut"), Qt::CaseInsensitive)) {
            if (std::optional<OrderedJson> expanded = expandLoopOutKeyframes(*k, op)) {
                (*tm)["k"] = std::move(*expanded);
                tm->erase("x");
                changed = true;
            }
        }
    }
    if (auto it = layer.find("layers"); it != layer.end() && isObjectArray(*it)) {
        for (OrderedJson& child : *it) rewriteLayer(child, op, changed);
    }
}

OrderedJson frameNumberJson(double t)
{
    if (std::floor(t) == t && t >= double(std::numeric_limits<qint64>::min()) &&
        t < double(std::numeric_limits<qint64>::max()))
        return OrderedJson(qint64(t));
    return OrderedJson(t);
}

}  // namespace

std::optional<double> animationNumberValue(const OrderedJson& value)
{
    double d;
    if (value.is_boolean()) return value.get<bool>() ? 1.0 : 0.0;
    if (value.is_number()) {
        d = value.get<double>();
    } else if (value.is_string()) {
        bool ok = false;
        const QString text = QString::fromStdString(value.get<std::string>());
        if (text.trimmed() != text) return std::nullopt;
        d = text.toDouble(&ok);
        if (!ok) return std::nullopt;
    } else {
        return std::nullopt;
    }
    // "inf" or "nan" would loop forever or compare wrong: only finite numbers count.
    if (!std::isfinite(d)) return std::nullopt;
    return d;
}

std::optional<OrderedJson> expandLoopOutKeyframes(const OrderedJson& keyframes, std::optional<double> outPoint)
{
    if (!keyframes.is_array() || keyframes.size() < 2 || !outPoint) return std::nullopt;
    const std::optional<double> first = animationNumberValue(keyframes.front().value("t", OrderedJson()));
    const std::optional<double> last = animationNumberValue(keyframes.back().value("t", OrderedJson()));
    if (!first || !last || !(*first < *last) || !(*last < *outPoint)) return std::nullopt;
    const double duration = *last - *first;
    const double shift = std::min(duration / 1000, 0.001);
    OrderedJson result = OrderedJson::array();
    double offset = 0;
    double cycleStart = *first;
    const std::size_t lastIndex = keyframes.size() - 1;
    while (cycleStart < *outPoint) {
        for (std::size_t i = 0; i < keyframes.size(); ++i) {
            const std::optional<double> t = animationNumberValue(keyframes[i].value("t", OrderedJson()));
            if (!t) continue;
            double time = *t + offset;
            if (i == lastIndex && time < *outPoint) time = std::max(cycleStart, time - shift);
            if (time >= *outPoint) continue;
            if (int(result.size()) >= maximumExpandedKeyframes)
                return result.size() > keyframes.size() ? std::optional<OrderedJson>(std::move(result)) : std::nullopt;
            OrderedJson copy = keyframes[i];
            copy["t"] = frameNumberJson(time);
            result.push_back(std::move(copy));
        }
        offset += duration;
        cycleStart = *first + offset;
    }
    if (result.size() <= keyframes.size()) return std::nullopt;
    return result;
}

std::optional<OrderedJson> parseBounded(const QByteArray& bytes)
{
    if (bytes.size() > maximumDocumentBytes) return std::nullopt;
    bool tooDeep = false;
    const OrderedJson::parser_callback_t limit = [&tooDeep](int depth, OrderedJson::parse_event_t, OrderedJson&) {
        if (depth > maximumNestingDepth) tooDeep = true;
        return !tooDeep;
    };
    try {
        OrderedJson document = OrderedJson::parse(bytes.constBegin(), bytes.constEnd(), limit, true);
        if (tooDeep) return std::nullopt;
        return document;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

QByteArray rewriteLoopExpressions(const QByteArray& bytes)
{
    std::optional<OrderedJson> document = parseBounded(bytes);
    if (!document || !document->is_object()) return bytes;
    bool changed = false;
    rewriteComposition(*document, ownOutPoint(*document, std::nullopt), changed);
    if (!changed) return bytes;
    try {
        return QByteArray::fromStdString(document->dump());
    } catch (const std::exception&) {
        return bytes;
    }
}

std::optional<QByteArray> loadPluginLottieData(const std::shared_ptr<const Plugin>& plugin,
                                               const QString& specification)
{
    QString value = specification;
    value.remove(QRegularExpression(QStringLiteral("^lottie:"), QRegularExpression::CaseInsensitiveOption));
    value = value.trimmed();
    if (value.startsWith(QLatin1String("data:"))) return PluginIcons::decodeDataURL(value);
    if (!plugin) return std::nullopt;
    // The same rule as every plug-in file: inside its folder or its package only.
    return PluginIcons::pluginFileBytes(*plugin, value);
}

}  // namespace AnimatedIconDocument
