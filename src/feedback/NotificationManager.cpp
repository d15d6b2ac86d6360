#include "feedback/NotificationManager.h"

#include "feedback/FeedbackStrings.h"
#include "feedback/ToastController.h"
#include "foundation/Localization.h"
#include "foundation/Queues.h"
#include "platform/InputMonitor.h"
#include "platform/Platform.h"
#include "ui/Appearance.h"
#include "ui/KitWindows.h"
#include "ui/LoadingIndicatorController.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMessageBox>
#include <QWidget>

#include <algorithm>

namespace {

using Severity = NotificationManager::FeedbackSeverity;
using Style = NotificationManager::AlertStyle;

// The screen containing a point: its frame, else its visible frame, screen by screen.
std::optional<ScreenInfo> feedbackScreenContaining(const QList<ScreenInfo>& screens, const QPointF& point)
{
    for (const ScreenInfo& screen : screens)
        if (screen.frame.contains(point) || screen.visibleFrame.contains(point)) return screen;
    return std::nullopt;
}

// A window's screen: the one it overlaps most.
std::optional<ScreenInfo> feedbackScreenOfFrame(const QList<ScreenInfo>& screens, const QRectF& frame)
{
    std::optional<ScreenInfo> best;
    double bestArea = 0;
    for (const ScreenInfo& screen : screens) {
        const QRectF overlap = screen.frame.intersected(frame);
        const double area = overlap.width() * overlap.height();
        if (area > bestArea) {
            bestArea = area;
            best = screen;
        }
    }
    return best;
}

bool feedbackRectsIntersect(const QRectF& a, const QRectF& b)
{
    return a.left() < b.right() && b.left() < a.right() && a.top() < b.bottom() && b.top() < a.bottom();
}

QString feedbackDefaultAlertTitle(Severity severity)
{
    switch (severity) {
    case Severity::success: return localized("Success");
    case Severity::info: return localized("Notice");
    case Severity::warning: return localized("Warning");
    case Severity::error: return localized("Error");
    }
    return {};
}

QColor feedbackSymbolTint(std::optional<Severity> severity, Style style)
{
    const Appearance appearance = AppearanceManager::applicationAppearance();
    Severity effective = Severity::info;
    if (severity)
        effective = *severity;
    else if (style == Style::warning)
        effective = Severity::warning;
    else if (style == Style::critical)
        effective = Severity::error;
    switch (effective) {
    case Severity::success: return SystemColors::color(SystemColors::Name::green, appearance);
    case Severity::info: return SystemColors::color(SystemColors::Name::blue, appearance);
    case Severity::warning: return SystemColors::color(SystemColors::Name::orange, appearance);
    case Severity::error: return SystemColors::color(SystemColors::Name::red, appearance);
    }
    return {};
}

}  // namespace

QPointF feedbackPlacementOrigin(const NotificationPosition& position, const FeedbackPlacementInput& input)
{
    using Kind = NotificationPosition::Kind;
    // 1. The screen.
    std::optional<ScreenInfo> screen;
    switch (position.kind()) {
    case Kind::relativeTo:
        screen = feedbackScreenContaining(input.screens, QPointF(position.rect().left(), position.rect().bottom()));
        break;
    case Kind::windowTopTrailing:
        if (input.hostFrame) {
            screen = feedbackScreenOfFrame(input.screens, *input.hostFrame);
            if (!screen) screen = feedbackScreenContaining(input.screens, input.hostFrame->topLeft());
        }
        break;
    case Kind::center:
    case Kind::topRight:
        if (input.mouseLocation) screen = feedbackScreenContaining(input.screens, *input.mouseLocation);
        if (!screen && input.windowFrame) screen = feedbackScreenOfFrame(input.screens, *input.windowFrame);
        break;
    }
    if (!screen && !input.screens.isEmpty()) screen = input.screens.first();
    if (!screen) return {0, 0};

    // 2, 3. The proposed origin. QRectF's top() is the Cocoa minimum y here, bottom() the maximum.
    const QRectF vf = screen->visibleFrame;
    const double tw = input.windowSize.width();
    const double th = input.windowSize.height();
    double x = 0;
    double y = 0;
    switch (position.kind()) {
    case Kind::relativeTo:
        x = position.rect().left();
        y = position.rect().bottom() + 10;
        break;
    case Kind::windowTopTrailing: {
        const QRectF h = input.hostFrame.value_or(QRectF());
        x = std::max(std::min(h.right() - tw - 20, vf.right() - tw - 20), vf.left() + 20);
        y = std::max(std::min(h.bottom() - th - 20, vf.bottom() - th - 20), vf.top() + 20);
        break;
    }
    case Kind::topRight:
        x = vf.right() - tw - 24;
        y = vf.bottom() - th - 24;
        break;
    case Kind::center:
        x = vf.left() + (vf.width() - tw) / 2;
        y = vf.top() + (vf.height() - th) / 2;
        break;
    }
    if (!(tw > 0 && th > 0)) return {x, y};

    // 4, 5. Clear of the progress panels, then clamped to the visible frame.
    const double m = 14;
    QList<QRectF> relevant;
    for (const QRectF& frame : input.progressPanelFrames)
        if (feedbackRectsIntersect(frame, vf)) relevant << frame;
    auto intersectsSome = [&](const QRectF& r) {
        return std::any_of(relevant.begin(), relevant.end(),
                           [&](const QRectF& f) { return feedbackRectsIntersect(f, r); });
    };
    const QRectF toast(x, y, tw, th);
    if (intersectsSome(toast)) {
        QRectF column;
        QRectF intersecting;
        for (const QRectF& f : relevant) {
            if (f.left() < toast.right() && toast.left() < f.right()) column = column.isNull() ? f : column.united(f);
            if (feedbackRectsIntersect(f, toast)) intersecting = intersecting.isNull() ? f : intersecting.united(f);
        }
        const QRectF u = column.isNull() ? intersecting : column;
        const double cy = u.top() - m - th;
        if (vf.top() + m <= cy) y = cy;
        if (intersectsSome(QRectF(x, y, tw, th))) {
            const double cx = u.left() - m - tw;
            if (vf.left() + m <= cx) x = cx;
        }
    }
    x = std::max(std::min(x, vf.right() - tw - m), vf.left() + m);
    y = std::max(std::min(y, vf.bottom() - th - m), vf.top() + m);
    return {x, y};
}

