#include "foundation/LinkDetector.h"

#include <QRegularExpression>
#include <QSet>

#include <libpsl.h>

namespace LinkDetector {

namespace {

// The newest list the system has, else the one built into the library.
const psl_ctx_t* suffixList()
{
    static const psl_ctx_t* context = [] {
        if (const psl_ctx_t* latest = psl_latest(nullptr)) return latest;
        return psl_builtin();
    }();
    return context;
}

// Country domains that are far more often file extensions in running text.
const QSet<QString>& fileExtensionSuffixes()
{
    static const QSet<QString> suffixes{QStringLiteral("py"), QStringLiteral("rs"), QStringLiteral("sh"),
                                        QStringLiteral("md"), QStringLiteral("so"), QStringLiteral("ps"),
                                        QStringLiteral("pm"), QStringLiteral("mk")};
    return suffixes;
}

bool isDelimiter(QChar c)
{
    return c.isSpace() || c.category() == QChar::Other_Control || c == QLatin1Char('<') || c == QLatin1Char('>') ||
           c == QLatin1Char('"') || c == QChar(0x2028) || c == QChar(0x2029) || c == QChar(0x85);
}

// Drops trailing sentence punctuation and closing brackets that the run does not open.
qsizetype trimmedEnd(const QString& text, qsizetype start, qsizetype end)
{
    static const QString trailing = QStringLiteral(".,;:!?'");
    while (end > start) {
        const QChar last = text[end - 1];
        if (trailing.contains(last)) {
            --end;
            continue;
        }
        const QChar open = last == QLatin1Char(')')   ? QLatin1Char('(')
                           : last == QLatin1Char(']') ? QLatin1Char('[')
                           : last == QLatin1Char('}') ? QLatin1Char('{')
                                                      : QChar();
        if (!open.isNull()) {
            const QStringView run(text.constData() + start, end - start);
            if (run.count(open) < run.count(last)) {
                --end;
                continue;
            }
        }
        break;
    }
    return end;
}

bool isHostLabelChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('-');
}

// The host part of a bare candidate: up to the first "/", "?", "#" or ":".
QString hostOf(QStringView candidate)
{
    qsizetype i = 0;
    while (i < candidate.size() && !QStringLiteral("/?#:").contains(candidate[i])) ++i;
    return candidate.left(i).toString();
}

bool isPlausibleHost(const QString& host)
{
    const QStringList labels = host.split(QLatin1Char('.'));
    if (labels.size() < 2) return false;
    for (const QString& label : labels) {
        if (label.isEmpty() || label.startsWith(QLatin1Char('-')) || label.endsWith(QLatin1Char('-'))) return false;
        for (QChar c : label)
            if (!isHostLabelChar(c)) return false;
    }
    bool allDigits = true;
    for (QChar c : labels.last()) allDigits = allDigits && c.isDigit();
    return !allDigits;
}

std::optional<QUrl> bareDomainURL(QStringView candidate)
{
    const QString host = hostOf(candidate).toLower();
    if (!isPlausibleHost(host) || !hasRegistrableDomain(host)) return std::nullopt;
    const bool hasPath = candidate.size() > host.size();
    if (!hasPath && fileExtensionSuffixes().contains(host.section(QLatin1Char('.'), -1))) return std::nullopt;
    const QUrl url(QStringLiteral("http://") + candidate.toString(), QUrl::TolerantMode);
    if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
    return url;
}

std::optional<QUrl> mailURL(QStringView candidate)
{
    static const QRegularExpression address(
        QStringLiteral(R"(^[A-Za-z0-9._%+\-]+@([A-Za-z0-9\-]+(?:\.[A-Za-z0-9\-]+)+)$)"));
    const auto match = address.match(candidate);
    if (!match.hasMatch() || !isPlausibleHost(match.captured(1)) || !hasRegistrableDomain(match.captured(1).toLower()))
        return std::nullopt;
    return QUrl(QStringLiteral("mailto:") + candidate.toString());
}

// A link inside one run of non-delimiter characters, with its offset in the run.
std::optional<std::pair<qsizetype, QUrl>> linkInRun(QStringView run)
{
    static const QRegularExpression scheme(QStringLiteral(R"((?<![A-Za-z0-9+.\-])([A-Za-z][A-Za-z0-9+.\-]*)://)"));
    if (const auto match = scheme.match(run); match.hasMatch()) {
        const qsizetype at = match.capturedStart(0);
        const QStringView rest = run.mid(at);
        const QUrl url(rest.toString(), QUrl::TolerantMode);
        if (url.isValid() && !url.host().isEmpty()) return std::make_pair(at, url);
        return std::nullopt;
    }
    if (run.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive)) {
        if (mailURL(run.mid(7))) return std::make_pair(qsizetype(0), QUrl(run.toString()));
        return std::nullopt;
    }
    if (run.contains(QLatin1Char('@'))) {
        if (auto url = mailURL(run)) return std::make_pair(qsizetype(0), *url);
        return std::nullopt;
    }
    if (!run.isEmpty() && run[0].isLetterOrNumber()) {
        if (auto url = bareDomainURL(run)) return std::make_pair(qsizetype(0), *url);
    }
    return std::nullopt;
}

}  // namespace

bool hasRegistrableDomain(const QString& host)
{
    // The list's default rule makes any unknown last label a suffix ("e.g", "file.x"): the last
    // label must be listed itself.
    const QByteArray utf8 = host.toLower().toUtf8();
    const QByteArray topLevel = utf8.mid(utf8.lastIndexOf('.') + 1);
    if (topLevel.isEmpty() ||
        !psl_is_public_suffix2(suffixList(), topLevel.constData(), PSL_TYPE_ANY | PSL_TYPE_NO_STAR_RULE))
        return false;
    return psl_registrable_domain(suffixList(), utf8.constData()) != nullptr;
}

QList<Match> links(const QString& text)
{
    QList<Match> found;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        while (i < n && isDelimiter(text[i])) ++i;
        qsizetype start = i;
        while (i < n && !isDelimiter(text[i])) ++i;
        qsizetype end = i;
        // Opening brackets and quotes in front belong to the sentence, not the link.
        while (start < end && QStringLiteral("([{'").contains(text[start])) ++start;
        end = trimmedEnd(text, start, end);
        if (start >= end) continue;
        const QStringView run(text.constData() + start, end - start);
        if (auto link = linkInRun(run)) found << Match{start + link->first, run.size() - link->first, link->second};
    }
    return found;
}

std::optional<Match> firstLink(const QString& text)
{
    const QList<Match> all = links(text);
    if (all.isEmpty()) return std::nullopt;
    return all.first();
}

}  // namespace LinkDetector
