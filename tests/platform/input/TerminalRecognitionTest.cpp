// Telling a terminal from other windows: the order of the evidence, and the pty check on a
// folder laid out as /proc and on this very process.
#include "platform/x11/TerminalRecognition.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#pragma push_macro("signals")
#undef signals
#include <atspi/atspi.h>
#pragma pop_macro("signals")

using namespace TerminalRecognition;

namespace {

struct Case {
    const char* name;
    bool hasWindow;
    bool knownName;
    std::optional<int> role;
    std::optional<bool> pty;
    FocusedWindowKind expected;
    const char* asked;  // which probes ran, in order: n name, r role, p pty
};

TEST(TerminalRecognition, EvidenceInOrderNameRoleThenPty)
{
    const auto terminal = FocusedWindowKind::terminal, notTerminal = FocusedWindowKind::notTerminal,
               unknown = FocusedWindowKind::unknown;
    const Case cases[] = {
        {"no focus window", false, true, ATSPI_ROLE_TERMINAL, true, unknown, ""},
        {"name in the list", true, true, ATSPI_ROLE_TEXT, false, terminal, "n"},
        {"terminal role, no pty", true, false, ATSPI_ROLE_TERMINAL, false, terminal, "nr"},
        {"editor text beside a terminal panel", true, false, ATSPI_ROLE_TEXT, true, notTerminal, "nr"},
        {"text role, process unreadable", true, false, ATSPI_ROLE_ENTRY, std::nullopt, notTerminal, "nr"},
        {"web document", true, false, ATSPI_ROLE_DOCUMENT_WEB, true, notTerminal, "nr"},
        {"a button, pty", true, false, ATSPI_ROLE_PUSH_BUTTON, true, terminal, "nrp"},
        {"a button, no pty", true, false, ATSPI_ROLE_PUSH_BUTTON, false, notTerminal, "nrp"},
        {"nothing exposed, pty", true, false, std::nullopt, true, terminal, "nrp"},
        {"nothing exposed, no pty", true, false, std::nullopt, false, notTerminal, "nrp"},
        {"nothing exposed, process unreadable", true, false, std::nullopt, std::nullopt, unknown, "nrp"},
    };
    for (const Case& c : cases) {
        std::string asked;
        Probes probes;
        probes.hasKnownName = [&] {
            asked += 'n';
            return c.knownName;
        };
        probes.focusedRole = [&] {
            asked += 'r';
            return c.role;
        };
        probes.holdsPtyMaster = [&] {
            asked += 'p';
            return c.pty;
        };
        EXPECT_EQ(classify(c.hasWindow, probes), c.expected) << c.name;
        EXPECT_EQ(asked, c.asked) << c.name;
    }
    // Without an accessibility service: the name list, then the pty.
    Probes withoutRole;
    withoutRole.hasKnownName = [] { return false; };
    withoutRole.holdsPtyMaster = [] { return std::optional<bool>(true); };
    EXPECT_EQ(classify(true, withoutRole), FocusedWindowKind::terminal);
}

TEST(TerminalRecognition, PtyMasterFromTheDescriptorLinks)
{
    QTemporaryDir proc;
    auto process = [&](int pid, const QList<QByteArray>& targets) {
        const QString fd = proc.filePath(QStringLiteral("%1/fd").arg(pid));
        ASSERT_TRUE(QDir().mkpath(fd));
        for (int i = 0; i < targets.size(); ++i)
            ASSERT_EQ(symlink(targets[i].constData(), QFile::encodeName(fd + QStringLiteral("/%1").arg(i)).constData()),
                      0);
    };
    process(10, {"/dev/null", "socket:[4711]", "/dev/pts/3", "/dev/ptmx"});
    process(11, {"/dev/null", "/dev/pts/ptmx"});
    process(12, {"/dev/null", "/dev/pts/3", "pipe:[12]", "/home/user/ptmx"});  // a shell's side, not a master
    process(13, {});
    EXPECT_EQ(holdsPtyMaster(10, proc.path()), std::optional<bool>(true));
    EXPECT_EQ(holdsPtyMaster(11, proc.path()), std::optional<bool>(true));
    EXPECT_EQ(holdsPtyMaster(12, proc.path()), std::optional<bool>(false));
    EXPECT_EQ(holdsPtyMaster(13, proc.path()), std::nullopt);  // nothing to see: not a "no"
    EXPECT_EQ(holdsPtyMaster(14, proc.path()), std::nullopt);  // gone
    EXPECT_EQ(holdsPtyMaster(0, proc.path()), std::nullopt);
}

TEST(TerminalRecognition, ThisProcessHoldsAPtyMasterOnlyWhileItHasOneOpen)
{
    EXPECT_EQ(holdsPtyMaster(getpid()), std::optional<bool>(false));
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    EXPECT_EQ(holdsPtyMaster(getpid()), std::optional<bool>(true));
    close(master);
    EXPECT_EQ(holdsPtyMaster(getpid()), std::optional<bool>(false));
}

}  // namespace
