#pragma once

#include "ai/bubble/AIResponseBubblePoster.h"
#include "platform/InputMonitor.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <functional>
#include <memory>
#include <optional>

class AIResponseBubbleIconButton;
class QLabel;
class QScrollArea;

// The preview window of a poster: the poster scaled to the screen beside the bubble, with share
// and save. Closes on Escape and on clicks outside it. Main thread only.
class AIResponseBubblePosterPreviewController : public QObject {
    Q_OBJECT
public:
    // None when the poster has no size.
    static std::unique_ptr<AIResponseBubblePosterPreviewController> create(
        const AIResponseBubblePosterContent& content, QWidget* ownerWindow,
        const AIResponseBubblePoster::Screen& screen);
    ~AIResponseBubblePosterPreviewController() override;

    std::function<void(const QString& path)> onShare;
    std::function<void()> onClose;

    void present();
    void close();
    void handleShare();
    void handleSave();
    QWidget* window() const { return m_panel.get(); }
    QSizeF displayedPosterSize() const { return m_displayedSize; }
    AIResponseBubbleIconButton* shareButton() const { return m_shareButton; }
    AIResponseBubbleIconButton* saveButton() const { return m_saveButton; }
    bool isRenderingPosterData() const { return m_isRendering; }
    // The PNG bytes of the fitted poster: at once when known, else after one shared render.
    void withPosterData(std::function<void(std::optional<QByteArray>)> completion);

    // Where the window goes: beside the owner (right, left, below, above) without overlapping
    // it when possible, else where it overlaps least; centred without an owner. Cocoa coordinates.
    static QRectF preferredFrame(QSizeF size, const QRectF& visibleFrame, std::optional<QRectF> ownerFrame);
    static QString posterCacheKey(const AIResponseBubblePosterContent& content,
                                  const std::optional<AIResponseBubblePoster::Screen>& screen);
    // The process-wide cache of rendered posters (8 entries, least recently used goes first).
    static std::optional<QByteArray> cachedPosterLookup(const QString& key);
    static void cachedPosterStore(const QString& key, const QByteArray& bytes);
    static void clearPosterCache();
    // Asks where to save (window-modal) and answers later; tests replace it.
    using SavePanel = std::function<void(QWidget* window, std::function<void(std::optional<QString>)> done)>;
    static SavePanel& savePanel();
    // Renders a poster view to PNG; tests replace it to count or fail renders.
    using Renderer = std::function<std::optional<QByteArray>(const AIResponseBubblePosterContent&,
                                                             const AIResponseBubblePoster::Screen&)>;
    static Renderer& renderer();
    bool isPresentingSavePanel = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AIResponseBubblePosterPreviewController() = default;
    void removeMonitors();
    void renderPosterData();
    void handleOutsideClick(QPointF cocoaLocation);
    void writePosterData(const QString& path);

    AIResponseBubblePosterContent m_content;
    AIResponseBubblePoster::Screen m_screen;
    QPointer<QWidget> m_owner;
    std::unique_ptr<QWidget> m_panel;
    std::unique_ptr<QWidget> m_posterView;
    QLabel* m_posterImage = nullptr;
    QScrollArea* m_scrollArea = nullptr;
    AIResponseBubbleIconButton* m_shareButton = nullptr;
    AIResponseBubbleIconButton* m_saveButton = nullptr;
    QSizeF m_displayedSize;
    QString m_cacheKey;
    InputMonitor::Token m_globalMonitor = 0;
    bool m_localMonitor = false;
    bool m_isRendering = false;
    bool m_closed = false;
    std::optional<QByteArray> m_cachedPosterData;
    std::vector<std::function<void(std::optional<QByteArray>)>> m_pending;
};
