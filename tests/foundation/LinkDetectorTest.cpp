#include <gtest/gtest.h>

#include "foundation/LinkDetector.h"

TEST(LinkDetector, FindsSchemeLinksBareDomainsAndMailAddressesButNotFileNames)
{
    const struct {
        const char* text;
        QStringList links;
    } cases[] = {
        {"see (https://example.com/a.pdf).", {"https://example.com/a.pdf"}},
        {"HTTPS://Example.com/x and www.example.org", {"https://example.com/x", "http://www.example.org"}},
        {"docs at example.co.uk/guide, mail ann@example.com", {"http://example.co.uk/guide", "mailto:ann@example.com"}},
        {"run setup.py then main.rs; read README.md", {}},
        {"version 1.5, e.g. this, or file.unknowntld", {}},
        {"/tmp/report.pdf ~/notes.txt", {}},
        {"wiki https://en.wikipedia.org/wiki/Foo_(bar)", {"https://en.wikipedia.org/wiki/Foo_(bar)"}},
    };
    for (const auto& c : cases) {
        QStringList found;
        for (const LinkDetector::Match& match : LinkDetector::links(QString::fromUtf8(c.text)))
            found << match.url.toString();
        EXPECT_EQ(found, c.links) << c.text;
    }
    const auto first = LinkDetector::firstLink(QStringLiteral("go to example.com now"));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->start, 6);
    EXPECT_EQ(first->length, 11);
}
