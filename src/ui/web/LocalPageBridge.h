#pragma once

#include <QJsonValue>
#include <QObject>
#include <QStringList>

// The object the page's bridge script talks to over the web channel.
class LocalPageBridge : public QObject {
    Q_OBJECT

public:
    explicit LocalPageBridge(QStringList names, QObject* parent = nullptr) : QObject(parent), m_names(std::move(names))
    {}

    // The script that defines window.webkit.messageHandlers for the given names, in documents of
    // the given origin host only.
    static QString bridgeScript(const QStringList& names, const QString& pageHost = QStringLiteral("local"));

    Q_INVOKABLE void postMessage(const QString& name, const QJsonValue& body)
    {
        // Only the names this page was given; anything else came from a script playing tricks.
        if (m_names.contains(name)) emit messageReceived(name, body);
    }

signals:
    void messageReceived(const QString& name, const QJsonValue& body);

private:
    QStringList m_names;
};
