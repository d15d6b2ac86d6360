#pragma once

#include "plugins/format/QuivyxSourceHeader.h"
#include "plugins/format/QuivyxSourceLimits.h"
#include "plugins/format/QuivyxSourcePackage.h"

#include <QByteArray>
#include <QUrl>

// Moves a plug-in between its packaged form (a ZIP archive, possibly inside one top folder and with
// macOS metadata entries) and its source document. Every failure is a QuivyxSourceError.
namespace QuivyxSourceArchiveConverter {

// The archive's files relative to the folder that holds its single manifest.json, checked by every
// rule of the format (declared sizes before anything is inflated).
QuivyxSourceFileMap filesFromArchive(const QUrl& archiveUrl, const QuivyxSourceLimits& limits);

QByteArray sourceFromArchive(const QUrl& archiveUrl, QuivyxSourceProfile profile,
                             QuivyxSourceDocumentState documentState, const QuivyxSourceLimits& limits);

QByteArray archiveFromSource(const QByteArray& source, const QuivyxSourceLimits& limits);

}  // namespace QuivyxSourceArchiveConverter
