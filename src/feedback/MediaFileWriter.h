#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

// Saves a result's media where the user chose. Every write goes to a temporary file beside the
// destination and is renamed into place, so a failed write leaves an existing file as it was and
// saving over the source never deletes it. A remote source is downloaded through the one HTTP
// client; an answer other than 2xx is a failure.
namespace MediaFileWriter {
struct Outcome {
    bool ok = false;
    QString error;  // the failure's description
    enum class Stage { none, write, download, move } stage = Stage::none;
};
Outcome writeBytes(const QByteArray& bytes, const QString& destinationPath);
Outcome copyFile(const QString& sourcePath, const QString& destinationPath);
QCoro::Task<Outcome> download(QUrl url, QString destinationPath);
}  // namespace MediaFileWriter
