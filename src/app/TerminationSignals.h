#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM and SIGINT into a Qt signal on the main thread (self-pipe), so the process
// leaves its event loop and runs its normal termination.
class TerminationSignals : public QObject {
    Q_OBJECT

public:
    // Catches the signals from now on; a signal that comes before the object exists is delivered
    // once the event loop runs. Call first thing in main().
    static void install();

    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

Q_SIGNALS:
    void terminationRequested(int signalNumber);

private:
    void readSignal();
    QSocketNotifier* m_notifier = nullptr;
};
