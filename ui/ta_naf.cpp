#include "ui/ta_naf.h"

#include "app/messages.h"
#include "app/sender_filter.h"
#include "platform/ansi_text.h"
#include "platform/error.h"
#include "platform/executable_path.h"
#include "platform/file_system.h"
#include "rooms/room_rules.h"
#include "settings/autorun.h"
#include "settings/component_registry.h"
#include "settings/form_storage.h"
#include "settings/genel.h"
#include "settings/main_window_settings.h"
#include "ui/data_set_model.h"
#include "ui/db_navigator.h"
#include "ui/error_box.h"
#include "ui/memo_log.h"
#include "ui/mvrx_db_grid.h"
#include "ui/number_edit.h"
#include "ui/spin_edit.h"
#include "ui/stored_control_property.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <string_view>
#include <utility>

namespace zorva::ui {

namespace {

// Wakes the window to run what the receive thread queued.
constexpr QEvent::Type drainQueueEvent = static_cast<QEvent::Type>(QEvent::User + 7);

std::string ansiText(const QLineEdit* edit) {
    return platform::utf8ToAnsi(edit->text().toStdString());
}

} // namespace

QString TAnaF::title() {
    return QStringLiteral("MERVANTO") + QChar(u' ') +
           QStringLiteral("Zorva Kilit Entegrasyon Sistemi") + QChar(u' ') +
           QStringLiteral("s1.02.05") + QStringLiteral("f");
}

TAnaF::TAnaF(lock::LockLibrary& lock, platform::FormatSettings settings, platform::Clock clock,
             app::DataPaths paths, QWidget* parent)
    : QWidget(parent),
      m_bridge(std::make_unique<app::Bridge>(lock, *this, *this, std::move(paths),
                                             std::move(settings), std::move(clock))),
      m_registry(std::make_unique<settings::ComponentRegistry>("AnaF", "TAnaF")) {
    buildLayout();
    buildTray();
    wireHandlers();
    registerStoredControls();
    guarded(this, [this] { FormCreate(); });
}

TAnaF::~TAnaF() {
    m_registry->notifyDestroy();
    // The core tells of its last changes while it closes down, when there is nothing left to
    // show them on.
    core().onStatusChanged = nullptr;
    core().onCheckinConcluded = nullptr;
    // The bridge's threads reach the controls' values through this window: they end first.
    m_bridge.reset();
}

void TAnaF::wireHandlers() {
    connect(sBitBtn1, &QPushButton::clicked, this,
            [this] { guarded(this, [this] { MvBitBtn1Click(); }); });
    connect(sBitBtn2, &QPushButton::clicked, this,
            [this] { guarded(this, [this] { sBitBtn2Click(); }); });
    // Only the operator's clicks come this way; a restore runs the handler itself.
    connect(CheckBoxWAcilis, &QCheckBox::clicked, this,
            [this] { guarded(this, [this] { CheckBoxWAcilisClick(); }); });
    connect(sBitBtnKartKayitlari, &QPushButton::clicked, this,
            [this] { guarded(this, [this] { sBitBtnKartKayitlariClick(); }); });
    // Told where it is typed, before anything is applied.
    connect(EditIzinliGonderenler, &QLineEdit::textChanged, this, [this] {
        std::string error;
        app::SenderFilter::parse(allowedSenders(), error);
        sLabelIzinliGonderenlerHata->setText(QString::fromStdString(error));
    });
    qApp->installEventFilter(this);
    core().onStatusChanged = [this](const app::BridgeStatus& status) { showStatus(status); };
    core().onCheckinConcluded = [this](const app::BridgeStatus& status, const std::string& line) {
        checkinConcluded(status, line);
    };

    log().onLineAdded = [this](const std::string& line, std::size_t droppedOldest) {
        MemoLog->insertTopLine(QString::fromStdString(line), droppedOldest);
    };
    OdaTanim_S->onError = [this](const QString& message) { showErrorBox(this, message); };
    OdaTanim_S->onTextDropped = [this](const QString& why) {
        core().WriteLog(std::string(app::messages::typedRoomValueDropped) + why.toStdString());
    };
}

bool TAnaF::eventFilter(QObject* watched, QEvent* e) {
    if (trayIconMouseEvent(watched, e))
        return true;
    return QWidget::eventFilter(watched, e);
}

void TAnaF::letEventsThrough() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TAnaF::runLater(std::chrono::milliseconds delay, std::function<void()> fn) {
    QTimer::singleShot(delay, this, [this, fn = std::move(fn)] { guarded(this, fn); });
}

void TAnaF::wakeMainThread() {
    QCoreApplication::postEvent(this, new QEvent(drainQueueEvent));
}

bool TAnaF::event(QEvent* e) {
    if (e->type() == drainQueueEvent) {
        // A check-in's lookup posts the row being typed first; a cell the operator left to
        // correct must not lose the check-in, nor every one after it.
        OdaTanim_S->setDroppingRefusedText(true);
        guarded(this, [this] { m_bridge->runQueued(); });
        OdaTanim_S->setDroppingRefusedText(false);
        return true;
    }
    if (e->type() == static_cast<QEvent::Type>(WM_DEFERRED_START)) {
        m_appliedSenders = EditIzinliGonderenler->text();
        guarded(this, [this] { core().WMDeferredStart(); });
        if (const auto message = std::exchange(m_startError, std::nullopt))
            showErrorBoxWithoutWaiting(this, *message);
        return true;
    }
    return QWidget::event(e);
}

void TAnaF::FormCreate() {
    PageControlMain->setCurrentIndex(0);
    setWindowTitle(title());
    showStatus(core().status());
    settings::SetupFormStorage(*m_formStorage, m_bridge->paths().settingsFile());
    QCoreApplication::postEvent(this, new QEvent(static_cast<QEvent::Type>(WM_DEFERRED_START)));
    // Shown once the deferred start is over: a box nobody answers must not keep the lock
    // system from starting.
    if (const auto reason = m_bridge->FormCreate())
        m_startError = QString::fromStdString(*reason);
}

void TAnaF::FormClose() {
    m_bridge->FormClose();
}

void TAnaF::CheckBoxWAcilisClick() {
    settings::SetAutoRun(platform::executablePath(), title().toStdString(),
                         CheckBoxWAcilis->isChecked());
}

void TAnaF::requestClose() {
    close();
}

void TAnaF::keepAppliedSendersIfTypedOnesDoNotRead() {
    std::string error;
    if (app::SenderFilter::parse(allowedSenders(), error))
        return;
    // Stored, a list that does not read would let nobody in from the next start on, for a
    // typo nobody applied.
    core().WriteLog(std::string(app::messages::sendersNotStored) + error);
    EditIzinliGonderenler->setText(m_appliedSenders);
}

void TAnaF::startFailed(const std::string& why) {
    core().WriteLog(why);
    const QString text = QString::fromStdString(why);
    m_startError = m_startError ? *m_startError + QChar(u'\n') + text : text;
}

void TAnaF::MvBitBtn1Click() {
    const auto refusal = core().MvBitBtn1Click();
    if (!refusal) {
        m_appliedSenders = EditIzinliGonderenler->text();
        // What the operator applied survives a power cut or a crash, not only a close.
        m_formStorage->saveFormPlacement();
        return;
    }
    PageControlMain->setCurrentWidget(sTabSheet1);
    EditIzinliGonderenler->setFocus();
    showErrorBox(this, QString::fromStdString(*refusal));
}

void TAnaF::sBitBtnKartKayitlariClick() {
    const std::string folder = m_bridge->paths().logDir;
    platform::makeFolders(folder);
    // Without a file manager the operator still learns where the files are.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder))))
        throw platform::Error(std::string(app::messages::recordFolderNotOpened) + folder + ")");
}

void TAnaF::sBitBtn2Click() {
    hideWindow();
}

void TAnaF::hideWindow() {
    // Without a notification area nothing could bring a hidden window back, so it only goes
    // to the taskbar.
    if (QSystemTrayIcon::isSystemTrayAvailable())
        hide();
    else
        showMinimized();
}

void TAnaF::JvTrayIcon1DblClick() {
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

void TAnaF::showEvent(QShowEvent* e) {
    if (!e->spontaneous()) {
        if (const QScreen* screen = this->screen()) {
            QRect frame = frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
        m_registry->notifyShow();
    }
    QWidget::showEvent(e);
}

void TAnaF::closeEvent(QCloseEvent* e) {
    // A room typed but not yet posted would be lost with the window; post it as leaving the
    // row would. A row that does not convert shows its error and the close goes on.
    guarded(this, [this] { rooms().finishPending(); });
    keepAppliedSendersIfTypedOnesDoNotRead();
    bool canClose = true;
    guarded(this, [&] { canClose = m_registry->queryClose(); });
    if (!canClose) {
        e->ignore();
        return;
    }
    guarded(this, [this] { FormClose(); });
    e->accept();
    emit closed();
}

void TAnaF::registerStoredControls() {
    auto& r = *m_registry;
    r.handleException = [this](const std::exception& e) {
        showErrorBox(this, QString::fromUtf8(e.what()));
    };
    for (const settings::StoredControl& stored : settings::mainWindowStoredControls) {
        const std::string name(stored.control);
        auto* control = findChild<QWidget*>(QString::fromStdString(name));
        // A restore that ticks or unticks the box changes the Run entry, as a click does; what
        // that cannot write stays unsaid until the operator clicks.
        std::function<void()> onClick;
        if (control == CheckBoxWAcilis)
            onClick = [this] { CheckBoxWAcilisClick(); };
        r.add(name).addProperty(storedControlProperty(control, stored, std::move(onClick)));
    }

    m_formStorage = &r.add<settings::FormStorage>("JvFormStorage1");
    m_formStorage->setStoredProps(settings::mainWindowStoredProps());
    m_formStorage->loaded();
}

int TAnaF::cardTypeIndex() const {
    return ComboBoxEMD_KartTipi->currentIndex();
}

std::array<std::string, 4> TAnaF::authCodeParts() const {
    return {ansiText(EditZorvakilt_EMD_R1), ansiText(EditZorvakilt_EMD_R2),
            ansiText(EditZorvakilt_EMD_R3), ansiText(EditZorvakilt_EMD_R4)};
}

std::array<std::int32_t, 7> TAnaF::sectors() const {
    return {SpinEdit_EMD_CalismaSektoru->currentValue(), SpinEdit_EMD_KNKSektor1->currentValue(),
            SpinEdit_EMD_KNKSektor2->currentValue(),     SpinEdit_EMD_GenelSektor1->currentValue(),
            SpinEdit_EMD_GKKSektor->currentValue(),      SpinEdit_EMD_KulSektor1->currentValue(),
            SpinEdit_EMD_GenelSektor2->currentValue()};
}

double TAnaF::port() const {
    // What the operator has typed counts, even before the edit is left.
    return CurrencyEditUDP->currentValue();
}

bool TAnaF::hideAtStartup() const {
    return CheckBoxAutoGizle->isChecked();
}

std::string TAnaF::allowedSenders() const {
    return ansiText(EditIzinliGonderenler);
}

} // namespace zorva::ui
