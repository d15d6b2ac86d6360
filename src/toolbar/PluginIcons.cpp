#include "toolbar/PluginIcons.h"

#include "foundation/HttpClient.h"
#include "plugins/model/Plugin.h"
#include "ui/SymbolImages.h"

#include <QCache>
#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QMutex>
#include <QPainter>
#include <QRegularExpression>
#include <QSet>
#include <QSvgRenderer>
#include <QTextBoundaryFinder>
#include <cmath>

namespace PluginIcons {
namespace {

const QString kPluginIconsDefaultSymbol = QStringLiteral("puzzlepiece.extension");

struct IconServiceState {
    QMutex mutex;
    QCache<QString, QImage> downloaded{1000};
    QCache<QString, Image> drawnText{500};
    QSet<QString> inFlight;
    QHash<QString, QList<UpdateHandler>> pending;
    QUrl base{QStringLiteral("https://api.iconify.design/")};
    Fetcher fetcher;
};

IconServiceState& iconState()
{
    static IconServiceState state;
    return state;
}

QString removePrefix(const QString& value, const char* pattern)
{
    QString out = value;
    out.remove(QRegularExpression(QLatin1String(pattern), QRegularExpression::CaseInsensitiveOption));
    return out.trimmed();
}

QImage pluginIconsDecode(const QByteArray& bytes)
{
    QImage image;
    if (image.loadFromData(bytes)) return image;
    // SVG: drawn at 96 points square, the size the icon service is asked for.
    QSvgRenderer renderer(bytes);
    if (!renderer.isValid()) return {};
    QImage svg(192, 192, QImage::Format_ARGB32_Premultiplied);
    svg.fill(Qt::transparent);
    QPainter p(&svg);
    renderer.render(&p);
    return svg;
}

// Drawn for the 16-point icon box at twice its size (sharp on 2x screens); larger views scale up.
Image symbolImage(const QString& name)
{
    return {SymbolImages::image(name, 16, Qt::black), true};
}

QString pluginIconsEncode(const QString& text)
{
    static const QByteArray keep = "-_.:/";
    return QString::fromLatin1(QUrl::toPercentEncoding(text, keep));
}

QCoro::Task<std::optional<QByteArray>> httpFetch(QUrl url)
{
    HttpRequest request;
    request.url = url;
    request.timeoutSeconds = iconServiceTimeoutSeconds;
    request.maximumBytes = iconServiceMaximumBytes;
    try {
        HttpResponse response = co_await HttpClient::shared().send(request);
        if (response.statusCode < 200 || response.statusCode > 299 || response.body.isEmpty()) co_return std::nullopt;
        co_return response.body;
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

void finishDownload(const QString& name, const std::optional<QImage>& image)
{
    IconServiceState& s = iconState();
    QList<UpdateHandler> handlers;
    {
        QMutexLocker lock(&s.mutex);
        s.inFlight.remove(name);
        handlers = s.pending.take(name);
    }
    const Image delivered = image ? Image{*image, false} : defaultIcon();
    for (const UpdateHandler& handler : handlers) {
        QMetaObject::invokeMethod(
            qApp, [handler, delivered] { handler(delivered); }, Qt::QueuedConnection);
    }
}

QCoro::Task<void> downloadIcon(QString name, QList<QUrl> candidates)
{
    for (const QUrl& url : candidates) {
        Fetcher fetcher;
        {
            QMutexLocker lock(&iconState().mutex);
            fetcher = iconState().fetcher;
        }
        auto fetching = fetcher ? fetcher(url) : httpFetch(url);
        const std::optional<QByteArray> body = co_await fetching;
        if (!body || body->size() > iconServiceMaximumBytes) continue;
        const QImage image = pluginIconsDecode(*body);
        if (image.isNull()) continue;
        {
            QMutexLocker lock(&iconState().mutex);
            iconState().downloaded.insert(name, new QImage(image));
        }
        finishDownload(name, image);
        co_return;
    }
    finishDownload(name, std::nullopt);
}

bool isEmojiScalar(char32_t c)
{
    // The scalars with the Emoji or Emoji_Presentation property, by block.
    return (c >= 0x1F000 && c <= 0x1FAFF) || (c >= 0x2600 && c <= 0x27BF) || (c >= 0x2300 && c <= 0x23FF) ||
           (c >= 0x2B00 && c <= 0x2BFF) || (c >= 0x2190 && c <= 0x21FF) || (c >= '0' && c <= '9') || c == '#' ||
           c == '*' || c == 0x00A9 || c == 0x00AE || c == 0x203C || c == 0x2049 || c == 0x2122 || c == 0x2139 ||
           c == 0x3030 || c == 0x303D || c == 0x3297 || c == 0x3299 || c == 0x24C2 || (c >= 0x25AA && c <= 0x25FE);
}
}  // namespace

std::optional<Spec> parse(const std::optional<QString>& specification, std::optional<PluginIconType> declaredKind)
{
    if (!specification) return std::nullopt;
    const QString value = specification->trimmed();
    if (value.isEmpty()) return std::nullopt;
    const QString lower = value.toLower();
    if (declaredKind == PluginIconType::lottie || lower.startsWith(QLatin1String("lottie:")))
        return Spec{removePrefix(value, "^lottie:"), PluginIconType::lottie};
    if (value.startsWith(QLatin1String("data:"))) return Spec{value, PluginIconType::data};
    if (lower.startsWith(QLatin1String("iconify:")))
        return Spec{removePrefix(value, "^iconify:"), PluginIconType::iconify};
    if (lower.startsWith(QLatin1String("text:")) || lower.startsWith(QLatin1String("txt:")))
        return Spec{removePrefix(value, "^(text|txt):"), PluginIconType::text};
    if (declaredKind) return Spec{value, *declaredKind};
    if (lower.endsWith(QLatin1String(".lottie.json")) || lower.endsWith(QLatin1String(".lottie")))
        return Spec{value, PluginIconType::lottie};
    for (const char* suffix :
         {".png", ".jpg", ".jpeg", ".webp", ".gif", ".bmp", ".tif", ".tiff", ".heic", ".icns", ".pdf", ".svg"}) {
        if (lower.endsWith(QLatin1String(suffix))) return Spec{value, PluginIconType::file};
    }
    return Spec{value, PluginIconType::sfSymbol};
}

Image defaultIcon()
{
    return symbolImage(kPluginIconsDefaultSymbol);
}

std::optional<QByteArray> decodeDataURL(const QString& text)
{
    if (!text.startsWith(QLatin1String("data:"))) return std::nullopt;
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    if (comma < 0) return std::nullopt;
    const QString header = text.left(comma);
    const QString payload = text.mid(comma + 1);
    if (header.contains(QLatin1String(";base64"), Qt::CaseInsensitive)) {
        const QByteArray encoded = payload.trimmed().toLatin1();
        const auto decoded = QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded) return std::nullopt;
        return *decoded;
    }
    return QByteArray::fromPercentEncoding(payload.toUtf8());
}

QString normalizedTextIcon(const QString& text)
{
    const QString joined = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts).join(QString());
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, joined);
    qsizetype end = 0;
    for (int clusters = 0; clusters < 2; ++clusters) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0) break;
        end = next;
    }
    const QString head = joined.left(end);
    for (const char32_t c : head.toUcs4()) {
        const QChar::Category cat = QChar::category(c);
        const bool alnum = QChar::isLetterOrNumber(c) || QChar::isMark(c) || cat == QChar::Number_Letter;
        if (!alnum) return head;
    }
    return head.toUpper();
}

