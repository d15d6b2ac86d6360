#pragma once

#include <QDir>
#include <QString>

// A path a test's CTest entry hands over in its environment (a folder for grabs, a helper program).
// Kept out of compile definitions: a build folder's absolute path there makes every clone miss the
// compiler cache. Unset (the test run by hand), output goes to the temporary folder, never to the
// working directory.
inline QString testEnvironmentPath(const char* variable)
{
    const QString path = qEnvironmentVariable(variable);
    if (!path.isEmpty()) return path;
    return QDir::tempPath() + QStringLiteral("/quivyx-") + QString::fromLatin1(variable).toLower();
}
