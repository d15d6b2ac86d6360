#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <optional>

// Where the shell's pages are shown: a process of its own (WebHostProcess), so the shell never
// maps the web engine, keeps its small memory, and lives on when a page or the engine fails.
// The shell hands each window its plug-in, folder and page; the host answers with the page's
// calls, which the shell routes and answers. Main thread only.
class WebHost : public QObject {
    Q_OBJECT

public:
    struct PluginPage {
        QString windowID;
        QString pluginID;
        // The plug-in's unpacked folder; none shows the missing plug-in's error page.
        std::optional<QString> folder;
        QString name;
        QString htmlPath;
        QJsonObject options;
        // The page's context (selected text, files, locale…).
        QJsonObject context;
    };

    using QObject::QObject;

    // Shows the page in a new window, or brings back the window of that identifier with the
    // new context.
    virtual void display(const PluginPage& page) = 0;
    virtual void evaluate(const QString& windowID, const QString& script) = 0;
    virtual void close(const QString& windowID) = 0;
    // Outside clicks leave the window open while on (counted).
    virtual void hold(const QString& windowID, bool on) = 0;
    // The answer to a page's call: a JSON text of the result, or an error description.
    virtual void answer(const QString& windowID, qint64 call, const std::optional<QString>& resultJson,
                        const std::optional<QString>& error) = 0;
    // The files the user chose in the panel a page asked for (none: cancelled).
    virtual void answerFiles(const QString& windowID, qint64 request, const QStringList& paths) = 0;
    // Starts the engine and a page ahead of the first window, off the shell's main thread.
    virtual void warmUp() = 0;
    virtual bool isOpen(const QString& windowID) const = 0;
    // The native (X11) window that shows the page, once the host has told it: the shell's
    // dialogs for that window are made transient for it.
    virtual std::optional<quint64> nativeWindow(const QString& windowID) const
    {
        Q_UNUSED(windowID);
        return std::nullopt;
    }

    // One of our own pages (LocalPageWidget): made with its folder and bridge names, then told
    // by its identifier ("pageScript", "pageLoad", "pageEvaluate", "pageStop", "pageClose").
    virtual void openPage(const QString& pageID, const QString& folder, const QStringList& bridgeNames) = 0;
    virtual void tellPage(const QString& pageID, const QString& type, const QJsonObject& fields) = 0;

signals:
    // A page's native window, to be embedded; its bridge messages, loads, and its end.
    void pageWindow(const QString& pageID, quint64 windowId);
    void pageMessage(const QString& pageID, const QString& bridgeName, const QJsonValue& body);
    void pageLoaded(const QString& pageID, bool ok);
    void pageEnded(const QString& pageID);
    // A page's API call; answer it with answer().
    void callReceived(const QString& windowID, qint64 call, const QJsonObject& body);
    void windowClosed(const QString& windowID);
    // A page's file input asks for files; answer with answerFiles().
    void filesRequested(const QString& windowID, qint64 request, bool multiple, bool directories);
    // The host ended, crashed or stopped answering: its windows are gone (windowClosed is not
    // sent for them).
    void stoppedUnexpectedly(const QStringList& windowIDs);
};
