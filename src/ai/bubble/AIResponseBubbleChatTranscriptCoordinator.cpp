#include "ai/bubble/AIResponseBubbleChatTranscriptCoordinator.h"

#include "ai/bubble/AIResponseBubbleDisplayText.h"
#include "ai/bubble/AIResponseBubbleDisplayTextView.h"
#include "ai/bubble/AIResponseBubbleFrameCommitScheduler.h"
#include "ai/bubble/AIResponseBubblePalette.h"
#include "ai/bubble/AIResponseBubbleTextScrollView.h"

#include <QPainter>
#include <QScrollBar>
#include <cmath>

namespace {
// A chat row: user messages sit on a tinted card at the right, answers run full width.
class TranscriptRowView : public AIResponseBubbleDisplayTextView {
public:
    using AIResponseBubbleDisplayTextView::AIResponseBubbleDisplayTextView;
    bool isUser = false;
    Appearance appearance;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        if (isUser) {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            QColor fill = AIResponseBubblePalette::at(AIResponseBubblePalette::accent(),
                                                      isDarkAppearance(appearance) ? 0.26 : 0.12);
            p.setPen(Qt::NoPen);
            p.setBrush(fill);
            p.drawRoundedRect(QRectF(rect()), 12, 12);
        }
        AIResponseBubbleDisplayTextView::paintEvent(event);
    }
};

constexpr double transcriptUserInset = 10;
constexpr double transcriptUserMargin = 48;
}  // namespace

AIResponseBubbleChatTranscriptCoordinator::AIResponseBubbleChatTranscriptCoordinator(
    AIResponseBubbleChatTranscriptListView* listView, AIResponseBubbleTextScrollView* scrollView,
    std::function<bool()> isHighFrequencyUpdate, std::function<Appearance()> appearanceProvider)
    : m_listView(listView),
      m_scrollView(scrollView),
      m_isHighFrequencyUpdate(std::move(isHighFrequencyUpdate)),
      m_appearanceProvider(std::move(appearanceProvider))
{}

AIResponseBubbleChatTranscriptCoordinator::~AIResponseBubbleChatTranscriptCoordinator() = default;

AIResponseBubbleFrameCommitScheduler& AIResponseBubbleChatTranscriptCoordinator::frameCommitScheduler()
{
    if (!m_scheduler)
        m_scheduler = std::make_unique<AIResponseBubbleFrameCommitScheduler>(
            AIResponseBubbleSharedFrameTicker::shared(), 1.0 / 60.0, [this] { flushPendingRender(); });
    return *m_scheduler;
}

double AIResponseBubbleChatTranscriptCoordinator::renderInterval(qsizetype n)
{
    if (n < 4000) return 0.05;
    if (n < 12000) return 1.0 / 12.0;
    if (n < 30000) return 0.125;
    return 0.2;
}

void AIResponseBubbleChatTranscriptCoordinator::reset()
{
    messages.clear();
    if (m_scheduler) m_scheduler->cancel();
    pendingRenderContext.reset();
    pendingScrollToBottom = false;
    for (auto& row : m_rows) delete row.view;
    m_rows.clear();
    contentHeight = 0;
    if (m_listView) m_listView->resize(m_listView->width(), 1);
}

void AIResponseBubbleChatTranscriptCoordinator::setMessages(const std::vector<AIResponseBubbleChatMessage>& list,
                                                            bool highFrequency, qsizetype utf16Count)
{
    reset();
    for (const auto& m : list)
        if (!m.text.trimmed().isEmpty()) messages.push_back(m);
    render(highFrequency, utf16Count);
}

void AIResponseBubbleChatTranscriptCoordinator::seedMessagesIfEmpty(const QString& userPrompt, const QString& response)
{
    if (!messages.empty()) return;
    if (auto p = userPrompt.trimmed(); !p.isEmpty())
        messages.push_back({QUuid::createUuid(), AIResponseBubbleChatRole::user, p});
    if (auto r = response.trimmed(); !r.isEmpty())
        messages.push_back({QUuid::createUuid(), AIResponseBubbleChatRole::assistant, r});
}

void AIResponseBubbleChatTranscriptCoordinator::appendUserMessage(const QString& text, bool renderNow,
                                                                  bool highFrequency, qsizetype utf16Count)
{
    QString t = text.trimmed();
    if (t.isEmpty()) return;
    if (!messages.empty() && messages.back().role == AIResponseBubbleChatRole::user && messages.back().text == t)
        return;
    messages.push_back({QUuid::createUuid(), AIResponseBubbleChatRole::user, t});
    if (renderNow) {
        pendingRenderContext = RenderContext{highFrequency, utf16Count};
        flushPendingRender();
    }
}

void AIResponseBubbleChatTranscriptCoordinator::upsertLastAssistantMessage(const QString& text)
{
    if (!messages.empty() && messages.back().role == AIResponseBubbleChatRole::assistant) {
        messages.back().text = text;
        return;
    }
    messages.push_back({QUuid::createUuid(), AIResponseBubbleChatRole::assistant, text});
}

