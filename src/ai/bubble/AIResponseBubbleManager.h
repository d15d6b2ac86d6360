#pragma once

#include "ai/model/AIResponseBubbleChatRecord.h"
#include "ai/model/AIResponseBubbleConfiguration.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class AIResponseBubbleController;
#include <QMenu>
class QWidget;

// The bubbles of the plug-ins: one per plug-in, handed to each new session of that plug-in, and
// the plug-ins' chats of this run, which the history menu restores. Main thread only.
class AIResponseBubbleManager : public QObject {
    Q_OBJECT
public:
    struct Session {
        QString pluginIdentifier;
        std::unique_ptr<AIResponseBubbleController> controller;
        QString historySessionID;
    };
    // One stored chat: its exchanges in order.
    struct StoredChat {
        QString historySessionID;
        QString title;
        QDateTime date;
        std::vector<AIResponseBubbleChatRecord> records;
    };

    AIResponseBubbleManager();
    ~AIResponseBubbleManager() override;

    std::map<QString, Session> sessions;
    QHash<QString, QString> sessionIDsByPlugin;

    // A session ended (its bubble closed): the runtime unregisters it and releases an idle host.
    std::function<void(const QString& sessionID, const QString& pluginID)> onSessionEnded;
    // A plug-in's open bubble was taken over by a new session; the earlier one's entry goes.
    std::function<void(const QString& previousSessionID, const QString& pluginID)> onSessionReplaced;

    void showSession(const QString& sessionID, const QString& pluginID, const QString& pluginName,
                     std::optional<QPointF> anchor, const QVariantMap& options,
                     std::function<void(const QVariantMap&)> eventHandler);
    void updateSession(const QString& sessionID, const QVariantMap& options);
    AIResponseBubbleController* controller(const QString& sessionID) const;

    QList<StoredChat> storedChats(const QString& pluginID) const { return m_chats.value(pluginID); }
    void showHistoryMenu(const QString& sessionID, QWidget* anchor);
    void restoreFromHistoryMenu(const QString& pluginID, const QString& historySessionID);
    void clearHistory(const QString& pluginID);
    QMenu* historyMenu() const { return m_menu; }
    // The text of a history menu item: the title, a middle dot and the date.
    static QString historyItemTitle(const StoredChat& chat);

private:
    void endSession(const QString& sessionID);
    void recordExchange(Session& session, const AIResponseBubbleUpdate& update);
    QHash<QString, QList<StoredChat>> m_chats;  // newest first
    QPointer<QMenu> m_menu;
};
