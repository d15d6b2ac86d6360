#include "ui/SymbolImages.h"

#include <QFile>
#include <QHash>
#include <QIcon>
#include <QMutex>
#include <QPainter>
#include <QSvgRenderer>

static void initSymbolResources()
{
    Q_INIT_RESOURCE(symbols);
}

namespace {
struct SymbolImagesEntry {
    QString resource;
    // The freedesktop icon-naming name the desktop's icon theme is asked for first; empty
    // where no standard name fits.
    QString themeName;
};

// Symbol name → our SVG and the icon theme's name. One table.
const QHash<QString, SymbolImagesEntry>& table()
{
    static const QHash<QString, SymbolImagesEntry> t = [] {
        static const struct {
            const char* symbol;
            const char* themeName;
        } rows[] = {
            {"xmark", "window-close"},
            {"xmark.circle", "edit-clear"},
            {"info.circle", "dialog-information"},
            {"trash", "user-trash"},
            {"gearshape.fill", "preferences-system"},
            {"line.3.horizontal", nullptr},
            {"plus", "list-add"},
            {"checkmark", nullptr},
            {"checkmark.circle", nullptr},
            {"house", "go-home"},
            {"folder", "folder"},
            {"folder.badge.plus", "folder-new"},
            {"slider.horizontal.3", nullptr},
            {"photo.on.rectangle.angled", nullptr},
            {"arrow.triangle.2.circlepath", "view-refresh"},
            {"doc.text.magnifyingglass", nullptr},
            {"keyboard", "input-keyboard"},
            {"bolt.fill", nullptr},
            {"sparkles", nullptr},
            {"globe", nullptr},
            {"doc.on.doc", "edit-copy"},
            {"hand.raised.fill", nullptr},
            {"hand.point.up.left", nullptr},
            {"eye.slash", nullptr},
            {"scissors", "edit-cut"},
            {"magnifyingglass", "edit-find"},
            {"chevron.left", "go-previous"},
            {"chevron.right", "go-next"},
            {"minus", "list-remove"},
            {"checkmark.circle.fill", nullptr},
            {"info.circle.fill", "dialog-information"},
            {"exclamationmark.triangle.fill", "dialog-warning"},
            {"xmark.circle.fill", "dialog-error"},
            {"pin", nullptr},
            {"pin.fill", nullptr},
            {"photo", "image-x-generic"},
            {"square.grid.2x2", nullptr},
            {"square.and.arrow.up", nullptr},
            {"square.and.arrow.down", "document-save"},
            {"play.fill", "media-playback-start"},
            {"pause.fill", "media-playback-pause"},
            {"waveform", "audio-x-generic"},
            {"waveform.circle.fill", nullptr},
            {"video.fill", "video-x-generic"},
            {"puzzlepiece.extension", nullptr},
            {"play.circle", nullptr},
            {"link", "insert-link"},
            {"text.alignleft", "format-justify-left"},
            {"textformat.abc", nullptr},
            {"doc.on.clipboard", "edit-paste"},
            {"message", nullptr},
            {"clock.arrow.circlepath", "document-open-recent"},
            {"paperplane", "mail-send"},
            {"bubble.left.and.bubble.right", nullptr},
            {"shield", nullptr},
            {"checkmark.shield.fill", nullptr},
            {"exclamationmark.shield.fill", nullptr},
            {"lock.fill", nullptr},
            {"lock.open.fill", nullptr},
            {"network", nullptr},
            {"checkmark.seal.fill", nullptr},
            {"eye.trianglebadge.exclamationmark", nullptr},
        };
        QHash<QString, SymbolImagesEntry> h;
        for (const auto& row : rows)
            h.insert(QLatin1String(row.symbol),
                     {QStringLiteral(":/quivyx/symbols/%1.svg").arg(QLatin1String(row.symbol)),
                      row.themeName ? QLatin1String(row.themeName) : QString()});
        return h;
    }();
    return t;
}

void ensureResources()
{
    static const bool done = [] {
        initSymbolResources();
        return true;
    }();
    (void)done;
}

// Drawn symbols are kept: every toolbar item, button and row asks for the same few again.
// Bounded; a full cache starts over.
constexpr int symbolImagesCacheLimit = 512;

QMutex& symbolImagesCacheMutex()
{
    static QMutex m;
    return m;
}

QHash<QString, QImage>& symbolImagesCache()
{
    static QHash<QString, QImage> cache;
    return cache;
}

// The theme's symbolic variant first (a one-colour shape, as our own symbols are), then the plain
// name. Null when the theme has neither.
QImage symbolImagesFromTheme(const QString& themeName, int px)
{
    for (const QString& name : {themeName + QLatin1String("-symbolic"), themeName}) {
        if (!QIcon::hasThemeIcon(name)) continue;
        const QPixmap pixmap = QIcon::fromTheme(name).pixmap(QSize(px, px));
        if (pixmap.isNull()) continue;
        QImage img(px, px, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawPixmap(QRect(0, 0, px, px), pixmap);
        return img;
    }
    return {};
}

QImage symbolImagesFromSvg(const QString& resource, int px, SymbolImages::Weight weight)
{
    QFile f(resource);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QByteArray svg = f.readAll();
    const char* stroke = weight == SymbolImages::Weight::bold       ? "2.6"
                         : weight == SymbolImages::Weight::semibold ? "2.3"
                         : weight == SymbolImages::Weight::medium   ? "2.1"
                                                                    : "1.8";
    svg.replace("stroke-width=\"2\"", QByteArray("stroke-width=\"") + stroke + "\"");
    QSvgRenderer renderer(svg);
    QImage img(px, px, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    renderer.render(&p, QRectF(0, 0, px, px));
    return img;
}
}  // namespace

namespace SymbolImages {

bool exists(const QString& symbolName)
{
    return table().contains(symbolName);
}

QStringList names()
{
    QStringList n = table().keys();
    n.sort();
    return n;
}

QImage tinted(const QImage& templateImage, const QColor& tint)
{
    QImage out = templateImage.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&out);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(out.rect(), tint);
    return out;
}

QImage image(const QString& symbolName, double pointSize, const QColor& tint, qreal dpr, Weight weight)
{
    ensureResources();
    const auto it = table().constFind(symbolName);
    if (it == table().constEnd()) return {};
    const int px = qMax(1, qRound(pointSize * dpr));
    // The theme is part of the key: a desktop that switches icon themes gets its new symbols.
    const QString themeName = it->themeName.isEmpty() ? QString() : QIcon::themeName();
    const QString key = symbolName + QLatin1Char('|') + QString::number(px) + QLatin1Char('|') +
                        QString::number(tint.rgba(), 16) + QLatin1Char('|') + QString::number(dpr) + QLatin1Char('|') +
                        QString::number(int(weight)) + QLatin1Char('|') + themeName;
    {
        const QMutexLocker lock(&symbolImagesCacheMutex());
        const auto cached = symbolImagesCache().constFind(key);
        if (cached != symbolImagesCache().constEnd()) return *cached;
    }
    QImage img = themeName.isEmpty() ? QImage() : symbolImagesFromTheme(it->themeName, px);
    if (img.isNull()) img = symbolImagesFromSvg(it->resource, px, weight);
    if (img.isNull()) return {};
    img = tinted(img, tint);
    img.setDevicePixelRatio(dpr);
    const QMutexLocker lock(&symbolImagesCacheMutex());
    QHash<QString, QImage>& cache = symbolImagesCache();
    if (cache.size() >= symbolImagesCacheLimit) cache.clear();
    cache.insert(key, img);
    return img;
}

QIcon icon(const QString& symbolName, const QColor& tint, double pointSize)
{
    const QImage img = image(symbolName, pointSize, tint);
    return img.isNull() ? QIcon() : QIcon(QPixmap::fromImage(img));
}

}  // namespace SymbolImages
