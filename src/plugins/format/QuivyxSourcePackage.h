#pragma once

#include "plugins/format/QuivyxSourceHeader.h"

#include <QByteArray>
#include <QMap>
#include <QString>

// A plug-in's files: relative path ("/"-separated, NFC) to bytes.
using QuivyxSourceFileMap = QMap<QString, QByteArray>;

// A decoded source document: its header and the files it carries.
struct QuivyxSourcePackage {
    QuivyxSourceHeader header;
    QuivyxSourceFileMap files;

    bool operator==(const QuivyxSourcePackage&) const = default;
};
