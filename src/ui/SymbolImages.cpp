#include "ui/SymbolImages.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

static void initSymbolResources()
{
    Q_INIT_RESOURCE(symbols);
}

namespace {
// Symbol name → resource file. One table.
const QHash<QString, QString>& table()
{
    static const QHash<QString, QString> t = [] {
        QHash<QString, QString> h;
        for (const char* n : {"xmark",
                              "xmark.circle",
                              "info.circle",
                              "trash",
                              "gearshape.fill",
                              "line.3.horizontal",
                              "plus",
                              "checkmark",
                              "checkmark.circle",
                              "house",
                              "folder",
                              "folder.badge.plus",
                              "slider.horizontal.3",
                              "photo.on.rectangle.angled",
                              "arrow.triangle.2.circlepath",
                              "doc.text.magnifyingglass",
                              "keyboard",
                              "bolt.fill",
                              "sparkles",
                              "globe",
                              "doc.on.doc",
                              "hand.raised.fill",
                              "hand.point.up.left",
                              "eye.slash",
                              "scissors",
                              "magnifyingglass",
                              "chevron.left",
                              "chevron.right",
                              "minus",
                              "checkmark.circle.fill",
                              "info.circle.fill",
                              "exclamationmark.triangle.fill",
                              "xmark.circle.fill",
                              "pin",
                              "pin.fill",
                              "photo",
                              "square.grid.2x2",
                              "square.and.arrow.up",
                              "square.and.arrow.down",
                              "play.fill",
                              "pause.fill",
                              "waveform",
                              "waveform.circle.fill",
                              "video.fill",
                              "puzzlepiece.extension",
                              "play.circle",
                              "link",
                              "text.alignleft",
                              "textformat.abc",
                              "doc.on.clipboard",
                              "message",
                              "clock.arrow.circlepath",
                              "paperplane",
                              "bubble.left.and.bubble.right"})
            h.insert(QLatin1String(n), QStringLiteral(":/quivyx/symbols/%1.svg").arg(QLatin1String(n)));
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
    QFile f(*it);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QByteArray svg = f.readAll();
    const char* stroke = weight == Weight::bold       ? "2.6"
                         : weight == Weight::semibold ? "2.3"
                         : weight == Weight::medium   ? "2.1"
                                                      : "1.8";
    svg.replace("stroke-width=\"2\"", QByteArray("stroke-width=\"") + stroke + "\"");
    QSvgRenderer renderer(svg);
    const int px = qMax(1, qRound(pointSize * dpr));
    QImage img(px, px, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        renderer.render(&p, QRectF(0, 0, px, px));
    }
    img = tinted(img, tint);
    img.setDevicePixelRatio(dpr);
    return img;
}

QIcon icon(const QString& symbolName, const QColor& tint, double pointSize)
{
    const QImage img = image(symbolName, pointSize, tint);
    return img.isNull() ? QIcon() : QIcon(QPixmap::fromImage(img));
}

}  // namespace SymbolImages
