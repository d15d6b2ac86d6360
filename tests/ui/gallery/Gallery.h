#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <functional>

class QWidget;

// Every component of the interface kit, built for the gallery sheet.
struct GalleryEntry {
    QString name;
    std::function<QWidget*()> make;  // a new widget (or window) showing the component
};

QList<GalleryEntry> galleryEntries();
// One component drawn on the preference canvas in the given appearance.
QImage renderGalleryEntry(const GalleryEntry& entry, bool dark);
// All components, light on the left and dark on the right, one row each.
QImage renderGallerySheet(const QList<GalleryEntry>& entries);
