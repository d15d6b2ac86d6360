#pragma once

#include <QString>

// The comparison form of a lenient manifest spelling: lower-cased, letters and digits only, so
// "File Action", "file-action" and "FILE_ACTION" all read "fileaction".
QString normalizedEnumToken(const QString& text);
