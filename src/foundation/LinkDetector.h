#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// Finds web links and mail addresses in running text: scheme links ("https://…", "mailto:…"),
// "www." links, bare domains whose suffix is a public suffix ("example.co.uk/a", by the public
// suffix list) and mail addresses. Bare names whose last label is a common file extension that
// happens to be a country domain ("setup.py", "main.rs") are taken for file names, not links.
namespace LinkDetector {

struct Match {
    qsizetype start = 0;  // in UTF-16 code units of the text
    qsizetype length = 0;
    QUrl url;  // bare domains get "http://", mail addresses "mailto:"
};

QList<Match> links(const QString& text);
std::optional<Match> firstLink(const QString& text);
// True when the host ends in a listed public suffix with a registrable label before it.
bool hasRegistrableDomain(const QString& host);

}  // namespace LinkDetector
