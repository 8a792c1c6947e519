#pragma once

#include "app/programsettings.h"
#include "app/reportchoice.h"
#include "data/measurementtable.h"
#include "data/memorybudget.h"
#include "link/streamreader.h"

#include <QDate>
#include <QMainWindow>
#include <QStandardPaths>
#include <QTimer>
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableView;
class QTimeEdit;
class QWidget;

class ClientSocket;
class ColorComboBox;
class Dialogs;
class Shell;
class StatusLog;
class TableModel;
class TemperatureChart;
struct AlarmLimits;
struct ArchivePeriodChoice;
struct ReportData;
struct ReportSigning;
namespace Archive
{
class Record;
}

// Where the window finds the outside world; tests replace each part.
struct FormEnvironment {
    QString executablePath;           // the settings file lies beside it
    std::shared_ptr<Dialogs> dialogs; // message boxes and file dialogs
    std::shared_ptr<Shell> shell;     // opening a file in its program
    int modulePort = 10001;           // tests point the window at their own module
    QString installedBinDir;          // where an installed copy runs from; empty: none
    // Bytes the table and the status log may hold before a download stops.
    std::size_t memoryBudget = machineMemoryBudget();
    // Where the status log moves old lines of a long session; empty: nowhere.
    QString logFolder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    // The archive whose modules a report may read instead of the table; empty: none.
    QString archivePath;
};

// The running executable, the real dialogs and the desktop.
FormEnvironment defaultFormEnvironment();

// The main window: every control under its own name, one slot per handler.
// Handlers read controls, call into the core, write controls and log.
class AlarmsDialog;

class TForm1 : public QMainWindow
{
    Q_OBJECT
  public:
    explicit TForm1(FormEnvironment environment, QWidget* parent = nullptr);
    ~TForm1() override;

    static QString applicationTitle();
    FormEnvironment& environment() { return m_env; }

    const MeasurementTable& table() const { return m_table; }
    MeasurementTable& table() { return m_table; }
    const StreamReader& reader() const { return m_reader; }
    // Appends one of the program's own lines to the status log.
    void logLine(const QString& text);
    // Opens a file named on the command line or dropped onto the window, as a
    // file picked in the open dialog would be; an error goes to the error box.
    void openFileFromDesktop(const QString& fileName);

    // Menu
    QMenuBar* MainMenu1;
    QMenu* Soubor1;
    QAction* Otevt1;
    QAction* Uloit1;
    QAction* Konec1;
    QMenu* Monosti1;
    QAction* Nastavenprogramu1;
    QAction* Nastavenjednotky1;
    QAction* Oprogramu1;
    // Items of "Soubor" beside the file items: the archive and the report.
    QAction* openFromArchiveAction;
    QAction* saveToArchiveAction;
    QAction* archiveLocationAction;
    QAction* reportAction;
    QAction* alarmsAction;
    // "Alarmy", made when first opened.
    AlarmsDialog* alarmsDialog = nullptr;
    // Reads the archive's alarms and tells those new since the last look.
    void lookForNewAlarms();
    // Pages
    QTabWidget* PageControl1;
    QWidget* TabSheetGrid;
    QWidget* TabSheetGraph;
    QWidget* TabSheetStatus;
    QWidget* TabSheetSettings;
    // Data
    QTableView* Grid1;
    QPushButton* btn_receive;
    QPushButton* btn_load;
    QPushButton* btn_save;
    QPushButton* btn_export;
    // Grafy
    TemperatureChart* Chart1;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QDateEdit* DateTimePicker1;
    QTimeEdit* DateTimePicker2;
    QDateEdit* DateTimePicker3;
    QTimeEdit* DateTimePicker4;
    QComboBox* cmb_select;
    QPushButton* btn_draw;
    // Status
    StatusLog* Memo1;
    // Nastavení: program group
    QGroupBox* grp_app;
    QLabel* Label14;
    QLineEdit* edt_ip;
    QPushButton* btn_connect;
    QLabel* Label16;
    ColorComboBox* ColorBox;
    // Nastavení: module group
    QGroupBox* grp_unit;
    QLabel* Label5;
    QDateEdit* set_date;
    QTimeEdit* set_time;
    QPushButton* btn_systime;
    QLabel* Label6;
    QComboBox* set_ports;
    QLabel* Label15;
    QComboBox* set_interval;
    QLabel* Label7;
    QLabel* Label8;
    QLabel* Label9;
    QLabel* Label10;
    QLabel* Label11;
    QLabel* Label12;
    QLabel* Label13;
    QSpinBox* set_t1min;
    QSpinBox* set_t1max;
    QSpinBox* set_t2min;
    QSpinBox* set_t2max;
    QSpinBox* set_t3min;
    QSpinBox* set_t3max;
    QSpinBox* set_t4min;
    QSpinBox* set_t4max;
    QPushButton* btb_loadset;
    QPushButton* btn_saveset;
    // Components without a window
    ::ClientSocket* ClientSocket;