NotificationManager& NotificationManager::shared()
{
    static NotificationManager* instance = new NotificationManager;
    return *instance;
}

NotificationManager::NotificationManager()
{
    installFeedbackStrings();
    ToastPresenter::install(this);
}

NotificationManager::~NotificationManager()
{
    if (&ToastPresenter::shared() == this) ToastPresenter::install(nullptr);
}

double NotificationManager::defaultToastDuration(FeedbackSeverity severity)
{
    switch (severity) {
    case Severity::success: return 3.0;
    case Severity::info: return 2.0;
    case Severity::warning: return 4.0;
    case Severity::error: return 5.0;
    }
    return 2.0;
}

NotificationManager::AlertStyle NotificationManager::alertStyle(FeedbackSeverity severity)
{
    switch (severity) {
    case Severity::warning: return Style::warning;
    case Severity::error: return Style::critical;
    default: return Style::informational;
    }
}

QString NotificationManager::symbolName(std::optional<FeedbackSeverity> severity, AlertStyle style)
{
    if (severity) {
        switch (*severity) {
        case Severity::success: return QStringLiteral("checkmark.circle.fill");
        case Severity::info: return QStringLiteral("info.circle.fill");
        case Severity::warning: return QStringLiteral("exclamationmark.triangle.fill");
        case Severity::error: return QStringLiteral("xmark.circle.fill");
        }
    }
    if (style == Style::warning) return QStringLiteral("exclamationmark.triangle.fill");
    if (style == Style::critical) return QStringLiteral("xmark.circle.fill");
    return QStringLiteral("info.circle.fill");
}

void NotificationManager::presentFeedback(const FeedbackRequest& request)
{
    QPointer<NotificationManager> self(this);
    MainQueue::async([self, request] {
        if (self) self->routeFeedback(request);
    });
}

void NotificationManager::routeFeedback(const FeedbackRequest& request)
{
    const bool severe = request.severity == Severity::warning || request.severity == Severity::error;
    const bool alert = request.presentation == FeedbackPresentation::alert ||
                       (request.presentation == FeedbackPresentation::automatic && severe);
    if (alert) {
        presentAlert(request, request.title.value_or(feedbackDefaultAlertTitle(request.severity)));
        return;
    }
    NotificationPosition position = NotificationPosition::topRight;
    if (request.position)
        position = *request.position;
    else if (request.sourceWindow)
        position = NotificationPosition::windowTopTrailing(request.sourceWindow);
    showToast(request.title, request.message, alertStyle(request.severity), request.severity,
              request.duration.value_or(defaultToastDuration(request.severity)), position);
}

