#include "ai/bubble/AIResponseBubblePosterPreviewController.h"

#include "access/ToastPresenter.h"
#include "ai/bubble/AIResponseBubbleIconButton.h"
#include "ai/bubble/AIResponseBubblePalette.h"
#include "foundation/Localization.h"
#include "foundation/Queues.h"
#include "platform/Platform.h"
#include "ui/KitWindows.h"
#include "ui/LayerStyle.h"

#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSaveFile>
#include <QScreen>
#include <QScrollArea>
#include <cmath>
#include <list>
#include <map>

namespace {
constexpr double previewToolbarHeight = 44;
constexpr int previewCacheLimit = 8;

void previewNotice(const QString& message)
{
    MainQueue::async([message] {
        ToastPresenter::shared().showToast(ToastKind::info, std::nullopt, message, 2.0, NotificationPosition::topRight);
    });
}

struct PreviewPosterCache {
    std::map<QString, QByteArray> entries;
    std::list<QString> order;  // least recently used first
};
PreviewPosterCache& previewCache()
{
    static PreviewPosterCache cache;
    return cache;
}

// The preview's window: a light glass card that closes on Escape.
class PreviewPanel : public QWidget {
public:
    PreviewPanel() : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {}
    std::function<void()> onEscape;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Escape) {
            if (onEscape) onEscape();
            return;
        }
        QWidget::keyPressEvent(event);
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        bool reduce = AppearanceManager::reduceTransparency();
        p.fillPath(continuousRoundedRect(QRectF(rect()), 22),
                   reduce ? QColor(248, 249, 251) : QColor(255, 255, 255, 220));
    }
};

quint64 previewFnv(quint64 state, const QByteArray& bytes)
{
    constexpr quint64 prime = 1099511628211ULL;
    for (unsigned char b : bytes) state = (state ^ b) * prime;
    return (state ^ 0xFF) * prime;
}

double previewIntersectionArea(const QRectF& a, const QRectF& b)
{
    double w = std::min(a.right(), b.right()) - std::max(a.left(), b.left());
    double h = std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top());
    return std::max(0.0, w) * std::max(0.0, h);
}
}  // namespace

AIResponseBubblePosterPreviewController::SavePanel& AIResponseBubblePosterPreviewController::savePanel()
{
    static SavePanel panel = [](QWidget* window, std::function<void(std::optional<QString>)> done) {
        auto* dialog = new QFileDialog(window, QString(), QStringLiteral("quivyx-ai-response-poster.png"),
                                       QStringLiteral("PNG (*.png)"));
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setDefaultSuffix(QStringLiteral("png"));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        auto answered = std::make_shared<bool>(false);
        QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [done, answered](const QString& path) {
            *answered = true;
            done(path);
        });
        QObject::connect(dialog, &QDialog::finished, dialog, [done, answered](int) {
            if (!*answered) done(std::nullopt);
        });
        dialog->open();
    };
    return panel;
}

AIResponseBubblePosterPreviewController::Renderer& AIResponseBubblePosterPreviewController::renderer()
{
    static Renderer render = [](const AIResponseBubblePosterContent& content,
                                const AIResponseBubblePoster::Screen& screen) {
        auto view = AIResponseBubblePoster::makeFittedPosterView(content, screen);
        return AIResponseBubblePoster::posterPNGData(view.get(), AIResponseBubblePoster::cornerRadius, screen.scale);
    };
    return render;
}

