// zorva-kilit: the program's entry. Starts the process that the encoder library runs in, builds
// the window with it and the user's regional settings (without any, the Turkish ones, which the
// log then names), shows it, and runs the event loop until the window is closed.

#include "lock/hosted_lock_library.h"
#include "platform/executable_path.h"
#include "platform/regional_settings.h"
#include "platform/standard_error.h"
#include "platform/termination_signals.h"
#include "ui/error_box.h"
#include "ui/single_copy.h"
#include "ui/start_format_settings.h"
#include "ui/ta_naf.h"

#include <QApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <string>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    application.setApplicationName(QStringLiteral("zorva-kilit"));
    application.setApplicationDisplayName(zorva::ui::TAnaF::title());
    // The window is hidden to the notification area, not closed, so closing the last visible
    // window must not end the program by itself.
    application.setQuitOnLastWindowClosed(false);

    // Before anything runs that a termination signal should be able to cut short.
    const int signalFd = zorva::platform::watchTerminationSignals();

    // One copy for each data folder; a second says so and ends before it starts the library.
    const auto dataFolder = zorva::ui::claimDataFolder(signalFd);
    if (!dataFolder)
        return 1;

    // A library or host that cannot be made ready now may be there later (an encoder's driver
    // still installing at boot, a library being replaced): the window opens all the same, says
    // why, and the lock system's start is tried again by itself.
    zorva::lock::HostedLockLibrary lock(
        zorva::lock::HostedLockLibrary::hostFor(zorva::platform::executableDirectory()));
    lock.setInterrupt(signalFd);
    std::string libraryProblem;
    try {
        lock.start();
    } catch (const zorva::lock::LibraryFailure& failure) {
        // Asked to end before it had started.
        if (failure.kind() == zorva::lock::LibraryFailure::Kind::Interrupted)
            return 0;
        libraryProblem = failure.detail();
    }

    const auto regional = zorva::ui::startFormatSettings(
        QLocale::system(), zorva::platform::hasRegionalDateSettings());
    zorva::ui::TAnaF window(lock, regional.settings);
    // From now on the library is called from the bridge's own thread, which ends a call in hand
    // at once when the program is asked to end.
    lock.setInterrupt(window.bridge().lockThread().interruptHandle());
    // Before the event loop runs the deferred start, so that it is the log's first line.
    if (!regional.notice.empty())
        window.core().WriteLog(regional.notice);
    if (!libraryProblem.empty())
        window.startFailed(libraryProblem);
    QObject::connect(&window, &zorva::ui::TAnaF::closed, &application, &QApplication::quit);
    // What the operator reads in the window, also for a terminal, a desktop session's journal
    // or a service manager. One write per line, so that lines from elsewhere never split one.
    window.log().setMirror(zorva::platform::writeStandardErrorLine);

    if (signalFd >= 0) {
        auto* notifier = new QSocketNotifier(signalFd, QSocketNotifier::Read, &window);
        QObject::connect(notifier, &QSocketNotifier::activated, &window,
                         [&window, signalFd, closing = false]() mutable {
                             const int sig = zorva::platform::takeTerminationSignal(signalFd);
                             // A close that shows an error box waits for someone to answer
                             // it. A second request ends the program at once, as the signal
                             // would by default; every file is replaced whole, so none is left
                             // half written.
                             if (closing) {
                                 std::signal(sig > 0 ? sig : SIGTERM, SIG_DFL);
                                 std::raise(sig > 0 ? sig : SIGTERM);
                                 return;
                             }
                             closing = true;
                             // A library that hangs must not hold up an end the session or
                             // service manager asked for.
                             window.core().interruptLibrary();
                             window.requestClose();
                         });
    }

    window.show();
    return QApplication::exec();
}
