#pragma once

#include "ai/model/AIResponseBubblePosterContent.h"

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QMenu>
#include <QWidget>
#include <memory>
#include <optional>

// The poster of an answer: a light card with the title, the prompt, the answer, the time and
// the brand line, built off screen and rendered to PNG with transparent rounded corners.
namespace AIResponseBubblePoster {
enum class SectionKind { prompt, response };

inline constexpr double cornerRadius = 28;

// The screen a poster is made for (Cocoa coordinates); 1440 × 900 when none is known.
struct Screen {
    QRectF frame{0, 0, 1440, 900};
    QRectF visibleFrame{0, 0, 1440, 900};
    double scale = 1;
};

// Laid out, never shown; its height is at least 280.
std::unique_ptr<QWidget> makePosterView(const AIResponseBubblePosterContent& content, double width);
// The height makePosterView gives at the width, without building views.
double posterHeight(const AIResponseBubblePosterContent& content, double width);
// Widened in 40-point steps until it fits the screen's height (the widest when none does).
std::unique_ptr<QWidget> makeFittedPosterView(const AIResponseBubblePosterContent& content, const Screen& screen);
std::unique_ptr<QWidget> makePreviewPosterView(const AIResponseBubblePosterContent& content, const Screen& screen);
// PNG of the view at the pixel ratio, corners outside the radius transparent; none when the view
// is empty or the bitmap would pass `PosterBitmapCap` (the poster error shows).
std::optional<QByteArray> posterPNGData(QWidget* view, double cornerRadius, double pixelRatio);
// The English texts of the poster's keys and of its errors.
void registerEnglish();
// Writes a shared poster as "quivyx-ai-response-poster-<UUID>.png", readable by us only, into
// our private temporary folder (closed to others), never through a link. The path, or the
// reason it failed in `error`.
std::optional<QString> writeSharedPosterFile(const QByteArray& png, QString* error);
// The sharing choices for a written poster: copy the image, open it, show it in the folder.
QMenu* showShareMenu(QWidget* anchor, const QString& path, const QByteArray& png);
QString localizedPosterLabel(const char* key, const QString& english, const QString& chinese);
}  // namespace AIResponseBubblePoster
