#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <utility>

// The executable's one application object, made on first use; App is QCoreApplication or
// QApplication (an executable whose tests need widgets asks for QApplication first).
template <class App = QCoreApplication>
App& testApplication(const char* name)
{
    if (auto* existing = qobject_cast<App*>(QCoreApplication::instance())) return *existing;
    static int argc = 1;
    static QByteArray storedName(name);
    static char* argv[] = {storedName.data(), nullptr};
    return *new App(argc, argv);
}

namespace TestSupportDetail {
template <class T>
QCoro::Task<void> drive(QCoro::Task<T>& task, std::optional<T>& value, std::exception_ptr& error, QEventLoop& loop,
                        bool& done)
{
    try {
        T result = co_await task;
        value.emplace(std::move(result));
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}
}  // namespace TestSupportDetail

// Runs this thread's event loop until the task finished; its exception is rethrown (QCoro's
// waitFor never returns when the task throws).
template <class T>
T awaitTask(QCoro::Task<T> task)
{
    QEventLoop loop;
    bool done = false;
    std::optional<T> value;
    std::exception_ptr error;
    TestSupportDetail::drive(task, value, error, loop, done);
    if (!done) loop.exec();
    if (error) std::rethrow_exception(error);
    return std::move(*value);
}

// One application object for the whole test executable (the scheduler and queues need one).
inline QCoreApplication& testApp()
{
    return testApplication("foundation_tests");
}

// A private QUIVYX_HOME for one test.
class TemporaryHome {
public:
    TemporaryHome()
    {
        m_previous = qgetenv("QUIVYX_HOME");
        qputenv("QUIVYX_HOME", m_dir.path().toUtf8());
    }
    ~TemporaryHome() { qputenv("QUIVYX_HOME", m_previous); }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
};
