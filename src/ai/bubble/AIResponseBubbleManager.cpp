#include "ai/bubble/AIResponseBubbleManager.h"

#include "ai/bubble/AIResponseBubbleChatTranscriptCoordinator.h"
#include "ai/bubble/AIResponseBubbleController.h"
#include "foundation/Localization.h"
#include "foundation/Queues.h"
#include "foundation/Scheduler.h"

#include <QLocale>
#include <QMenu>
#include <QUuid>

AIResponseBubbleManager::AIResponseBubbleManager() = default;

AIResponseBubbleManager::~AIResponseBubbleManager()
{
    for (auto& [id, session] : sessions)
        if (session.controller) session.controller->onDidClose = {};
    delete m_menu;
}

AIResponseBubbleController* AIResponseBubbleManager::controller(const QString& sessionID) const
{
    auto it = sessions.find(sessionID);
    return it == sessions.end() ? nullptr : it->second.controller.get();
}

void AIResponseBubbleManager::showSession(const QString& sessionID, const QString& pluginID, const QString& pluginName,
                                          std::optional<QPointF> anchor, const QVariantMap& options,
                                          std::function<void(const QVariantMap&)> eventHandler)
{
    Q_ASSERT(MainQueue::isCurrent());
    bool pinned = AIResponseBubbleConfiguration::storedPinnedPreference();
    AIResponseBubbleConfiguration configuration =
        AIResponseBubbleConfiguration::fromOptions(options, pluginName, pinned);
    QPointer<AIResponseBubbleManager> self(this);
    auto wire = [self, sessionID, eventHandler](AIResponseBubbleController& controller) {
        controller.onEvent = eventHandler;
        controller.onShowHistory = [self, sessionID](QWidget* anchorView) {
            if (self) self->showHistoryMenu(sessionID, anchorView);
        };
        controller.onDidClose = [self, sessionID] {
            if (self)
                MainQueue::async([self, sessionID] {
                    if (self) self->endSession(sessionID);
                });
        };
    };

    if (QString previous = sessionIDsByPlugin.value(pluginID); !previous.isEmpty() && sessions.count(previous)) {
        auto node = sessions.extract(previous);
        Session session = std::move(node.mapped());
        wire(*session.controller);
        session.historySessionID.clear();
        session.controller->resetForNewRequest(configuration);
        sessions.emplace(sessionID, std::move(session));
        sessionIDsByPlugin.insert(pluginID, sessionID);
        if (previous != sessionID && onSessionReplaced) onSessionReplaced(previous, pluginID);
        return;
    }
    Session session;
    session.pluginIdentifier = pluginID;
    session.controller = std::make_unique<AIResponseBubbleController>(configuration, anchor);
    wire(*session.controller);
    AIResponseBubbleController* controller = session.controller.get();
    sessions.emplace(sessionID, std::move(session));
    sessionIDsByPlugin.insert(pluginID, sessionID);
    controller->showBubble();
}

void AIResponseBubbleManager::updateSession(const QString& sessionID, const QVariantMap& options)
{
    auto it = sessions.find(sessionID);
    if (it == sessions.end() || !it->second.controller) return;
    AIResponseBubbleUpdate update = AIResponseBubbleUpdate::fromOptions(options);
    if (update.state == AIResponseBubbleState::ready && update.text && !isBlank(*update.text))
        recordExchange(it->second, update);
    it->second.controller->applyUpdate(update);
}

