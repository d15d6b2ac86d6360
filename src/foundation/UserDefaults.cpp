#include "foundation/UserDefaults.h"

#include "foundation/Json.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Paths.h"
#include "foundation/Scheduler.h"
#include "foundation/SystemLog.h"
#include "foundation/Text.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrl>

#include <cmath>
#include <cstdlib>
#include <mutex>

const QString UserDefaults::didChangeNotification = QStringLiteral("NSUserDefaultsDidChangeNotification");

namespace {

const QString standardSuiteName = QStringLiteral("cn.corvane.quivyx");

// Tags of the values JSON has no kind for. A dictionary whose keys could be mistaken for a tag is
// itself wrapped in "$dict".
const char* const dataTag = "$data";
const char* const dateTag = "$date";
const char* const doubleTag = "$double";
const char* const dictTag = "$dict";

std::optional<QVariant> normalize(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool: return QVariant(value.toBool());
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::SChar:
    case QMetaType::Char:
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar: return QVariant(qint64(value.toLongLong()));
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const quint64 u = value.toULongLong();
        if (u > quint64(std::numeric_limits<qint64>::max())) return QVariant(double(u));
        return QVariant(qint64(u));
    }
    case QMetaType::Double:
    case QMetaType::Float: return QVariant(value.toDouble());
    case QMetaType::QString: return QVariant(value.toString());
    case QMetaType::QByteArray: return QVariant(value.toByteArray());
    case QMetaType::QDateTime: {
        const QDateTime d = value.toDateTime();
        if (!d.isValid()) return std::nullopt;
        return QVariant(d);
    }
    case QMetaType::QUrl: return QVariant(value.toUrl().toString());
    case QMetaType::QStringList: {
        QVariantList list;
        for (const QString& s : value.toStringList()) list.append(s);
        return QVariant(list);
    }
    case QMetaType::QVariantList: {
        QVariantList list;
        for (const QVariant& e : value.toList()) {
            auto n = normalize(e);
            if (!n) return std::nullopt;
            list.append(*n);
        }
        return QVariant(list);
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        QVariantMap map;
        const QVariantMap source = value.typeId() == QMetaType::QVariantMap ? value.toMap() : [&] {
            QVariantMap m;
            const QVariantHash h = value.toHash();
            for (auto it = h.begin(); it != h.end(); ++it) m.insert(it.key(), it.value());
            return m;
        }();
        for (auto it = source.begin(); it != source.end(); ++it) {
            auto n = normalize(it.value());
            if (!n) return std::nullopt;
            map.insert(it.key(), *n);
        }
        return QVariant(map);
    }
    default: return std::nullopt;
    }
}

Json encodeValue(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool: return value.toBool();
    case QMetaType::LongLong: return value.toLongLong();
    case QMetaType::Double: {
        const double d = value.toDouble();
        if (!std::isfinite(d)) return Json{{doubleTag, Text::swiftDouble(d).toStdString()}};
        return d;
    }
    case QMetaType::QString: return value.toString().toStdString();
    case QMetaType::QByteArray: return Json{{dataTag, value.toByteArray().toBase64().toStdString()}};
    case QMetaType::QDateTime:
        return Json{{dateTag, value.toDateTime().toUTC().toString(Qt::ISODateWithMs).toStdString()}};
    case QMetaType::QVariantList: {
        Json a = Json::array();
        for (const QVariant& e : value.toList()) a.push_back(encodeValue(e));
        return a;
    }
    case QMetaType::QVariantMap: {
        Json o = Json::object();
        bool tagLike = false;
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it) {
            o[it.key().toStdString()] = encodeValue(it.value());
            if (it.key().startsWith(QLatin1Char('$'))) tagLike = true;
        }
        if (tagLike) return Json{{dictTag, o}};
        return o;
    }
    default: return nullptr;
    }
}