  public slots:
    void Konec1Click();
    void btn_connectClick();
    void ClientSocketConnect();
    void ClientSocketError(int& errorCode);
    void ClientSocketRead();
    void FormCreate();
    void ClientSocketDisconnect();
    void FormDestroy();
    void btn_receiveClick();
    void btn_drawClick();
    void btn_saveClick();
    void btn_loadClick();
    void btb_loadsetClick();
    void btn_savesetClick();
    void btn_systimeClick();
    void Nastavenprogramu1Click();
    void Nastavenjednotky1Click();
    void Otevt1Click();
    void Uloit1Click();
    void Oprogramu1Click();
    void FormCloseQuery(bool& canClose);
    void btn_exportClick();

    // Beside the handlers above: the archive and the report.
    // A period of one module from the archive into the table.
    void openFromArchive();
    // The table merged into the archive under a module's name.
    void saveToArchive();
    void chooseArchive();
    // The period report of the table or of an archived module, as a PDF.
    void writeReport();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void buildMenu();
    void buildArchiveItems();
    void buildAlarmItems();
    void showAlarms();
    void buildDataPage();
    void buildGraphPage();
    void buildStatusPage();
    void buildSettingsPage();
    void buildProgramGroup(QWidget* page);
    void buildModuleGroup(QWidget* page);
    // Names for screen readers, label buddies and the Tab order.
    void describeGraphPage();
    // What a screen reader says the chart shows once "Vykreslit" drew it.
    void describeDrawnChart(const QString& sensor, QDate from, QDate to);
    void describeModuleGroup();
    void connectHandlers();

    // Runs a handler; an error that escapes it is shown in the error box and
    // the program goes on. The silent abort ends it without a word.
    void guarded(const std::function<void()>& handler);
    void showError(const QString& message);
    void refreshTable();
    // A download's rows reach the views at most ten times a second while it
    // runs, and at once when it ends.
    void scheduleTableRefresh();
    void sendBytes(const std::uint8_t* bytes, int count);
    bool connectedOrLogged(const QString& request);
    void showSettingsRecord(const SettingsRecord& record);
    void recordSettingsWrite(const SettingsRecord& written);
    // The eight alarm limits in the order of the settings record.
    std::array<QSpinBox*, 8> limitEdits() const;
    // The alarm limits of sensor T1..T4 (0..3) as the settings page shows them; none for T5..T8.
    std::optional<AlarmLimits> alarmLimitsOf(int sensor) const;
    void applyChosenFileFolder(const QString& fileName);
    // Opening after the file is chosen: the dialog's and the desktop's way in.
    void openTableFile(const QString& fileName);
    // Saving and the export write the same bytes through this one path.
    void writeTable(const QString& fileName);
    // Refuses a period of the archive that would not fit the memory budget.
    void refuseBeyondMemory(Archive::Record& record, const ArchivePeriodChoice& choice) const;
    // Where the table's rows came from, for the archive's import entry: the
    // address of a download or the name of a file; empty for a new table.
    QString m_tableOrigin;
    // The report's proposal: the days of the table's first and last reading, every sensor.
    ReportChoice reportProposal() const;
    ReportData tableReportData(const ReportChoice& choice) const;
    void recordArchiveReport(const ReportChoice& choice, const QString& fileName,
                             const std::optional<ReportSigning>& signing);

    FormEnvironment m_env;
    MeasurementTable m_table;
    StreamReader m_reader{m_table};
    TableModel* m_tableModel = nullptr;
    QTimer m_tableRefreshTimer;
    QTimer m_alarmLookTimer;
    // The newest alarm the window has told of; none before its first look.
    std::optional<long long> m_alarmsSeenUpTo;
    // A judging of silence is running on its thread.
    std::shared_ptr<std::atomic<bool>> m_silenceJudging = std::make_shared<std::atomic<bool>>(false);
    // The address as the edit showed it at start, and the file's bytes for it.
    ProgramSettings m_startAddress;
    bool m_destroyed = false;
    // The logging interval the module's settings last said, in seconds.
    std::optional<int> m_moduleInterval;
    // The module's settings as last read over this connection, with its clock
    // less this computer's; forgotten on connecting and on writing settings.
    struct ReadSettings {
        SettingsRecord record;
        std::optional<long long> clockOffsetSeconds;
        // Whether this computer's clock was synchronised when they were read.
        std::optional<bool> hostClockSynchronised;
    };
    std::optional<ReadSettings> m_readSettings;
    // The settings last read or written over this connection: the only
    // limits a report over the table may judge by (the settings page's boxes
    // hold 0 until then).
    std::optional<SettingsRecord> m_connectionSettings;
    // What "Uložit do archivu…" records of the table: the settings in force
    // when its download began, and whether it is a download at all.
    std::optional<ReadSettings> m_tableSettings;
    bool m_tableDownloaded = false;
};