QRectF AIResponseBubblePosterPreviewController::preferredFrame(QSizeF size, const QRectF& v,
                                                               std::optional<QRectF> owner)
{
    const double w = size.width(), h = size.height();
    auto clamp = [&](double x, double y) {
        x = std::min(std::max(x, v.left() + 24), v.right() - w - 24);
        y = std::min(std::max(y, v.top() + 24), v.bottom() - h - 24);
        return QRectF(x, y, w, h);
    };
    if (!owner) return clamp(v.center().x() - w / 2, v.center().y() - h / 2);
    const QRectF& o = *owner;
    QRectF keepOut = o.adjusted(-14, -14, 14, 14);
    // Cocoa: y is the bottom, y + height the top (QRectF's bottom()).
    std::vector<QRectF> candidates{
        clamp(o.right() + 14, o.bottom() - h),
        clamp(o.left() - 14 - w, o.bottom() - h),
        clamp(o.center().x() - w / 2, o.top() - 14 - h),
        clamp(o.center().x() - w / 2, o.bottom() + 14),
    };
    for (const QRectF& c : candidates)
        if (previewIntersectionArea(c, keepOut) <= 0) return c;
    QRectF best = candidates.front();
    double bestArea = previewIntersectionArea(best, keepOut);
    auto distance = [&](const QRectF& r) {
        return std::hypot(r.center().x() - o.center().x(), r.center().y() - o.center().y());
    };
    for (size_t i = 1; i < candidates.size(); ++i) {
        double area = previewIntersectionArea(candidates[i], keepOut);
        if (area < bestArea - 0.5 || (std::abs(area - bestArea) <= 0.5 && distance(candidates[i]) > distance(best))) {
            best = candidates[i];
            bestArea = area;
        }
    }
    return best;
}

QString AIResponseBubblePosterPreviewController::posterCacheKey(
    const AIResponseBubblePosterContent& c, const std::optional<AIResponseBubblePoster::Screen>& screen)
{
    quint64 state = 14695981039346656037ULL;
    auto fold = [&state](const QString& text) { state = previewFnv(state, text.toUtf8()); };
    auto number = [&fold](double v) { fold(QString::asprintf("%.4f", v)); };
    fold(QStringLiteral("v2"));
    for (const QString& text : {c.title, c.systemPrompt, c.userPrompt, c.responseText, c.timestamp}) fold(text);
    number(c.baseWidth);
    if (screen) {
        for (double v : {screen->frame.x(), screen->frame.y(), screen->frame.width(), screen->frame.height(),
                         screen->visibleFrame.x(), screen->visibleFrame.y(), screen->visibleFrame.width(),
                         screen->visibleFrame.height(), screen->scale})
            number(v);
    }
    return QString::number(state, 16);
}

std::optional<QByteArray> AIResponseBubblePosterPreviewController::cachedPosterLookup(const QString& key)
{
    auto& cache = previewCache();
    auto it = cache.entries.find(key);
    if (it == cache.entries.end()) return std::nullopt;
    cache.order.remove(key);
    cache.order.push_back(key);
    return it->second;
}

void AIResponseBubblePosterPreviewController::cachedPosterStore(const QString& key, const QByteArray& bytes)
{
    auto& cache = previewCache();
    cache.entries[key] = bytes;
    cache.order.remove(key);
    cache.order.push_back(key);
    while (int(cache.order.size()) > previewCacheLimit) {
        cache.entries.erase(cache.order.front());
        cache.order.pop_front();
    }
}

void AIResponseBubblePosterPreviewController::clearPosterCache()
{
    previewCache().entries.clear();
    previewCache().order.clear();
}