void AIResponseBubbleChatTranscriptCoordinator::upsertExchange(const QString& responseText, const QString& userPrompt,
                                                               bool highFrequency, qsizetype utf16Count)
{
    if (QString p = userPrompt.trimmed(); !p.isEmpty()) {
        bool present = std::any_of(messages.begin(), messages.end(), [&](const auto& m) {
            return m.role == AIResponseBubbleChatRole::user && m.text == p;
        });
        if (!present) messages.push_back({QUuid::createUuid(), AIResponseBubbleChatRole::user, p});
    }
    upsertLastAssistantMessage(responseText);
    scheduleRender(true, false, highFrequency, utf16Count);
}

void AIResponseBubbleChatTranscriptCoordinator::scheduleRender(bool toBottom, bool immediate, bool highFrequency,
                                                               qsizetype utf16Count)
{
    pendingScrollToBottom = pendingScrollToBottom || toBottom;
    pendingRenderContext = RenderContext{highFrequency, utf16Count};
    if (!highFrequency || immediate) {
        flushPendingRender();
        return;
    }
    auto& scheduler = frameCommitScheduler();
    scheduler.hasPendingCommit = true;
    scheduler.scheduleFallbackCommit(renderInterval(utf16Count));
}

void AIResponseBubbleChatTranscriptCoordinator::flushPendingRender()
{
    if (m_scheduler) m_scheduler->cancel();
    if (!pendingRenderContext) return;
    RenderContext context = *pendingRenderContext;
    pendingRenderContext.reset();
    render(context.isHighFrequencyUpdate, context.responseTextUTF16Count);
    if (pendingScrollToBottom) {
        pendingScrollToBottom = false;
        scrollToBottom();
    }
    if (onDidRender) onDidRender();
}

void AIResponseBubbleChatTranscriptCoordinator::render(bool, qsizetype)
{
    layoutRows();
}

void AIResponseBubbleChatTranscriptCoordinator::invalidateAllRows()
{
    for (auto& row : m_rows) row.signature = 0;
}

void AIResponseBubbleChatTranscriptCoordinator::scrollToBottom()
{
    if (!m_scrollView || !m_listView) return;
    double clip = m_scrollView->viewport()->height();
    m_scrollView->verticalScrollBar()->setValue(int(std::max(0.0, m_listView->height() + 5 - clip)));
}

void AIResponseBubbleChatTranscriptCoordinator::layoutRows()
{
    if (!m_listView) return;
    Appearance appearance = m_appearanceProvider ? m_appearanceProvider() : Appearance::aqua();
    double width = std::max(100, m_listView->width());
    if (m_scrollView) width = std::max(width, double(m_scrollView->viewport()->width()));
    // Rows of messages that are gone go away; the others are kept and re-laid only when dirty.
    std::vector<Row> rows;
    for (const auto& message : messages) {
        auto it = std::find_if(m_rows.begin(), m_rows.end(), [&](const Row& r) { return r.id == message.id; });
        Row row;
        if (it != m_rows.end()) {
            row = *it;
            it->view = nullptr;
        } else {
            row.id = message.id;
            auto* view = new TranscriptRowView(m_listView);
            view->show();
            row.view = view;
        }
        auto* view = static_cast<TranscriptRowView*>(row.view);
        bool user = message.role == AIResponseBubbleChatRole::user;
        view->isUser = user;
        view->appearance = appearance;
        AIResponseBubbleDisplayTextStyle style;
        style.fontSize = 13.5;
        style.textColor = AIResponseBubblePalette::primaryText(appearance);
        style.lineSpacing = 4;
        double inset = user ? transcriptUserInset : 0;
        style.contentInsets = {user ? 8.0 : 2.0, inset, user ? 8.0 : 2.0, inset};
        double rowWidth = user ? std::max(100.0, width - transcriptUserMargin) : width;
        quint64 signature = style.signature() ^ quint64(rowWidth * 10);
        if (row.text != message.text || row.signature != signature) {
            view->textLayout = buildDisplayTextLayout(message.text, style, rowWidth);
            if (user && view->textLayout->textWidth + 2 * inset < rowWidth) {
                rowWidth = view->textLayout->textWidth + 2 * inset + 1;
                view->textLayout = buildDisplayTextLayout(message.text, style, rowWidth);
            }
            view->textColor = style.textColor;
            view->copyableText = message.text;
            view->revalidateSelection();
            row.text = message.text;
            row.signature = signature;
            row.width = rowWidth;
            row.height = std::ceil(view->textLayout->contentHeight);
        }
        rows.push_back(row);
    }
    for (auto& old : m_rows) delete old.view;
    m_rows = std::move(rows);
    double y = topInset;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const Row& row = m_rows[i];
        bool user = static_cast<TranscriptRowView*>(row.view)->isUser;
        double x = user ? width - row.width : 0;
        row.view->setGeometry(int(x), int(y), int(std::ceil(row.width)), int(row.height));
        y += row.height + (i + 1 < m_rows.size() ? rowSpacing : 0);
    }
    contentHeight = m_rows.empty() ? 0 : y;
    m_listView->resize(int(width), std::max(1, int(std::ceil(contentHeight))));
}