QString NotificationManager::cleanedAlertMessage(const QString& message, const QString& title)
{
    QString cleaned = message.trimmed();
    if (cleaned.isEmpty()) return cleaned;
    for (const QString& separator : {QStringLiteral(": "), QStringLiteral(":"), QStringLiteral("："),
                                     QStringLiteral(" - "), QStringLiteral(" – "), QStringLiteral("—")}) {
        const QString prefix = title + separator;
        if (cleaned.startsWith(prefix)) return cleaned.mid(prefix.size()).trimmed();
    }
    return cleaned;
}

namespace {

// Alert texts carry plug-in names and messages: never read as rich text.
void showPlainAlertTexts(QMessageBox& box)
{
    box.setTextFormat(Qt::PlainText);
    for (QLabel* label : box.findChildren<QLabel*>()) label->setTextFormat(Qt::PlainText);
}

}  // namespace

void NotificationManager::presentAlert(const FeedbackRequest& request, const QString& title)
{
    closeCurrentTextToast();
    closeUnpinnedMediaToasts();
    Alert alert;
    alert.messageText = title;
    const QString informative = cleanedAlertMessage(request.message, title);
    if (!informative.isEmpty() && informative != title) alert.informativeText = informative;
    alert.style = alertStyle(request.severity);
    alert.buttonTitle = localized("OK");
    if (request.sourceWindow && request.sourceWindow->isVisible()) alert.sheetWindow = request.sourceWindow;
    if (alertRunner) {
        alertRunner(alert);
        return;
    }
    QMessageBox::Icon icon = alert.style == Style::critical  ? QMessageBox::Critical
                             : alert.style == Style::warning ? QMessageBox::Warning
                                                             : QMessageBox::Information;
    if (alert.sheetWindow) {
        alert.sheetWindow->activateWindow();
        alert.sheetWindow->raise();
        auto* box =
            new QMessageBox(icon, alert.messageText, alert.messageText, QMessageBox::NoButton, alert.sheetWindow);
        box->setAttribute(Qt::WA_DeleteOnClose);
        if (alert.informativeText) box->setInformativeText(*alert.informativeText);
        showPlainAlertTexts(*box);
        box->addButton(alert.buttonTitle, QMessageBox::AcceptRole);
        box->setWindowModality(Qt::WindowModal);
        box->open();
        return;
    }
    QMessageBox box(icon, alert.messageText, alert.messageText);
    if (alert.informativeText) box.setInformativeText(*alert.informativeText);
    showPlainAlertTexts(box);
    box.addButton(alert.buttonTitle, QMessageBox::AcceptRole);
    box.activateWindow();
    box.exec();
}

void NotificationManager::showToast(const std::optional<QString>& title, const QString& message, AlertStyle alertStyle,
                                    std::optional<FeedbackSeverity> severity, double duration,
                                    NotificationPosition position)
{
    QPointer<NotificationManager> self(this);
    MainQueue::async([self, title, message, alertStyle, severity, duration, position] {
        if (self) self->presentToastNow(title, message, alertStyle, severity, duration, position);
    });
}

void NotificationManager::showToast(ToastKind kind, const std::optional<QString>& title, const QString& message,
                                    double duration, NotificationPosition position)
{
    const Severity severity = kind == ToastKind::success   ? Severity::success
                              : kind == ToastKind::warning ? Severity::warning
                              : kind == ToastKind::error   ? Severity::error
                                                           : Severity::info;
    showToast(title, message, alertStyle(severity), severity, duration, position);
}

void NotificationManager::presentToastNow(const std::optional<QString>& title, const QString& message, AlertStyle style,
                                          std::optional<FeedbackSeverity> severity, double duration,
                                          NotificationPosition position)
{
    closeCurrentTextToast();
    m_currentTextToast = std::make_unique<ToastController>(title, message, symbolName(severity, style),
                                                           feedbackSymbolTint(severity, style));
    m_currentTextToast->show(toastOrigin(position, m_currentTextToast->window()), duration);
}

void NotificationManager::closeCurrentTextToast()
{
    if (m_currentTextToast) m_currentTextToast->close();
    m_currentTextToast.reset();
}

void NotificationManager::showLoadingIndicator(NotificationPosition position, std::function<void()> onCancel)
{
    QPointer<NotificationManager> self(this);
    MainQueue::async([self, position, onCancel = std::move(onCancel)]() mutable {
        if (!self) return;
        self->closeCurrentTextToast();
        self->closeUnpinnedMediaToasts();
        if (!self->m_loadingIndicator) self->m_loadingIndicator = std::make_unique<LoadingIndicatorController>();
        const QPointF origin = self->toastOrigin(position, self->m_loadingIndicator->window());
        self->m_loadingIndicator->show(std::move(onCancel), origin);
    });
}