std::unique_ptr<AIResponseBubblePosterPreviewController> AIResponseBubblePosterPreviewController::create(
    const AIResponseBubblePosterContent& content, QWidget* owner, const AIResponseBubblePoster::Screen& screen)
{
    std::unique_ptr<AIResponseBubblePosterPreviewController> c(new AIResponseBubblePosterPreviewController);
    c->m_content = content;
    c->m_screen = screen;
    c->m_owner = owner;
    c->m_posterView = AIResponseBubblePoster::makePreviewPosterView(content, screen);
    QSize poster = c->m_posterView->size();
    if (poster.width() <= 0 || poster.height() <= 0) return nullptr;
    const QRectF& v = screen.visibleFrame;
    double scale = std::min(1.0, std::max(v.width() - 48, 160.0) / poster.width());
    c->m_displayedSize = QSizeF(std::floor(poster.width() * scale), std::floor(poster.height() * scale));
    c->m_cacheKey = posterCacheKey(content, screen);
    double height = std::min(std::max(v.height() - 48, 240.0), c->m_displayedSize.height() + previewToolbarHeight);
    QSizeF size(c->m_displayedSize.width(), height);

    auto* panel = new PreviewPanel;
    c->m_panel.reset(panel);
    AppearanceManager::setAppearance(panel, Appearance::aqua());
    KitWindows::applySurfaceShape(panel, 22);
    panel->setFixedSize(int(size.width()), int(size.height()));
    AIResponseBubblePosterPreviewController* raw = c.get();
    QPointer<AIResponseBubblePosterPreviewController> self(raw);
    panel->onEscape = [self] {
        if (self) self->close();
    };
    c->m_shareButton = new AIResponseBubbleIconButton(QStringLiteral("square.and.arrow.up"),
                                                      AIResponseBubbleIconButton::Style::standard, 13, 30, panel);
    c->m_saveButton = new AIResponseBubbleIconButton(QStringLiteral("square.and.arrow.down"),
                                                     AIResponseBubbleIconButton::Style::standard, 13, 30, panel);
    c->m_shareButton->setToolTip(localized("AIBubble_Tooltip_SharePoster"));
    c->m_saveButton->setToolTip(localized("Save Poster"));
    c->m_saveButton->move(int(size.width()) - 10 - 30, 7);
    c->m_shareButton->move(c->m_saveButton->x() - 8 - 30, 7);
    connect(c->m_shareButton, &QAbstractButton::clicked, raw, [self] {
        if (self) self->handleShare();
    });
    connect(c->m_saveButton, &QAbstractButton::clicked, raw, [self] {
        if (self) self->handleSave();
    });
    c->m_scrollArea = new QScrollArea(panel);
    c->m_scrollArea->setFrameShape(QFrame::NoFrame);
    c->m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    c->m_scrollArea->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    c->m_scrollArea->viewport()->setAutoFillBackground(false);
    c->m_scrollArea->setGeometry(0, int(previewToolbarHeight), int(size.width()),
                                 int(size.height() - previewToolbarHeight));
    c->m_posterImage = new QLabel;
    c->m_posterImage->setTextFormat(Qt::PlainText);
    double ratio = std::max(screen.scale, 1.0);
    QImage image(QSize(int(std::ceil(poster.width() * ratio)), int(std::ceil(poster.height() * ratio))),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    c->m_posterView->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    QPixmap pixmap = QPixmap::fromImage(
        image.scaled(QSize(int(c->m_displayedSize.width() * ratio), int(c->m_displayedSize.height() * ratio)),
                     Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    pixmap.setDevicePixelRatio(ratio);
    c->m_posterImage->setPixmap(pixmap);
    c->m_posterImage->setFixedSize(c->m_displayedSize.toSize());
    c->m_scrollArea->setWidget(c->m_posterImage);

    std::optional<QRectF> ownerFrame;
    if (owner && owner->isVisible()) ownerFrame = KitWindows::frameInCocoa(owner);
    QRectF frame = preferredFrame(size, v, ownerFrame);
    KitWindows::setFrameOriginFromCocoa(panel, frame.x(), frame.y());
    return c;
}

AIResponseBubblePosterPreviewController::~AIResponseBubblePosterPreviewController()
{
    onClose = {};
    onShare = {};
    removeMonitors();
}

void AIResponseBubblePosterPreviewController::removeMonitors()
{
    if (m_globalMonitor) {
        if (InputMonitor* monitor = Platform::current().inputMonitor) monitor->removeMonitor(m_globalMonitor);
        m_globalMonitor = 0;
    }
    if (m_localMonitor && qApp) qApp->removeEventFilter(this);
    m_localMonitor = false;
}

void AIResponseBubblePosterPreviewController::present()
{
    removeMonitors();
    QPointer<AIResponseBubblePosterPreviewController> self(this);
    if (InputMonitor* monitor = Platform::current().inputMonitor) {
        quint32 mask = InputEventMask::leftMouseDown | InputEventMask::bit(InputEventType::rightMouseDown);
        m_globalMonitor = monitor->addGlobalMonitor(mask, [self](const InputEvent& event) {
            if (self) self->handleOutsideClick(event.locationInWindow);
        });
    }
    qApp->installEventFilter(this);
    m_localMonitor = true;
    KitWindows::showOnAllDesktops(m_panel.get());
    m_panel->show();
    KitWindows::activate(m_panel.get());
    m_scrollArea->ensureVisible(0, 0);
}

bool AIResponseBubblePosterPreviewController::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        auto* widget = qobject_cast<QWidget*>(watched);
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (widget && widget->window() != m_panel.get() && widget->isWindow()) {
            QPointF global = mouse->globalPosition();
            const QScreen* primary = QGuiApplication::primaryScreen();
            double h = primary ? primary->geometry().height() : 0;
            handleOutsideClick(QPointF(global.x(), h - global.y()));
        }
    }
    return false;
}

void AIResponseBubblePosterPreviewController::handleOutsideClick(QPointF location)
{
    if (isPresentingSavePanel || m_closed || !m_panel || !m_panel->isVisible()) return;
    QRectF frame = KitWindows::frameInCocoa(m_panel.get());
    bool inside = location.x() >= frame.left() && location.x() <= frame.right() && location.y() >= frame.top() &&
                  location.y() <= frame.bottom();
    if (!inside) close();
}

void AIResponseBubblePosterPreviewController::close()
{
    if (m_closed) return;
    m_closed = true;
    removeMonitors();
    if (m_panel) m_panel->hide();
    if (m_owner && m_owner->isVisible()) KitWindows::activate(m_owner);
    if (onClose) {
        auto callback = onClose;
        callback();
    }
}

void AIResponseBubblePosterPreviewController::withPosterData(std::function<void(std::optional<QByteArray>)> completion)
{
    if (m_cachedPosterData) {
        completion(m_cachedPosterData);
        return;
    }
    if (auto hit = cachedPosterLookup(m_cacheKey)) {
        m_cachedPosterData = hit;
        completion(hit);
        return;
    }
    m_pending.push_back(std::move(completion));
    if (m_isRendering) return;
    m_isRendering = true;
    m_shareButton->setEnabled(false);
    m_saveButton->setEnabled(false);
    QPointer<AIResponseBubblePosterPreviewController> self(this);
    MainQueue::async([self] {
        if (self) self->renderPosterData();
    });
}

void AIResponseBubblePosterPreviewController::renderPosterData()
{
    std::optional<QByteArray> bytes = renderer()(m_content, m_screen);
    if (bytes && !bytes->isEmpty()) {
        m_cachedPosterData = bytes;
        cachedPosterStore(m_cacheKey, *bytes);
    } else {
        previewNotice(localized("AIBubble_Error_PosterPrepare"));
    }
    auto pending = std::move(m_pending);
    m_pending.clear();
    m_isRendering = false;
    m_shareButton->setEnabled(true);
    m_saveButton->setEnabled(true);
    for (auto& completion : pending) completion(m_cachedPosterData);
}

void AIResponseBubblePosterPreviewController::handleShare()
{
    QPointer<AIResponseBubblePosterPreviewController> self(this);
    withPosterData([self](std::optional<QByteArray> bytes) {
        if (!self || !bytes) return;
        QString error;
        std::optional<QString> path = AIResponseBubblePoster::writeSharedPosterFile(*bytes, &error);
        if (!path) {
            previewNotice(localizedFormat("AIBubble_Error_PosterGeneric", {error}));
            return;
        }
        if (!QFileInfo(*path).isReadable()) {
            previewNotice(localized("AIBubble_Error_PosterNotReadable"));
            return;
        }
        AIResponseBubblePoster::showShareMenu(self->m_shareButton, *path, *bytes);
        if (self->onShare) self->onShare(*path);
    });
}

void AIResponseBubblePosterPreviewController::handleSave()
{
    if (!m_panel) return;
    isPresentingSavePanel = true;
    QPointer<AIResponseBubblePosterPreviewController> self(this);
    savePanel()(m_panel.get(), [self](std::optional<QString> path) {
        if (!self) return;
        self->isPresentingSavePanel = false;
        if (path && !path->isEmpty()) self->writePosterData(*path);
    });
}

void AIResponseBubblePosterPreviewController::writePosterData(const QString& path)
{
    withPosterData([path](std::optional<QByteArray> bytes) {
        if (!bytes) return;
        // Written whole or not at all: a failed save keeps the earlier file.
        QSaveFile file(path);
        bool ok = file.open(QIODevice::WriteOnly) && file.write(*bytes) == bytes->size() && file.commit();
        if (!ok) previewNotice(localizedFormat("ImageToast_Error_SavePosterFailed", {file.errorString()}));
    });
}
