#pragma once

#include <QList>
#include <QString>

#include <optional>

// Uniform type names and their MIME types: one table for the pasteboard and for files. Types the
// table does not name go by their MIME name, so nothing is lost on the way back and forth.
namespace UniformTypes {

inline const QString data = QStringLiteral("public.data");
inline const QString folder = QStringLiteral("public.folder");
inline const QString image = QStringLiteral("public.image");

struct Row {
    QString type;
    QString mimeType;
};
// One MIME type per uniform type; the first row of a type is its preferred MIME type.
const QList<Row>& table();

std::optional<QString> mimeTypeForType(const QString& uniformType);
// The uniform type of a MIME type the table knows (aliases of the MIME database included).
std::optional<QString> typeForMimeType(const QString& mimeType);
// The type of files with this extension (no dot, any case) that conforms to public.data: the
// table's name, else the MIME name; absent when the MIME database does not know the extension.
std::optional<QString> typeForFilenameExtension(const QString& extension);
// The file's content type by its name and first bytes: public.folder for a folder, the table's
// name, public.data for a known type the table does not name; absent when nothing is known.
std::optional<QString> contentTypeForFile(const QString& path);
// Its MIME type; absent when the MIME database knows nothing of it (or it is a folder).
std::optional<QString> mimeTypeForFile(const QString& path);
// Whether files of the type are images (public.image and what conforms to it).
bool conformsToImage(const QString& uniformType);

}  // namespace UniformTypes