bool containsEmoji(const QString& text)
{
    for (const char32_t c : text.toUcs4())
        if (isEmojiScalar(c)) return true;
    return false;
}

Image textIconImage(const QString& text)
{
    const QString normalized = normalizedTextIcon(text);
    if (normalized.isEmpty()) return defaultIcon();
    const bool emoji = containsEmoji(normalized);
    const QString key = (emoji ? QStringLiteral("color:") : QStringLiteral("template:")) + normalized;
    {
        QMutexLocker lock(&iconState().mutex);
        if (const Image* cached = iconState().drawnText.object(key)) return *cached;
    }
    const int count = int(normalized.toUcs4().size() > 1 ? 2 : 1);
    const double base = count == 1 ? 64 : 52;
    const double targetW = count == 1 ? 62 : 60, targetH = count == 1 ? 60 : 58;
    QFont font = QGuiApplication::font();
    font.setBold(!emoji);
    font.setPointSizeF(base);
    QFontMetricsF measure(font);
    QRectF bounds = measure.boundingRect(normalized);
    const double scale =
        std::min({1.0, targetW / std::max(1.0, bounds.width()), targetH / std::max(1.0, bounds.height())});
    font.setPointSizeF(std::max(28.0, std::floor(base * scale)));
    QImage image(128, 128, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(QRectF(0, 0, 64, 64), Qt::AlignCenter, normalized);
    }
    const Image drawn{image, !emoji};
    QMutexLocker lock(&iconState().mutex);
    iconState().drawnText.insert(key, new Image(drawn));
    return drawn;
}

