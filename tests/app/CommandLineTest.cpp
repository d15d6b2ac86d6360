#include "app/CommandLine.h"

#include <gtest/gtest.h>

namespace {
struct ParseCase {
    QStringList arguments;
    CommandLine::Request request;
    std::optional<QString> serviceText;
    QStringList files;
    bool openToolbarTheme = false;
    QString error;
    bool noSandbox = false;
};
}  // namespace

TEST(CommandLine, Parse)
{
    using R = CommandLine::Request;
    const std::vector<ParseCase> cases = {
        {{}, R::Launch, {}, {}},
        {{"a.quivyxx", "b.txt"}, R::Launch, {}, {"a.quivyxx", "b.txt"}},
        {{"--help", "--bogus"}, R::Help, {}, {}},
        {{"x.quivyxx", "-h"}, R::Help, {}, {}},
        {{"--version"}, R::Version, {}, {}},
        {{"-v"}, R::Version, {}, {}},
        {{"--bogus"}, R::UsageError, {}, {}, false, "unknown option --bogus"},
        {{"-x", "--help"}, R::UsageError, {}, {}, false, "unknown option -x"},
        {{"--service-text", "hello world"}, R::Launch, QString("hello world"), {}},
        // The text may itself look like an option; "-" reads standard input.
        {{"--service-text", "--help"}, R::Launch, QString("--help"), {}},
        {{"--service-text", "-"}, R::Launch, QString("-"), {}},
        {{"--service-text="}, R::Launch, QString(""), {}},
        {{"--service-text"}, R::UsageError, {}, {}, false, "--service-text needs a text, or - to read standard input"},
        {{"--", "--help", "-"}, R::Launch, {}, {"--help", "-"}},
        {{"UITEST_OPEN_TOOLBAR_THEME"}, R::Launch, {}, {}, true},
        {{"--", "UITEST_OPEN_TOOLBAR_THEME"}, R::Launch, {}, {"UITEST_OPEN_TOOLBAR_THEME"}},
        {{"--no-sandbox", "a.quivyxx"}, R::Launch, {}, {"a.quivyxx"}, false, {}, true},
        {{"--", "--no-sandbox"}, R::Launch, {}, {"--no-sandbox"}},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const CommandLine line = CommandLine::parse(c.arguments);
        EXPECT_EQ(line.request, c.request);
        EXPECT_EQ(line.serviceText, c.serviceText);
        EXPECT_EQ(line.files, c.files);
        EXPECT_EQ(line.openToolbarTheme, c.openToolbarTheme);
        EXPECT_EQ(line.error, c.error);
        EXPECT_EQ(line.noSandbox, c.noSandbox);
    }
}