void AIResponseBubbleManager::recordExchange(Session& session, const AIResponseBubbleUpdate& update)
{
    AIResponseBubbleController& controller = *session.controller;
    // The question is the newest the user asked: a follow-up in the transcript, else the prompt.
    QString question = update.userPrompt.value_or(controller.configuration.userPrompt);
    const auto& messages = controller.chatTranscriptCoordinator().messages;
    for (auto m = messages.rbegin(); m != messages.rend(); ++m) {
        if (m->role != AIResponseBubbleChatRole::user) continue;
        question = m->text;
        break;
    }
    QList<StoredChat>& chats = m_chats[session.pluginIdentifier];
    StoredChat* chat = nullptr;
    for (auto& c : chats)
        if (c.historySessionID == session.historySessionID) chat = &c;
    if (!chat) {
        session.historySessionID = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        StoredChat fresh;
        fresh.historySessionID = session.historySessionID;
        QString firstLine = question.trimmed().section(QLatin1Char('\n'), 0, 0);
        fresh.title = firstLine.isEmpty() ? controller.configuration.title : firstLine.left(40);
        chats.prepend(fresh);
        chat = &chats.front();
    }
    chat->date = Scheduler::shared().now();
    auto& records = chat->records;
    // A repeated final update of the same exchange is stored once.
    if (!records.empty() && records.back().role == AIResponseBubbleChatRole::assistant &&
        records.back().text == *update.text)
        return;
    if (!isBlank(question) &&
        (records.empty() || records.back().role != AIResponseBubbleChatRole::user || records.back().text != question))
        records.push_back({AIResponseBubbleChatRole::user, question});
    records.push_back({AIResponseBubbleChatRole::assistant, *update.text});
}

void AIResponseBubbleManager::endSession(const QString& sessionID)
{
    auto it = sessions.find(sessionID);
    if (it == sessions.end()) return;
    QString pluginID = it->second.pluginIdentifier;
    // The controller may still be running the close that got us here: let it finish first.
    std::shared_ptr<AIResponseBubbleController> dying(it->second.controller.release());
    sessions.erase(it);
    if (sessionIDsByPlugin.value(pluginID) == sessionID) sessionIDsByPlugin.remove(pluginID);
    MainQueue::async([dying] {});
    if (onSessionEnded) onSessionEnded(sessionID, pluginID);
}

QString AIResponseBubbleManager::historyItemTitle(const StoredChat& chat)
{
    return chat.title + QStringLiteral("  ·  ") + QLocale().toString(chat.date, QLocale::ShortFormat);
}

void AIResponseBubbleManager::showHistoryMenu(const QString& sessionID, QWidget* anchor)
{
    auto it = sessions.find(sessionID);
    if (it == sessions.end()) return;
    QString pluginID = it->second.pluginIdentifier;
    const QList<StoredChat> chats = m_chats.value(pluginID);
    if (chats.isEmpty()) {
        it->second.controller->restoreHistorySession({}, std::nullopt);
        return;
    }
    delete m_menu;
    m_menu = new QMenu;
    QPointer<AIResponseBubbleManager> self(this);
    for (const StoredChat& chat : chats) {
        QAction* action = m_menu->addAction(historyItemTitle(chat));
        QString historyID = chat.historySessionID;
        connect(action, &QAction::triggered, this, [self, pluginID, historyID] {
            if (self) self->restoreFromHistoryMenu(pluginID, historyID);
        });
    }
    m_menu->addSeparator();
    QAction* clear = m_menu->addAction(localized("AIBubble_History_ClearAll"));
    connect(clear, &QAction::triggered, this, [self, pluginID] {
        if (self) self->clearHistory(pluginID);
    });
    if (anchor) m_menu->popup(anchor->mapToGlobal(QPoint(0, anchor->height())));
}

void AIResponseBubbleManager::restoreFromHistoryMenu(const QString& pluginID, const QString& historySessionID)
{
    QString sessionID = sessionIDsByPlugin.value(pluginID);
    auto it = sessions.find(sessionID);
    if (it == sessions.end()) return;
    for (const StoredChat& chat : m_chats.value(pluginID)) {
        if (chat.historySessionID != historySessionID) continue;
        it->second.historySessionID = historySessionID;
        it->second.controller->restoreHistorySession(chat.records, chat.title);
        return;
    }
}

void AIResponseBubbleManager::clearHistory(const QString& pluginID)
{
    m_chats.remove(pluginID);
    for (auto& [id, session] : sessions)
        if (session.pluginIdentifier == pluginID) session.historySessionID.clear();
}
