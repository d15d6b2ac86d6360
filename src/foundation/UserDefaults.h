#pragma once

#include <QDateTime>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <memory>

// A user-defaults suite: typed values (bool, qint64, double, QString, QByteArray, QDateTime,
// QVariantList, QVariantMap) kept in one JSON file per suite in the configuration folder
// (QuivyxPaths::configHome()/<suite>.json). Writes are atomic (temporary file + rename),
// debounced on the Scheduler and flushed at process exit; synchronize() writes at once.
// Thread-safe. A file that cannot be parsed is moved aside to <suite>.json.<date>.corrupt and
// reported to the system log; the suite then starts empty.
class UserDefaults {
public:
    // Posted on the default center (object = the suite) after a change, from the changing
    // thread; userInfo "key" names the changed key (absent for a reload).
    static const QString didChangeNotification;
    // Debounce of the write after a change, in seconds.
    static constexpr double writeDelay = 0.5;

    static UserDefaults& standard();                       // the process's standard suite ("cn.corvane.quivyx")
    static UserDefaults& suite(const QString& suiteName);  // named suite; one object per name, never destroyed

    QString suiteName() const;
    QString filePath() const;

    QVariant object(const QString& key) const;  // stored value, else registered default, else invalid
    bool hasStoredValue(const QString& key) const;

    // macOS's coercions: numbers and "YES"/"true"/digits read as Bool, numeric strings as numbers,
    // numbers as strings; a missing or unconvertible value gives false / 0 / 0.0 / null QString /
    // empty data, list or map.
    bool boolForKey(const QString& key) const;
    qint64 integerForKey(const QString& key) const;
    double doubleForKey(const QString& key) const;
    QString stringForKey(const QString& key) const;
    QByteArray dataForKey(const QString& key) const;
    QDateTime dateForKey(const QString& key) const;  // invalid when absent or not a date
    QVariantList arrayForKey(const QString& key) const;
    QStringList stringArrayForKey(const QString& key) const;  // empty unless every element is a string
    QVariantMap dictionaryForKey(const QString& key) const;

    // Stores a copy. int/uint/long types become qint64, float becomes double, QStringList becomes a
    // list of strings, QUrl its text; an invalid QVariant removes the key. Values of other types
    // are refused (logged, nothing stored).
    void set(const QString& key, const QVariant& value);
    void remove(const QString& key);
    void registerDefaults(const QVariantMap& defaults);
    // Atomic read-modify-write of one key: fn gets object(key) (stored value, else registered
    // default, else invalid) and returns the new value (invalid = remove). Runs under the suite's
    // lock: fn must not touch the suite.
    void update(const QString& key, const std::function<QVariant(const QVariant& current)>& fn);
    QStringList keys() const;                      // stored keys, sorted
    QVariantMap dictionaryRepresentation() const;  // registered defaults overlaid with stored values
    void synchronize();                            // write now (when there are unsaved changes)

    // Tests: forget everything in memory (stored values, registered defaults, pending write) and
    // read the suite's file again from the current configuration folder.
    void reload();
    static void reloadAll();

    ~UserDefaults();

private:
    explicit UserDefaults(const QString& suiteName);
    struct State;
    std::unique_ptr<State> d;
};