void NotificationManager::hideLoadingIndicator()
{
    QPointer<NotificationManager> self(this);
    MainQueue::async([self] {
        if (!self || !self->m_loadingIndicator) return;
        self->m_loadingIndicator->hide();
    });
}

QPointF NotificationManager::toastOrigin(const NotificationPosition& position, QWidget* window) const
{
    FeedbackPlacementInput input;
    if (WindowServer* server = Platform::current().windowServer) input.screens = server->screens();
    if (InputMonitor* monitor = Platform::current().inputMonitor) input.mouseLocation = monitor->mouseLocation();
    if (window) {
        input.windowSize = window->size();
        input.windowFrame = KitWindows::frameInCocoa(window);
    }
    if (position.kind() == NotificationPosition::Kind::windowTopTrailing && position.window())
        input.hostFrame = KitWindows::frameInCocoa(position.window());
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->objectName().startsWith(QLatin1String("toolbar.progress.panel.")))
            input.progressPanelFrames << KitWindows::frameInCocoa(top);
    return feedbackPlacementOrigin(position, input);
}

std::optional<NotificationManager::FeedbackSeverity> NotificationManager::parseFeedbackSeverity(const QVariant& value)
{
    if (value.typeId() != QMetaType::QString) return std::nullopt;
    const QString word = value.toString().trimmed().toLower();
    static const QList<QPair<QStringList, Severity>> table = {
        {{"success", "ok", "done", "completed", "complete", "saved"}, Severity::success},
        {{"info", "notice", "message"}, Severity::info},
        {{"warning", "warn"}, Severity::warning},
        {{"error", "failure", "failed", "danger"}, Severity::error},
    };
    for (const auto& [words, severity] : table)
        if (words.contains(word)) return severity;
    return std::nullopt;
}

NotificationManager::FeedbackSeverity NotificationManager::resolveFeedbackSeverity(
    const std::optional<QString>& title, const std::optional<QString>& message, const QVariant& value)
{
    if (auto parsed = parseFeedbackSeverity(value)) return *parsed;
    QStringList parts;
    if (title) parts << *title;
    if (message) parts << *message;
    const QString text = parts.join(QLatin1Char(' ')).toLower();
    static const QList<QPair<QStringList, Severity>> table = {
        {{QStringLiteral("失败"), QStringLiteral("错误"), QStringLiteral("异常"), QStringLiteral("无法"),
          QStringLiteral("不能"), "fail", "failed", "failure", "error"},
         Severity::error},
        {{QStringLiteral("成功"), QStringLiteral("完成"), QStringLiteral("已保存"), QStringLiteral("已复制"), "success",
          "succeeded", "done", "completed", "saved", "copied"},
         Severity::success},
        {{QStringLiteral("警告"), QStringLiteral("注意"), "warning", "warn"}, Severity::warning},
    };
    for (const auto& [words, severity] : table)
        for (const QString& word : words)
            if (text.contains(word)) return severity;
    return Severity::info;
}

QList<ResultWindowController*> NotificationManager::activeMediaToasts() const
{
    QList<ResultWindowController*> list;
    for (const auto& controller : m_activeMediaToasts)
        if (controller) list << controller.data();
    return list;
}

void NotificationManager::addActiveMediaToast(ResultWindowController* controller)
{
    if (!controller) return;
    for (const auto& existing : m_activeMediaToasts)
        if (existing == controller) return;
    m_activeMediaToasts << controller;
    if (QWidget* window = controller->window()) window->installEventFilter(this);
}

void NotificationManager::closeUnpinnedMediaToasts()
{
    for (ResultWindowController* controller : activeMediaToasts()) {
        auto* pinnable = dynamic_cast<PinnableWindowController*>(controller);
        if (pinnable && pinnable->isPinned()) continue;
        if (QWidget* window = controller->window()) window->close();
    }
}

bool NotificationManager::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Close && watched->isWidgetType())
        handleWindowWillClose(static_cast<QWidget*>(watched));
    return QObject::eventFilter(watched, event);
}

void NotificationManager::handleWindowWillClose(QWidget* window)
{
    // The presenter holds its media windows until they close.
    for (const auto& controller : m_activeMediaToasts)
        if (controller && controller->window() == window) controller->deleteLater();
    m_activeMediaToasts.erase(std::remove_if(m_activeMediaToasts.begin(), m_activeMediaToasts.end(),
                                             [window](const QPointer<ResultWindowController>& controller) {
                                                 return !controller || controller->window() == window;
                                             }),
                              m_activeMediaToasts.end());
    if (m_currentToast && m_currentToast->window() == window) m_currentToast = nullptr;
}