std::optional<QByteArray> pluginFileBytes(const Plugin& plugin, const QString& path)
{
    // Paths are relative to the plug-in's folder (a leading "/" included); one that climbs out
    // is never the plug-in's own.
    QString relative = path;
    while (relative.startsWith(QLatin1Char('/'))) relative.remove(0, 1);
    const QString clean = QDir::cleanPath(relative);
    if (relative.isEmpty() || clean == QLatin1String("..") || clean.startsWith(QLatin1String("../")))
        return std::nullopt;
    if (plugin.unpackedURL.isLocalFile()) {
        const QString folder = QFileInfo(plugin.unpackedURL.toLocalFile()).canonicalFilePath();
        const QFileInfo file(QDir(plugin.unpackedURL.toLocalFile()).filePath(clean));
        if (!folder.isEmpty() && file.exists()) {
            // The real path (links followed) must stay inside the folder.
            const QString real = file.canonicalFilePath();
            if (!real.startsWith(folder + QLatin1Char('/'))) return std::nullopt;
            QFile f(real);
            if (f.size() > maximumPluginFileBytes) return std::nullopt;
            if (f.open(QIODevice::ReadOnly)) return f.readAll();
        }
    }
    if (!plugin.readPackageEntry) return std::nullopt;
    if (std::optional<QByteArray> bytes = plugin.readPackageEntry(path)) return bytes;
    QString trimmed = path;
    while (trimmed.startsWith(QLatin1Char('/'))) trimmed.remove(0, 1);
    while (trimmed.endsWith(QLatin1Char('/'))) trimmed.chop(1);
    if (trimmed != path) return plugin.readPackageEntry(trimmed);
    return std::nullopt;
}

std::optional<Image> loadFileImage(const Plugin& plugin, const QString& path)
{
    const std::optional<QByteArray> bytes = pluginFileBytes(plugin, path);
    if (!bytes) {
        if (SymbolImages::exists(path)) return symbolImage(path);
        return std::nullopt;
    }
    const QImage image = pluginIconsDecode(*bytes);
    if (image.isNull()) return std::nullopt;
    return Image{image, !path.contains(QLatin1String("quivyx-custom-icon"))};
}

bool isAcceptableIconServiceName(const QString& name)
{
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))) return false;
    for (const QString& part : name.split(QLatin1Char(':'))) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..")) return false;
    }
    return true;
}

QList<QUrl> iconServiceCandidateURLs(const QString& name)
{
    QList<QUrl> urls;
    const QString base = iconServiceBaseURL().toString();
    const QString suffix = QStringLiteral(".svg?width=96&height=96");
    const QUrl first(base + pluginIconsEncode(name) + suffix, QUrl::StrictMode);
    if (first.isValid()) urls.append(first);
    const qsizetype colon = name.indexOf(QLatin1Char(':'));
    if (colon >= 0) {
        const QUrl second(base + pluginIconsEncode(name.left(colon)) + QLatin1Char('/') +
                              pluginIconsEncode(name.mid(colon + 1)) + suffix,
                          QUrl::StrictMode);
        if (second.isValid()) urls.append(second);
    }
    return urls;
}

