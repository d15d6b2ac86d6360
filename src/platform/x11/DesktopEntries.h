#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <mutex>
#include <optional>

// The installed applications' desktop entries ($XDG_DATA_HOME and $XDG_DATA_DIRS/applications):
// the Linux counterpart of application bundles. Read once and again when a lookup misses and
// the last read is older than half a minute. Thread safe.
class DesktopEntries {
public:
    struct Entry {
        QString id;  // "org.gnome.Nautilus" (file name less ".desktop", sub-folders joined by '-')
        QString path;
        QString name;
        QString exec;
        QString tryExec;
        QString icon;
        QString startupWMClass;
        bool noDisplay = false;
        bool terminal = false;
        QString program;  // file name of the program Exec runs (after an env prefix)  // runs in a terminal: not an
                          // application of its own
        bool operator==(const Entry&) const = default;
    };

    static DesktopEntries& shared();

    std::optional<Entry> byId(const QString& id);
    std::optional<Entry> byPath(const QString& path);
    // StartupWMClass equal to the class or instance, else an id equal to either (any case).
    std::optional<Entry> byWMClass(const QString& instance, const QString& windowClass);
    // An entry whose Exec or TryExec program is this executable (by file name).
    std::optional<Entry> byExecutable(const QString& executablePath);
    // Grows when a read of the entries found them changed: answers given before may differ now.
    quint64 generation();
    // Reads the entries again now (after one was installed).
    void reload();

    // The command line of an entry with its field codes expanded; the program first.
    // One launch for %F / %U (or none); one launch per URL for %f / %u. None, with the reason in
    // `error`, for an entry with a field code inside a quoted argument.
    static QList<QStringList> commandLines(const Entry& entry, const QList<QUrl>& urls, QString* error = nullptr);
    static std::optional<Entry> parse(const QString& path, const QString& id);
    // Splits an Exec value by the quoting rules of desktop entries.
    static QStringList splitExec(const QString& exec);

private:
    void refreshIfStale(bool force);
    template <class Pred>
    std::optional<Entry> find(Pred pred);

    std::mutex m_mutex;
    QList<Entry> m_entries;
    qint64 m_loadedAtMs = -1;
    quint64 m_generation = 0;
};
