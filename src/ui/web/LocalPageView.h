#pragma once

#include <QJsonValue>
#include <QStringList>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <functional>

#include "ui/WebModule.h"

class QWebEngineProfile;
class LocalPageBridge;
class LocalPageSchemeHandler;

// A web view for our own pages: everything it loads comes from one folder, served through our
// URL scheme, which answers only files inside that folder (Qt's file URLs would let a page read
// any file). The profile (one for all our pages: LocalPageProfile.h) is off the record, scripts
// cannot open windows, and requests to any other scheme or host, remote addresses included, are
// refused. The page reaches the application through window.webkit.messageHandlers.<name>.
// postMessage(body) for each bridge name given, in the main frame only; every message is outside
// input to be checked by whoever receives it.
//
// The page of a local page view: navigations stay on the view's own origin, and scripts open no
// windows. Rules make a stricter page; a page made ahead (LocalPageProfile's standby) takes its
// host and rules when a view takes it.
class LocalPage : public QWebEnginePage {
    Q_OBJECT

public:
    struct Rules {
        // Replaces the own-origin check for navigations when set.
        std::function<bool(const QUrl& url, NavigationType type, bool isMainFrame)> acceptsNavigation;
        // The page's file chooser when set.
        std::function<QStringList(FileSelectionMode mode)> chooseFiles;
        // No script dialogs; console lines dropped.
        bool quiet = false;
    };

    LocalPage(QWebEngineProfile* profile, QString pageHost, QObject* parent);
    const QString& pageHost() const { return m_pageHost; }
    // Before the page's first load.
    void setPageHost(const QString& pageHost) { m_pageHost = pageHost; }
    void setRules(Rules rules) { m_rules = std::move(rules); }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
    void javaScriptAlert(const QUrl& origin, const QString& message) override;
    bool javaScriptConfirm(const QUrl& origin, const QString& message) override;
    bool javaScriptPrompt(const QUrl& origin, const QString& message, const QString& defaultValue,
                          QString* result) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                  const QString& source) override;
    QStringList chooseFiles(FileSelectionMode mode, const QStringList& oldFiles,
                            const QStringList& acceptedMimeTypes) override;

private:
    QString m_pageHost;
    Rules m_rules;
};

// A view holds a whole browser renderer (about 250 MB): close it when its window hides.
class LocalPageView : public QWebEngineView, public LocalPageWidget {
    Q_OBJECT

public:
    static inline const QString scheme = QStringLiteral("quivyx-page");
    static inline const QString host = QStringLiteral("local");

    // Before the application object exists: registers the scheme, shares the GL contexts the web
    // engine needs and keeps it off the GPU (our pages are small and static; software rendering
    // spares a GPU process and works on any display), and puts our factories in the registry.
    // Programs that link the engine anyway (tests) call it; the application loads the web part.
    static void prepareProcess();
    // Before any view or profile exists (also after the application object).
    static void registerScheme();
    // Before the first view: views draw with Qt Quick's software renderer. The engine composites
    // in software anyway (no GPU process); the OpenGL path only copied its frames into a context
    // of each view and each window, whose set-up (shaders compiled on the CPU) cost more than
    // the rest of a window.
    static void prepareRendering();
    static void installFactories(WebModule::Registry& registry);
    // The event the application sends its widgets when its appearance changed.
    static void setAppearanceEventType(int type);

    // folder: a file-system folder or a Qt resource folder (":/...").
    LocalPageView(const QString& folder, const QStringList& bridgeNames, QWidget* parent = nullptr);
    // A view whose pages have an origin of their own (pageHost: a host name), and whose page is
    // made by the caller.
    using PageFactory = std::function<LocalPage*(QWebEngineProfile* profile, const QString& pageHost, QObject* parent)>;
    LocalPageView(const QString& folder, const QString& pageHost, const QStringList& bridgeNames,
                  const PageFactory& makePage, QWidget* parent = nullptr);
    ~LocalPageView() override;

    const QString& folder() const { return m_folder; }
    // quivyx-page://local/<relativePath>#<fragment>.
    static QUrl pageUrl(const QString& relativePath, const QString& fragment = QString());
    // Whether the URL names a file of this view's scheme (the only navigations allowed).
    static bool isPageUrl(const QUrl& url);
    // The same for this view's own host.
    QUrl ownPageUrl(const QString& relativePath, const QString& fragment = QString()) const;
    bool isOwnPageUrl(const QUrl& url) const;
    static bool isPageUrl(const QUrl& url, const QString& pageHost);
    const QString& pageHost() const { return m_pageHost; }

    // A script run at document creation in the main frame, before the page's own scripts. Set it
    // before loading.
    void setDocumentStartScript(const QString& source) override;
    void loadPage(const QString& relativePath, const QString& fragment = QString()) override;
    // Runs a script in the page without waiting for its result.
    void evaluate(const QString& source) override;
    QWidget* widget() override { return this; }
    void setHandlers(Handlers handlers) override { m_handlers = std::move(handlers); }
    void stop() override { QWebEngineView::stop(); }

signals:
    // A message the page posted to the named bridge handler.
    void messageReceived(const QString& bridgeName, const QJsonValue& body);
    void effectiveAppearanceChanged();
    // The page's renderer ended on its own (a crash or the system reclaiming memory).
    void renderProcessTerminated();

protected:
    bool event(QEvent* event) override;

private:
    QString m_folder;
    QString m_pageHost;
    QStringList m_bridgeNames;
    QWebEngineProfile* m_profile = nullptr;
    LocalPageSchemeHandler* m_schemeHandler = nullptr;
    LocalPageBridge* m_bridge = nullptr;
    Handlers m_handlers;
};
