#pragma once

// moc cannot parse the standard library's C++20 headers that these bring in.
#ifndef Q_MOC_RUN
#include "app/bridge.h"
#include "app/integration_core.h"
#include "app/log.h"
#include "app/operator_settings.h"
#include "lock/lock_library.h"
#include "platform/format_settings.h"
#include "rooms/memory_data_set.h"
#endif

#include "ui/tray_state.h"

#include <QIcon>
#include <QPoint>
#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSystemTrayIcon;
class QTabWidget;

namespace zorva::settings {
class ComponentRegistry;
class FormStorage;
} // namespace zorva::settings

namespace zorva::ui {

class DataSetModel;
class DBNavigator;
class LogMemo;
class NumberEdit;
class SpinEdit;
class TMVRXDBGrid;

// The program's one window: lock configuration, rooms and general settings on three pages, the
// settings store and the tray icon. What the program does lives in the bridge it builds; the
// window forwards its events and controls to it. Each named control carries its name as its
// object name.
class TAnaF : public QWidget, public app::OperatorSettings, public app::BridgeHost {
    Q_OBJECT
public:
    static constexpr int WM_DEFERRED_START = 5136;

    TAnaF(lock::LockLibrary& lock, platform::FormatSettings settings,
          platform::Clock clock = platform::localNow,
          app::DataPaths paths = app::DataPaths::besideExecutable(), QWidget* parent = nullptr);
    ~TAnaF() override;

    static QString title();

    // The handlers, under the names the window wires them by.
    void FormCreate();
    void FormClose();
    void MvBitBtn1Click();
    void sBitBtn2Click();
    void CheckBoxWAcilisClick();
    void JvTrayIcon1DblClick();
    // Opens the folder of the card record in the desktop's file manager.
    void sBitBtnKartKayitlariClick();

    // app::OperatorSettings: the controls' values at this moment.
    int cardTypeIndex() const override;
    std::array<std::string, 4> authCodeParts() const override;
    std::array<std::int32_t, 7> sectors() const override;
    double port() const override;
    bool hideAtStartup() const override;
    std::string allowedSenders() const override;

    // app::BridgeHost
    void letEventsThrough() override;
    void hideWindow() override;
    void runLater(std::chrono::milliseconds delay, std::function<void()> fn) override;
    void wakeMainThread() override;

    app::Bridge& bridge() { return *m_bridge; }
    app::IntegrationCore& core() { return m_bridge->core(); }
    app::Log& log() { return m_bridge->log(); }
    rooms::MemoryDataSet& rooms() { return m_bridge->rooms(); }
    transport::UdpServer& listener() { return m_bridge->listener(); }
    settings::FormStorage& formStorage() { return *m_formStorage; }
    settings::ComponentRegistry& components() { return *m_registry; }
    // Asks the window to close as its close box does, also while it is hidden.
    void requestClose();
    // Something the program needs could not be made ready at its start: logged now, and shown
    // in a box once the deferred start has begun, so that nobody has to answer it first.
    void startFailed(const std::string& why);

    // What the notification-area icon shows now, and the icon it shows for each state.
    TrayState trayState() const { return m_trayState; }
    const QIcon& trayIcon(TrayState state) const {
        return m_trayIcons[static_cast<std::size_t>(state)];
    }
    // Shows a notification beside the icon, where the desktop shows them; tests watch it here.
    std::function<void(const QString& title, const QString& text)> showTrayMessage;

signals:
    // The window has closed; the program ends.
    void closed();

public:
    // Controls, by their names on the form.
    QTabWidget* PageControlMain = nullptr;
    QWidget* sTabSheet9 = nullptr;
    QWidget* sTabSheet10 = nullptr;
    QWidget* sTabSheet1 = nullptr;
    QComboBox* ComboBoxEMD_KartTipi = nullptr;
    SpinEdit* SpinEdit_EMD_CalismaSektoru = nullptr;
    QLineEdit* EditZorvakilt_EMD_R1 = nullptr;
    QLineEdit* EditZorvakilt_EMD_R2 = nullptr;
    QLineEdit* EditZorvakilt_EMD_R3 = nullptr;
    QLineEdit* EditZorvakilt_EMD_R4 = nullptr;
    SpinEdit* SpinEdit_EMD_KNKSektor1 = nullptr;
    SpinEdit* SpinEdit_EMD_KNKSektor2 = nullptr;
    SpinEdit* SpinEdit_EMD_GenelSektor1 = nullptr;
    SpinEdit* SpinEdit_EMD_KulSektor1 = nullptr;
    SpinEdit* SpinEdit_EMD_GenelSektor2 = nullptr;
    SpinEdit* SpinEdit_EMD_GKKSektor = nullptr;
    QGroupBox* sGroupBox1 = nullptr;
    LogMemo* MemoLog = nullptr;
    QLabel* sLabelDurum = nullptr;
    QWidget* GridPanel1 = nullptr;
    QPushButton* sBitBtn1 = nullptr;
    QPushButton* sBitBtn2 = nullptr;
    TMVRXDBGrid* MVRXDBGrid1 = nullptr;
    DBNavigator* sDBNavigator1 = nullptr;
    NumberEdit* CurrencyEditUDP = nullptr;
    QCheckBox* CheckBoxAutoGizle = nullptr;
    QCheckBox* CheckBoxWAcilis = nullptr;
    QLineEdit* EditIzinliGonderenler = nullptr;
    QLabel* sLabelIzinliGonderenlerHata = nullptr;
    QPushButton* sBitBtnKartKayitlari = nullptr;
    QSystemTrayIcon* JvTrayIcon1 = nullptr;
    DataSetModel* OdaTanim_S = nullptr;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildLayout();
    void buildLockPage();
    void buildRoomPage();
    void buildGeneralPage();
    void registerStoredControls();
    void wireHandlers();
    void keepAppliedSendersIfTypedOnesDoNotRead();

    // The notification-area icon (ta_naf_tray.cpp).
    void buildTray();
    void showStatus(const app::BridgeStatus& status);
    void checkinConcluded(const app::BridgeStatus& status, const std::string& line);
    bool trayIconMouseEvent(QObject* watched, QEvent* event);

    std::unique_ptr<app::Bridge> m_bridge;
    std::unique_ptr<settings::ComponentRegistry> m_registry;
    settings::FormStorage* m_formStorage = nullptr;
    // What went wrong while the window was made, for the box after the deferred start.
    std::optional<QString> m_startError;
    // The list of allowed senders as last taken by a start: restored, or applied.
    QString m_appliedSenders;
    std::array<QIcon, 3> m_trayIcons;
    TrayState m_trayState = TrayState::NotWorking;
    QMenu* m_trayMenu = nullptr;
    // A right click on the icon opens its menu only once it is clear that no second click
    // makes it a double-click, which shows the window.
    QTimer m_trayMenuTimer;
    QPoint m_trayMenuAt;
};

} // namespace zorva::ui
