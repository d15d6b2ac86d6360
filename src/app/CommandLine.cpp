#include "app/CommandLine.h"

#include "diagnostics/BuildInfo.h"

namespace {
CommandLine commandLineAnswer(CommandLine::Request request, const QString& error = {})
{
    CommandLine line;
    line.request = request;
    line.error = error;
    return line;
}
}  // namespace

CommandLine CommandLine::parse(const QStringList& arguments)
{
    CommandLine line;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (optionsEnded || !argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("-")) {
            if (argument == QLatin1String("UITEST_OPEN_TOOLBAR_THEME") && !optionsEnded)
                line.openToolbarTheme = true;
            else
                line.files.append(argument);
            continue;
        }
        if (argument == QLatin1String("--")) {
            optionsEnded = true;
        } else if (argument == QLatin1String("-h") || argument == QLatin1String("--help")) {
            return commandLineAnswer(Request::Help);
        } else if (argument == QLatin1String("-v") || argument == QLatin1String("--version")) {
            return commandLineAnswer(Request::Version);
        } else if (argument == QLatin1String("--service-text")) {
            if (i + 1 >= arguments.size()) {
                return commandLineAnswer(Request::UsageError,
                                         QStringLiteral("--service-text needs a text, or - to read standard input"));
            }
            line.serviceText = arguments.at(++i);
        } else if (argument.startsWith(QLatin1String("--service-text="))) {
            line.serviceText = argument.mid(15);
        } else if (argument == QLatin1String("--no-sandbox")) {
            line.noSandbox = true;
        } else {
            return commandLineAnswer(Request::UsageError, QStringLiteral("unknown option %1").arg(argument));
        }
    }
    return line;
}

QString CommandLine::usage()
{
    return QStringLiteral("Usage: quivyx [OPTION]... [FILE]...\n"
                          "Starts Quivyx, or hands the request to the instance that runs.\n"
                          "\n"
                          "  FILE                   plug-in files (.quivyxx, .quivyxxs) to install\n"
                          "  --service-text TEXT    show the toolbar for TEXT at the pointer; - reads standard input\n"
                          "  --no-sandbox           show web pages without the web engine's sandbox (always so as root)\n"
                          "  -h, --help             print this help and exit\n"
                          "  -v, --version          print the version and exit\n");
}

QString CommandLine::versionText()
{
    return QStringLiteral("Quivyx %1 (%2)\n")
        .arg(QString::fromLatin1(QUIVYX_VERSION_STRING), QString::fromLatin1(QUIVYX_BUILD_STRING));
}
