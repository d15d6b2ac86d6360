#include "foundation/OnDemandLibrary.h"

#include <gtest/gtest.h>

// A library the project uses that this test executable does not link: libvips.
TEST(OnDemandLibrary, MapsTheLibraryOnlyAtTheFirstLoad)
{
    OnDemandLibrary library(QStringLiteral("libvips.so.42"), QStringLiteral("previews"));
    ASSERT_FALSE(OnDemandLibrary::isMapped(QStringLiteral("libvips.so")));
    EXPECT_EQ(library.symbol("vips_init"), nullptr);

    ASSERT_TRUE(library.load()) << library.errorString().toStdString();
    EXPECT_TRUE(OnDemandLibrary::isMapped(QStringLiteral("libvips.so")));
    EXPECT_NE(library.symbol("vips_init"), nullptr);
    // Its dependencies answer through the same handle.
    EXPECT_NE(library.symbol("g_object_unref"), nullptr);
    EXPECT_EQ(library.symbol("quivyx_no_such_entry"), nullptr);
    EXPECT_TRUE(library.errorString().isEmpty());
}

TEST(OnDemandLibrary, MissingLibraryIsAnErrorNotACrash)
{
    OnDemandLibrary library(QStringLiteral("libquivyx-absent.so.7"), QStringLiteral("tests"));
    EXPECT_FALSE(library.load());
    EXPECT_TRUE(library.errorString().contains(QLatin1String("libquivyx-absent.so.7")))
        << library.errorString().toStdString();
    EXPECT_EQ(library.symbol("anything"), nullptr);
    // Asked again, it answers the same without another attempt.
    EXPECT_FALSE(library.load());
    EXPECT_FALSE(OnDemandLibrary::isMapped(QStringLiteral("libquivyx-absent")));
}
