#include "foundation/UniformTypes.h"

#include <QFileInfo>
#include <QMimeDatabase>

namespace UniformTypes {

const QList<Row>& table()
{
    static const QList<Row> rows = {
        {QStringLiteral("public.rtf"), QStringLiteral("text/rtf")},
        {QStringLiteral("public.rtf"), QStringLiteral("application/rtf")},
        {QStringLiteral("public.html"), QStringLiteral("text/html")},
        {QStringLiteral("public.utf8-tab-separated-values-text"), QStringLiteral("text/tab-separated-values")},
        {QStringLiteral("public.png"), QStringLiteral("image/png")},
        {QStringLiteral("public.tiff"), QStringLiteral("image/tiff")},
        {QStringLiteral("public.jpeg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("public.heic"), QStringLiteral("image/heic")},
        {QStringLiteral("org.webmproject.webp"), QStringLiteral("image/webp")},
        {QStringLiteral("com.compuserve.gif"), QStringLiteral("image/gif")},
        {QStringLiteral("com.microsoft.bmp"), QStringLiteral("image/bmp")},
        {QStringLiteral("public.svg-image"), QStringLiteral("image/svg+xml")},
        {QStringLiteral("com.apple.icns"), QStringLiteral("image/x-icns")},
        {QStringLiteral("com.adobe.pdf"), QStringLiteral("application/pdf")},
        {QStringLiteral("public.plain-text"), QStringLiteral("text/plain")},
        {QStringLiteral("public.json"), QStringLiteral("application/json")},
        {QStringLiteral("public.comma-separated-values-text"), QStringLiteral("text/csv")},
        {QStringLiteral("net.daringfireball.markdown"), QStringLiteral("text/markdown")},
        {QStringLiteral("public.zip-archive"), QStringLiteral("application/zip")},
        {QStringLiteral("public.mpeg-4"), QStringLiteral("video/mp4")},
        {QStringLiteral("com.apple.quicktime-movie"), QStringLiteral("video/quicktime")},
        {QStringLiteral("public.mp3"), QStringLiteral("audio/mpeg")},
        {QStringLiteral("com.microsoft.waveform-audio"), QStringLiteral("audio/x-wav")},
        {QStringLiteral("com.microsoft.waveform-audio"), QStringLiteral("audio/vnd.wave")},
        // Applications are desktop entries here.
        {QStringLiteral("com.apple.application"), QStringLiteral("application/x-desktop")},
    };
    return rows;
}

std::optional<QString> mimeTypeForType(const QString& uniformType)
{
    for (const Row& row : table())
        if (row.type == uniformType) return row.mimeType;
    if (uniformType.contains(QLatin1Char('/'))) return uniformType;
    return std::nullopt;
}

std::optional<QString> typeForMimeType(const QString& mimeType)
{
    for (const Row& row : table())
        if (row.mimeType == mimeType) return row.type;
    // The database's canonical name of an alias ("audio/wav" is "audio/vnd.wave").
    const QMimeType known = QMimeDatabase().mimeTypeForName(mimeType);
    if (known.isValid() && known.name() != mimeType)
        for (const Row& row : table())
            if (row.mimeType == known.name()) return row.type;
    return std::nullopt;
}

std::optional<QString> typeForFilenameExtension(const QString& extension)
{
    if (extension.isEmpty() || extension.contains(QLatin1Char('/'))) return std::nullopt;
    const QList<QMimeType> types = QMimeDatabase().mimeTypesForFileName(QStringLiteral("x.") + extension.toLower());
    if (types.isEmpty()) return std::nullopt;
    return typeForMimeType(types.first().name()).value_or(types.first().name());
}

std::optional<QString> mimeTypeForFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists() || info.isDir()) return std::nullopt;
    const QMimeType mime = QMimeDatabase().mimeTypeForFile(info);
    if (!mime.isValid() || mime.isDefault()) return std::nullopt;
    return mime.name();
}

std::optional<QString> contentTypeForFile(const QString& path)
{
    const QFileInfo info(path);
    if (info.isDir()) return folder;
    const std::optional<QString> mime = mimeTypeForFile(path);
    if (!mime) return std::nullopt;
    return typeForMimeType(*mime).value_or(data);
}

bool conformsToImage(const QString& uniformType)
{
    if (uniformType == image) return true;
    const std::optional<QString> mime = mimeTypeForType(uniformType);
    return mime && mime->startsWith(QLatin1String("image/"));
}

}  // namespace UniformTypes
