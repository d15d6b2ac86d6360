#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>

#include <exception>
#include <functional>
#include <optional>
#include <variant>

struct ImageToastUpdate;

// What the caller controls around an image result: prompt, footer metadata, status, whether a
// generation runs, button titles, the producing plug-in, and the close and regenerate callbacks.
struct ImageToastSession {
    using Completion = std::function<void(std::variant<ImageToastUpdate, std::exception_ptr>)>;

    std::optional<QString> prompt;
    std::optional<QString> posterFooterText;
    std::optional<QSizeF> preferredPreviewSourceSize;
    std::optional<QString> statusMessage;
    bool isGenerating = false;
    QString regenerateButtonTitle;
    QString shareButtonTitle;
    std::optional<QString> sourcePluginIdentifier;
    std::function<void()> onClose;
    // Called with the trimmed prompt; the owner calls the completion exactly once, on any thread.
    std::function<void(const QString& prompt, Completion completion)> onRegenerate;
    // The interactive session the window shows (0: none). A window taken over by another
    // session ends the displaced one; updates of a session apply only while the window holds it.
    quint64 ownerID = 0;
};

// One new image for the image result window.
struct ImageToastUpdate {
    QImage image;
    std::optional<QString> titlePrefix;
    std::optional<QByteArray> imageData;
    std::optional<QString> prompt;
    std::optional<QString> posterFooterText;
};

struct ImageToastMetadataChip {
    QString title;  // display text of the chip's title key
    QString value;
    bool operator==(const ImageToastMetadataChip&) const = default;
};

namespace ImageToastRecords {
// Footer lines alternate label and value; blank lines and "made with …" lines are dropped first.
QList<std::pair<QString, QString>> footerPairs(const std::optional<QString>& posterFooterText);
// Model, ratio and quality, in this order, those the footer names.
QList<ImageToastMetadataChip> metadataChips(const std::optional<QString>& posterFooterText);
// Runs of white space become one blank; trimmed; empty becomes none.
std::optional<QString> normalizedPromptText(const std::optional<QString>& text);
// Aspect fit without enlarging; sides at least 1.
QSizeF fitSize(QSizeF size, double maximumWidth, double maximumHeight);
// The pending placeholder's size for a preferred size.
QSize placeholderSize(const std::optional<QSizeF>& preferred);
// A placeholder filled with the accent colour at alpha 0.055.
QImage makeImageToastPlaceholder(const std::optional<QSizeF>& preferred);
}  // namespace ImageToastRecords