std::optional<QVariant> decodeValue(const Json& j)
{
    switch (j.type()) {
    case Json::value_t::boolean: return QVariant(j.get<bool>());
    case Json::value_t::number_integer: return QVariant(qint64(j.get<qint64>()));
    case Json::value_t::number_unsigned: {
        const auto u = j.get<quint64>();
        if (u > quint64(std::numeric_limits<qint64>::max())) return QVariant(double(u));
        return QVariant(qint64(u));
    }
    case Json::value_t::number_float: return QVariant(j.get<double>());
    case Json::value_t::string: return QVariant(QString::fromStdString(j.get_ref<const std::string&>()));
    case Json::value_t::array: {
        QVariantList list;
        for (const auto& e : j) {
            auto v = decodeValue(e);
            if (!v) return std::nullopt;
            list.append(*v);
        }
        return QVariant(list);
    }
    case Json::value_t::object: {
        if (j.size() == 1) {
            const std::string key = j.begin().key();
            const Json& inner = j.begin().value();
            if (key == dataTag) {
                if (!inner.is_string()) return std::nullopt;
                auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(inner.get<std::string>()),
                                                              QByteArray::AbortOnBase64DecodingErrors);
                if (!decoded) return std::nullopt;
                return QVariant(decoded.decoded);
            }
            if (key == dateTag) {
                if (!inner.is_string()) return std::nullopt;
                QDateTime d =
                    QDateTime::fromString(QString::fromStdString(inner.get<std::string>()), Qt::ISODateWithMs);
                if (!d.isValid()) return std::nullopt;
                return QVariant(d);
            }
            if (key == doubleTag) {
                if (!inner.is_string()) return std::nullopt;
                const std::string s = inner.get<std::string>();
                if (s == "nan") return QVariant(std::nan(""));
                if (s == "inf") return QVariant(HUGE_VAL);
                if (s == "-inf") return QVariant(-HUGE_VAL);
                return std::nullopt;
            }
            if (key == dictTag) {
                if (!inner.is_object()) return std::nullopt;
                QVariantMap map;
                for (auto it = inner.begin(); it != inner.end(); ++it) {
                    auto v = decodeValue(it.value());
                    if (!v) return std::nullopt;
                    map.insert(QString::fromStdString(it.key()), *v);
                }
                return QVariant(map);
            }
        }
        QVariantMap map;
        for (auto it = j.begin(); it != j.end(); ++it) {
            auto v = decodeValue(it.value());
            if (!v) return std::nullopt;
            map.insert(QString::fromStdString(it.key()), *v);
        }
        return QVariant(map);
    }
    default: return std::nullopt;
    }
}

QString fileNameFor(const QString& suiteName)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(suiteName)) + QStringLiteral(".json");
}

// NSString's integerValue / doubleValue: leading white space, then the longest numeric prefix.
double leadingNumber(const QString& text)
{
    static const QRegularExpression number(QStringLiteral("^\\s*([+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?)"));
    const auto m = number.match(text);
    return m.hasMatch() ? m.captured(1).toDouble() : 0.0;
}

qint64 clampToInt64(double d)
{
    if (std::isnan(d)) return 0;
    if (d >= 9.2233720368547758e18) return std::numeric_limits<qint64>::max();
    if (d <= -9.2233720368547758e18) return std::numeric_limits<qint64>::min();
    return qint64(d);
}

struct Registry {
    std::mutex mutex;
    QMap<QString, UserDefaults*> suites;
};
Registry& registry()
{
    static Registry* r = new Registry;  // never destroyed: flushed at exit
    return *r;
}

void flushAllAtExit()
{
    Registry& r = registry();
    QList<UserDefaults*> suites;
    {
        std::lock_guard lock(r.mutex);
        suites = r.suites.values();
    }
    for (UserDefaults* s : suites) s->synchronize();
}

}  // namespace

struct UserDefaults::State {
    QString name;
    QString path;
    mutable std::mutex mutex;
    std::mutex writeMutex;
    QVariantMap stored;
    QVariantMap registered;
    std::map<std::string, Json> undecodable;  // kept in the file as found
    bool dirty = false;
    bool writeBlocked = false;  // a file we could neither read nor move aside is never overwritten
    bool writeScheduled = false;
    Scheduler* scheduledOn = nullptr;
    quint64 generation = 0;
};

UserDefaults::UserDefaults(const QString& suiteName) : d(std::make_unique<State>())
{
    d->name = suiteName;
    reload();
}

UserDefaults::~UserDefaults() = default;

UserDefaults& UserDefaults::standard()
{
    return suite(standardSuiteName);
}

UserDefaults& UserDefaults::suite(const QString& suiteName)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    if (UserDefaults* existing = r.suites.value(suiteName)) return *existing;
    if (r.suites.isEmpty()) std::atexit(flushAllAtExit);
    auto* created = new UserDefaults(suiteName);
    r.suites.insert(suiteName, created);
    return *created;
}

QString UserDefaults::suiteName() const
{
    return d->name;
}

QString UserDefaults::filePath() const
{
    std::lock_guard lock(d->mutex);
    return d->path;
}

