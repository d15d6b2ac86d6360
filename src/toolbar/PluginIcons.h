#pragma once

#include "plugins/model/PluginIconTypes.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

struct Plugin;

// Icon specifications of plug-ins and actions, resolved to images: system symbols, image files
// inside the plug-in, text or emoji glyphs, icon-service names (downloaded once, kept in memory)
// and data URLs. Resolution never fails: anything wrong gives the default icon.
namespace PluginIcons {

struct Spec {
    QString value;
    PluginIconType kind = PluginIconType::sfSymbol;
    bool operator==(const Spec&) const = default;
};

// An image and whether it is a template (a monochrome glyph the caller tints).
struct Image {
    QImage image;
    bool isTemplate = false;
};

std::optional<Spec> parse(const std::optional<QString>& specification, std::optional<PluginIconType> declaredKind);

using UpdateHandler = std::function<void(const Image&)>;
// The handler only serves icon-service names not yet in memory: it runs later on the main thread
// with the downloaded image, or the default icon when the download fails.
Image resolve(const std::shared_ptr<const Plugin>& plugin, const std::optional<QString>& specification,
              std::optional<PluginIconType> declaredKind, UpdateHandler onUpdate = {});
Image defaultIcon();
std::optional<QByteArray> decodeDataURL(const QString& text);
bool isTemplate(const std::optional<QString>& specification, std::optional<PluginIconType> declaredKind);
QColor paletteColor(const std::optional<QString>& seed, std::optional<qint64> paletteIndex);

// Internals, for the tests.
QString normalizedTextIcon(const QString& text);
bool containsEmoji(const QString& text);
Image textIconImage(const QString& text);
// The bytes of a file of the plug-in: inside its unpacked folder only (no absolute path, no ".."
// out of it, no link leading out), else its package. None when neither has it.
inline constexpr qint64 maximumPluginFileBytes = 16 * 1024 * 1024;
std::optional<QByteArray> pluginFileBytes(const Plugin& plugin, const QString& path);
std::optional<Image> loadFileImage(const Plugin& plugin, const QString& path);
// Names that could reach another path of the service are refused: "/", "\", "." and ".." parts.
bool isAcceptableIconServiceName(const QString& name);
QList<QUrl> iconServiceCandidateURLs(const QString& name);

// The icon service: its base address (ending in "/"), and how a candidate is fetched (the HTTP
// helper with a deadline and a size cap unless replaced). A fetch answers the body of a 2xx
// response, or none.
inline constexpr qint64 iconServiceMaximumBytes = 512 * 1024;
inline constexpr double iconServiceTimeoutSeconds = 10;
void setIconServiceBaseURL(const QUrl& base);
QUrl iconServiceBaseURL();
using Fetcher = std::function<QCoro::Task<std::optional<QByteArray>>(QUrl)>;
void setIconServiceFetcher(Fetcher fetcher);
// Forgets downloaded and drawn images (tests).
void clearCaches();
int iconServiceDownloadsInFlight();

}  // namespace PluginIcons
