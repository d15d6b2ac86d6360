#pragma once

#include <QString>
#include <QWebEngineUrlSchemeHandler>

// Answers requests of the local page scheme with files inside one folder; anything else (a path
// leaving the folder, a symbolic link pointing out of it, a folder, a missing file, a method other
// than GET) is not found.
class LocalPageSchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT

public:
    explicit LocalPageSchemeHandler(QString folder, QObject* parent = nullptr);

    // The file a URL path names, or an empty string when it is not a readable file inside the folder.
    QString resolve(const QString& urlPath) const;

    void requestStarted(QWebEngineUrlRequestJob* job) override;

private:
    QString m_folder;  // canonical (file system) or cleaned (resource) path, without trailing "/"
};