void UserDefaults::reload()
{
    const QString path = QuivyxPaths::configHome() + QLatin1Char('/') + fileNameFor(d->name);
    QVariantMap stored;
    std::map<std::string, Json> undecodable;
    QStringList problems;
    bool writeBlocked = false;

    QFile file(path);
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly)) {
            problems << QStringLiteral("cannot be read (%1); it will not be overwritten").arg(file.errorString());
            writeBlocked = true;
        } else {
            const QByteArray bytes = file.readAll();
            file.close();
            auto json = JsonCoding::parse(bytes);
            if (!json || !json->is_object()) {
                const QString stamp = Scheduler::shared().now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
                QString aside = path + QLatin1Char('.') + stamp + QStringLiteral(".corrupt");
                for (int n = 2; QFile::exists(aside); ++n)
                    aside = path + QLatin1Char('.') + stamp + QLatin1Char('-') + QString::number(n) +
                            QStringLiteral(".corrupt");
                if (QFile::rename(path, aside)) {
                    problems << QStringLiteral("could not be parsed and was moved to %1").arg(aside);
                } else {
                    // Never overwrite what could not be moved away: keep the suite from writing.
                    problems << QStringLiteral(
                        "could not be parsed and could not be moved aside; it will not be overwritten");
                    writeBlocked = true;
                }
            } else {
                for (auto it = json->begin(); it != json->end(); ++it) {
                    if (auto v = decodeValue(it.value())) {
                        stored.insert(QString::fromStdString(it.key()), *v);
                    } else {
                        undecodable.emplace(it.key(), it.value());
                        problems << QStringLiteral("has an unreadable value for key \"%1\" (kept as is)")
                                        .arg(QString::fromStdString(it.key()));
                    }
                }
            }
        }
    }
    for (const QString& p : problems) {
        const QString line = QStringLiteral("Settings file %1 %2").arg(path, p);
        qWarning("%s", qPrintable(line));
        systemLogError(line);
    }

    {
        std::lock_guard lock(d->mutex);
        d->path = path;
        d->stored = stored;
        d->registered.clear();
        d->undecodable = std::move(undecodable);
        d->dirty = false;
        d->writeBlocked = writeBlocked;
        d->writeScheduled = false;
        d->scheduledOn = nullptr;
        d->generation++;
    }
    NotificationCenter::defaultCenter().post(didChangeNotification, this);
}

void UserDefaults::reloadAll()
{
    Registry& r = registry();
    QList<UserDefaults*> suites;
    {
        std::lock_guard lock(r.mutex);
        suites = r.suites.values();
    }
    for (UserDefaults* s : suites) s->reload();
}

QVariant UserDefaults::object(const QString& key) const
{
    std::lock_guard lock(d->mutex);
    auto it = d->stored.constFind(key);
    if (it != d->stored.constEnd()) return *it;
    return d->registered.value(key);
}

bool UserDefaults::hasStoredValue(const QString& key) const
{
    std::lock_guard lock(d->mutex);
    return d->stored.contains(key);
}

bool UserDefaults::boolForKey(const QString& key) const
{
    const QVariant v = object(key);
    switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool();
    case QMetaType::LongLong: return v.toLongLong() != 0;
    case QMetaType::Double: return v.toDouble() != 0;
    case QMetaType::QString: {
        const QString s = v.toString().trimmed();
        if (s.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0 ||
            s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        return clampToInt64(leadingNumber(s)) != 0;
    }
    default: return false;
    }
}

qint64 UserDefaults::integerForKey(const QString& key) const
{
    const QVariant v = object(key);
    switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool() ? 1 : 0;
    case QMetaType::LongLong: return v.toLongLong();
    case QMetaType::Double: return clampToInt64(v.toDouble());
    case QMetaType::QString: {
        bool ok = false;
        const qint64 exact = v.toString().trimmed().toLongLong(&ok);
        return ok ? exact : clampToInt64(leadingNumber(v.toString()));
    }
    default: return 0;
    }
}

double UserDefaults::doubleForKey(const QString& key) const
{
    const QVariant v = object(key);
    switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool() ? 1.0 : 0.0;
    case QMetaType::LongLong: return double(v.toLongLong());
    case QMetaType::Double: return v.toDouble();
    case QMetaType::QString: return leadingNumber(v.toString());
    default: return 0.0;
    }
}

QString UserDefaults::stringForKey(const QString& key) const
{
    const QVariant v = object(key);
    switch (v.typeId()) {
    case QMetaType::QString: return v.toString();
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::LongLong: return QString::number(v.toLongLong());
    case QMetaType::Double: {
        QString s = Text::swiftDouble(v.toDouble());
        if (s.endsWith(QLatin1String(".0"))) s.chop(2);
        return s;
    }
    default: return QString();
    }
}

QByteArray UserDefaults::dataForKey(const QString& key) const
{
    const QVariant v = object(key);
    return v.typeId() == QMetaType::QByteArray ? v.toByteArray() : QByteArray();
}

QDateTime UserDefaults::dateForKey(const QString& key) const
{
    const QVariant v = object(key);
    return v.typeId() == QMetaType::QDateTime ? v.toDateTime() : QDateTime();
}