Image resolve(const std::shared_ptr<const Plugin>& plugin, const std::optional<QString>& specification,
              std::optional<PluginIconType> declaredKind, UpdateHandler onUpdate)
{
    const std::optional<Spec> spec = parse(specification, declaredKind);
    if (!spec) return defaultIcon();
    switch (spec->kind) {
    case PluginIconType::sfSymbol: return SymbolImages::exists(spec->value) ? symbolImage(spec->value) : defaultIcon();
    case PluginIconType::file:
        if (plugin) {
            if (std::optional<Image> image = loadFileImage(*plugin, spec->value)) return *image;
        }
        return defaultIcon();
    case PluginIconType::text: return textIconImage(spec->value);
    case PluginIconType::iconify: {
        if (!isAcceptableIconServiceName(spec->value)) return defaultIcon();
        IconServiceState& s = iconState();
        bool start = false;
        {
            QMutexLocker lock(&s.mutex);
            if (const QImage* cached = s.downloaded.object(spec->value)) return {*cached, false};
            if (onUpdate) s.pending[spec->value].append(onUpdate);
            start = !s.inFlight.contains(spec->value);
            s.inFlight.insert(spec->value);
        }
        if (start) downloadIcon(spec->value, iconServiceCandidateURLs(spec->value));
        return defaultIcon();
    }
    case PluginIconType::data: {
        const std::optional<QByteArray> bytes = decodeDataURL(spec->value);
        if (!bytes) return defaultIcon();
        const QImage image = pluginIconsDecode(*bytes);
        return image.isNull() ? defaultIcon() : Image{image, false};
    }
    case PluginIconType::lottie: return defaultIcon();
    }
    return defaultIcon();
}

bool isTemplate(const std::optional<QString>& specification, std::optional<PluginIconType> declaredKind)
{
    const std::optional<Spec> spec = parse(specification, declaredKind);
    if (!spec || spec->kind == PluginIconType::sfSymbol) return true;
    if (spec->kind == PluginIconType::text) return !containsEmoji(normalizedTextIcon(spec->value));
    return false;
}

QColor paletteColor(const std::optional<QString>& seed, std::optional<qint64> paletteIndex)
{
    using N = SystemColors::Name;
    static const N palette[] = {N::blue, N::purple, N::orange, N::green, N::pink, N::teal};
    auto entry = [](qint64 v) {
        // The most negative value has no magnitude: it takes the first entry.
        const quint64 magnitude = v == std::numeric_limits<qint64>::min() ? 0 : quint64(v < 0 ? -v : v);
        return SystemColors::color(palette[magnitude % 6], AppearanceManager::applicationAppearance());
    };
    if (paletteIndex) return entry(*paletteIndex);
    const QString text = seed && !seed->isEmpty() ? *seed : QStringLiteral("quivyx-default-icon");
    quint64 hash = 0;  // wraps like signed 64-bit arithmetic
    for (const char32_t c : text.toUcs4()) hash = hash * 33 + c;
    return entry(qint64(hash));
}

void setIconServiceBaseURL(const QUrl& base)
{
    QMutexLocker lock(&iconState().mutex);
    iconState().base = base;
}

QUrl iconServiceBaseURL()
{
    QMutexLocker lock(&iconState().mutex);
    return iconState().base;
}

void setIconServiceFetcher(Fetcher fetcher)
{
    QMutexLocker lock(&iconState().mutex);
    iconState().fetcher = std::move(fetcher);
}

void clearCaches()
{
    QMutexLocker lock(&iconState().mutex);
    iconState().downloaded.clear();
    iconState().drawnText.clear();
}

int iconServiceDownloadsInFlight()
{
    QMutexLocker lock(&iconState().mutex);
    return int(iconState().inFlight.size());
}

}  // namespace PluginIcons
