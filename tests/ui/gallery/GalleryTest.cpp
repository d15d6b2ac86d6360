#include "Gallery.h"
#include "TestOutput.h"

#include <QDir>
#include <gtest/gtest.h>

// Renders every component in light and dark appearance into one sheet, and each component
// alone, into the test's output folder. The committed reference sheet sits beside this file.
TEST(UiGallery, RendersEveryComponentInBothAppearances)
{
    const QString out = testEnvironmentPath("QUIVYX_GALLERY_OUTPUT");
    QDir().mkpath(out);
    const auto entries = galleryEntries();
    ASSERT_FALSE(entries.isEmpty());
    for (const auto& e : entries) {
        for (bool dark : {false, true}) {
            const QImage img = renderGalleryEntry(e, dark);
            EXPECT_FALSE(img.isNull()) << e.name.toStdString();
            EXPECT_GT(img.width(), 8) << e.name.toStdString();
            QString file = e.name;
            file.replace(QLatin1Char(' '), QLatin1Char('_'));
            img.save(out + QLatin1Char('/') + file +
                     (dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png")));
        }
    }
    const QImage sheet = renderGallerySheet(entries);
    ASSERT_FALSE(sheet.isNull());
    EXPECT_TRUE(sheet.save(out + QStringLiteral("/gallery.png")));
}
