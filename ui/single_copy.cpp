/*
 * Takes an instance lock on a file in the settings folder and hands it back, so the caller keeps
 * the folder for as long as it keeps the result. A lock that could not be taken at all is reported
 * on standard error and still returned, so the program goes on. Only when another process holds it
 * does the function tell the operator, in a modal box and on standard error, then bring that
 * process's window forward by the main window's title and return nothing.
 */
#include "ui/single_copy.h"

#include "platform/standard_error.h"
#include "settings/genel.h"
#include "ui/ta_naf.h"

#include <QApplication>
#include <QMessageBox>
#include <QSocketNotifier>

#include <string>

namespace zorva::ui {

namespace {

constexpr const char* lockFileName = "zorva-kilit.lock";

void tellOnStandardError(const QString& text) {
    platform::writeStandardErrorLine("zorva-kilit: " + text.toStdString());
}

} // namespace

std::optional<platform::InstanceLock> claimDataFolder(int signalFd) {
    const std::string folder = settings::GetIniDir();
    platform::InstanceLock lock(folder + lockFileName);
    if (lock.state() == platform::InstanceLock::State::Failed)
        tellOnStandardError(QStringLiteral("Çalışan Kopya Denetlenemedi - ") +
                            QString::fromStdString(lock.failure()));
    // Both a held lock and a failed one leave here; only HeldElsewhere goes on to the box.
    if (lock.state() != platform::InstanceLock::State::HeldElsewhere)
        return lock;

    // Paths are UTF-8 on both systems.
    const QString text =
        QStringLiteral("Zorva Kilit bu klasörde zaten çalışıyor: ") +
        QString::fromStdString(folder) +
        QStringLiteral("\nPenceresi, bildirim alanındaki simgesine çift tıklanınca açılır.");
    tellOnStandardError(text);
    QMessageBox box(QMessageBox::Information, QApplication::applicationDisplayName(), text,
                    QMessageBox::Ok);
    if (signalFd >= 0) {
        // The notifier is a child of the box, so it goes when the box does at return; reject
        // closes the box as Ok would, and the result of exec is not read.
        auto* notifier = new QSocketNotifier(signalFd, QSocketNotifier::Read, &box);
        QObject::connect(notifier, &QSocketNotifier::activated, &box, &QMessageBox::reject);
    }
    box.exec();
    // After the box, which the operator's click makes the foreground window, and which would
    // otherwise stand in front of the one brought forward.
    platform::bringForwardWindowOfAnotherProcess(TAnaF::title().toStdString());
    // Nothing to return: the lock belongs to the other copy.
    return std::nullopt;
}

} // namespace zorva::ui