QVariantList UserDefaults::arrayForKey(const QString& key) const
{
    const QVariant v = object(key);
    return v.typeId() == QMetaType::QVariantList ? v.toList() : QVariantList();
}

QStringList UserDefaults::stringArrayForKey(const QString& key) const
{
    QStringList out;
    for (const QVariant& e : arrayForKey(key)) {
        if (e.typeId() != QMetaType::QString) return {};
        out.append(e.toString());
    }
    return out;
}

QVariantMap UserDefaults::dictionaryForKey(const QString& key) const
{
    const QVariant v = object(key);
    return v.typeId() == QMetaType::QVariantMap ? v.toMap() : QVariantMap();
}

void UserDefaults::set(const QString& key, const QVariant& value)
{
    if (!value.isValid() || value.typeId() == QMetaType::Nullptr) {
        remove(key);
        return;
    }
    auto normalized = normalize(value);
    if (!normalized) {
        const QString line = QStringLiteral("Settings suite %1: a value of type %2 cannot be stored for key \"%3\"")
                                 .arg(d->name, QString::fromLatin1(value.typeName()), key);
        qWarning("%s", qPrintable(line));
        systemLogError(line);
        return;
    }
    update(key, [&](const QVariant&) { return *normalized; });
}

void UserDefaults::remove(const QString& key)
{
    update(key, [](const QVariant&) { return QVariant(); });
}

void UserDefaults::registerDefaults(const QVariantMap& defaults)
{
    std::lock_guard lock(d->mutex);
    for (auto it = defaults.begin(); it != defaults.end(); ++it) {
        if (auto n = normalize(it.value())) d->registered.insert(it.key(), *n);
    }
}

void UserDefaults::update(const QString& key, const std::function<QVariant(const QVariant&)>& fn)
{
    bool schedule = false;
    {
        std::lock_guard lock(d->mutex);
        auto it = d->stored.constFind(key);
        const QVariant current = it != d->stored.constEnd() ? *it : d->registered.value(key);
        const QVariant next = fn(current);
        std::optional<QVariant> normalized;
        if (next.isValid() && next.typeId() != QMetaType::Nullptr) {
            normalized = normalize(next);
            if (!normalized) return;
        }
        const bool had = d->stored.contains(key);
        if (normalized) {
            if (had && d->stored.value(key) == *normalized && d->stored.value(key).typeId() == normalized->typeId())
                return;
            d->stored.insert(key, *normalized);
        } else {
            if (!had) return;
            d->stored.remove(key);
        }
        d->undecodable.erase(key.toStdString());
        d->dirty = true;
        Scheduler* scheduler = &Scheduler::shared();
        // Without an application object there is no event loop to debounce on: the write waits
        // for synchronize() or the exit.
        const bool canSchedule = QCoreApplication::instance() || scheduler != &Scheduler::real();
        if (canSchedule && (!d->writeScheduled || d->scheduledOn != scheduler)) {
            d->writeScheduled = true;
            d->scheduledOn = scheduler;
            schedule = true;
        }
    }
    if (schedule) {
        Scheduler::shared().after(fromSeconds(writeDelay), [this] {
            {
                std::lock_guard lock(d->mutex);
                d->writeScheduled = false;
            }
            synchronize();
        });
    }
    NotificationCenter::defaultCenter().post(didChangeNotification, this, {{QStringLiteral("key"), key}});
}

QStringList UserDefaults::keys() const
{
    std::lock_guard lock(d->mutex);
    return d->stored.keys();
}

QVariantMap UserDefaults::dictionaryRepresentation() const
{
    std::lock_guard lock(d->mutex);
    QVariantMap all = d->registered;
    all.insert(d->stored);
    return all;
}

void UserDefaults::synchronize()
{
    std::lock_guard writeLock(d->writeMutex);
    Json document = Json::object();
    QString path;
    {
        std::lock_guard lock(d->mutex);
        if (!d->dirty || d->writeBlocked) return;
        for (auto it = d->stored.begin(); it != d->stored.end(); ++it)
            document[it.key().toStdString()] = encodeValue(it.value());
        for (const auto& [key, raw] : d->undecodable) document[key] = raw;
        path = d->path;
        d->dirty = false;
    }

    QString error;
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        error = QStringLiteral("cannot create its folder");
    } else {
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            error = file.errorString();
        } else {
            file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            const std::string text = document.dump(2) + "\n";
            file.write(text.data(), qint64(text.size()));
            if (!file.commit()) error = file.errorString();
        }
    }
    if (!error.isEmpty()) {
        {
            std::lock_guard lock(d->mutex);
            d->dirty = true;  // try again at the next change or at exit
        }
        const QString line = QStringLiteral("Settings file %1 could not be written: %2").arg(path, error);
        qWarning("%s", qPrintable(line));
        systemLogError(line);
    }
}
