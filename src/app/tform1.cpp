// The window's life: creation, closing, the menu and the error box.
#include "app/tform1.h"

#include "app/archivesetting.h"

#include "app/appidentity.h"
#include "app/colorbox.h"
#include "app/dateeditaccessible.h"
#include "app/dialogs.h"
#include "app/programsettings.h"
#include "app/shell.h"
#include "app/statuslog.h"
#include "archive/sqlitearchive.h"
#include "chart/temperaturechart.h"
#include "data/tablemodel.h"
#include "link/clientsocket.h"
#include "link/protocol.h"
#include "link/silentabort.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

FormEnvironment defaultFormEnvironment()
{
    // The aggregate fills the fields in declaration order up to installedBinDir. memoryBudget and
    // logFolder keep their member defaults, and archivePath is set afterwards.
    FormEnvironment environment{QCoreApplication::applicationFilePath(), std::make_shared<QtDialogs>(),
                                std::make_shared<DesktopShell>(), protocol::kModulePort,
                                QStringLiteral(KESTROVA_INSTALL_BINDIR)};
    environment.archivePath = windowArchiveLocation();
    return environment;
}

// Build order matters: Memo1 exists only after buildStatusPage, FormCreate reads edt_ip and
// ColorBox from the settings page, and connectHandlers needs every button, action, Chart1 and
// ClientSocket to exist.
TForm1::TForm1(FormEnvironment environment, QWidget* parent)
    : QMainWindow(parent), m_env(std::move(environment))
{
    setObjectName(QStringLiteral("Form1"));
    DateEditAccessible::install();
    setWindowTitle(applicationTitle());
    setWindowIcon(applicationIcon());
    setAcceptDrops(true);
    QFont windowFont;
    windowFont.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
                            QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")});
    windowFont.setStyleHint(QFont::SansSerif);
    windowFont.setPixelSize(11);
    setFont(windowFont);

    buildMenu();
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    client->setFixedSize(673, 609);
    setCentralWidget(client);
    PageControl1 = new QTabWidget(client);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setGeometry(16, 8, 641, 585);
    buildDataPage();
    buildGraphPage();
    buildStatusPage();
    // The reader's memory budget is shared with the status log's store, so a long download stops
    // once the table and the log together exceed it.
    m_reader.limitMemory(m_env.memoryBudget, Memo1->store());
    Memo1->pageOutTo(m_env.logFolder);
    buildSettingsPage();
    PageControl1->setCurrentWidget(TabSheetGrid);

    // One single-shot 100 ms timer gathers the row updates of a running download into one view
    // refresh.
    m_tableRefreshTimer.setSingleShot(true);
    m_tableRefreshTimer.setInterval(100);
    connect(&m_tableRefreshTimer, &QTimer::timeout, this, &TForm1::refreshTable);

    ClientSocket = new ::ClientSocket(this);
    ClientSocket->setObjectName(QStringLiteral("ClientSocket"));
    connectHandlers();

    // A single fixed border with system menu and minimise box only.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // With the client area fixed at 673×609, this constraint keeps the window from being resized.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    move(403, 288);

    // This runs last so that the saved address and colour land in controls that already exist.
    FormCreate();
}

TForm1::~TForm1()
{
    // FormDestroy writes the settings file. Running it through guarded turns a failure into the
    // error box instead of an exception leaving the destructor.
    guarded([this] { FormDestroy(); });
}

QString TForm1::applicationTitle()
{
    return QStringLiteral("Kestrova");
}

void TForm1::connectHandlers()
{
    // Every menu, button and socket handler is wrapped in guarded, so an exception from any of
    // them ends only that handler.
    auto onClick = [this](QPushButton* b, void (TForm1::*handler)()) {
        connect(b, &QPushButton::clicked, this,
                [this, handler] { guarded([this, handler] { (this->*handler)(); }); });
    };
    auto onTrigger = [this](QAction* a, void (TForm1::*handler)()) {
        connect(a, &QAction::triggered, this,
                [this, handler] { guarded([this, handler] { (this->*handler)(); }); });
    };
    Chart1->setExportDialogs({[this](QWidget* parent, const QString& filters) {
                                  return m_env.dialogs->saveFileName(parent, filters, QStringLiteral("png"));
                              },
                              [this](QWidget* parent, const QString& message) {
                                  m_env.dialogs->error(parent, applicationTitle(), message);
                              }});
    onTrigger(Konec1, &TForm1::Konec1Click);
    onTrigger(Otevt1, &TForm1::Otevt1Click);
    onTrigger(Uloit1, &TForm1::Uloit1Click);
    onTrigger(reportAction, &TForm1::writeReport);
    onTrigger(Nastavenprogramu1, &TForm1::Nastavenprogramu1Click);
    onTrigger(Nastavenjednotky1, &TForm1::Nastavenjednotky1Click);
    onTrigger(Oprogramu1, &TForm1::Oprogramu1Click);
    onClick(btn_connect, &TForm1::btn_connectClick);
    onClick(btn_receive, &TForm1::btn_receiveClick);
    onClick(btn_draw, &TForm1::btn_drawClick);
    onClick(btn_save, &TForm1::btn_saveClick);
    onClick(btn_load, &TForm1::btn_loadClick);
    onClick(btn_export, &TForm1::btn_exportClick);
    onClick(btb_loadset, &TForm1::btb_loadsetClick);
    onClick(btn_saveset, &TForm1::btn_savesetClick);
    onClick(btn_systime, &TForm1::btn_systimeClick);

    auto onSocket = [this](auto signal, void (TForm1::*handler)()) {
        connect(ClientSocket, signal, this,
                [this, handler] { guarded([this, handler] { (this->*handler)(); }); });
    };
    onSocket(&::ClientSocket::connected, &TForm1::ClientSocketConnect);
    onSocket(&::ClientSocket::disconnected, &TForm1::ClientSocketDisconnect);
    onSocket(&::ClientSocket::readyRead, &TForm1::ClientSocketRead);
    // The error code arrives by value. ClientSocketError takes an int&, so it receives the
    // lambda's own copy.
    connect(ClientSocket, &::ClientSocket::error, this,
            [this](int code) { guarded([&] { ClientSocketError(code); }); });
}

void TForm1::guarded(const std::function<void()>& handler)
{
    // SilentAbort is swallowed with no box. A std::exception shows its what() text, and anything
    // else shows an empty message.
    try {
        handler();
    } catch (const SilentAbort&) {
    } catch (const std::exception& e) {
        showError(QString::fromUtf8(e.what()));
    } catch (...) {
        showError(QString());
    }
}

void TForm1::showError(const QString& message)
{
    m_env.dialogs->error(this, applicationTitle(), message);
}

void TForm1::logLine(const QString& text)
{
    Memo1->appendText(text);
}

void TForm1::refreshTable()
{
    // Stopping the timer here keeps an already scheduled refresh from repeating one that just ran.
    m_tableRefreshTimer.stop();
    m_tableModel->tableChanged();
}

void TForm1::scheduleTableRefresh()
{
    // The refresh is immediate when the stream ended with an empty line or the socket is inactive.
    // Otherwise a running timer is left alone rather than restarted. For example, with rows
    // arriving every 10 ms, the first row starts the timer, the next nine are ignored, and the
    // views refresh at 100 ms.
    if (m_reader.state().endedWithEmptyLine() || !ClientSocket->isActive())
        refreshTable();
    else if (!m_tableRefreshTimer.isActive())
        m_tableRefreshTimer.start();
}

void TForm1::FormCreate()
{
    // The settings file path depends on the executable's location and on the installed bin dir.
    const ProgramSettings settings =
        readProgramSettings(settingsPathFor(m_env.executablePath, m_env.installedBinDir));
    edt_ip->setText(settings.address);
    ColorBox->selectCode(settings.graphColor);
    // The edit may not show the file's bytes exactly (undefined characters,
    // its maximum length); what it shows at start stands for them.
    m_startAddress = settings;
    m_startAddress.address = edt_ip->text();
    // The header is written before the first refresh, so the grid shows the column headings from
    // the start.
    m_table.writeHeader();
    refreshTable();
}

void TForm1::FormDestroy()
{
    // A second call is a no-op, so the settings are written at most once per window.
    if (m_destroyed)
        return;
    m_destroyed = true;
    ProgramSettings settings;
    settings.address = edt_ip->text();
    settings.graphColor = ColorBox->selectedCode();
    // The stored address bytes are written back only while the edit still shows the text it showed
    // at start. Otherwise addressBytes keeps its default and only the edit's text is saved.
    if (settings.address == m_startAddress.address)
        settings.addressBytes = m_startAddress.addressBytes;
    writeProgramSettings(settingsPathFor(m_env.executablePath, m_env.installedBinDir), settings);
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // canClose starts as true, so if FormCloseQuery throws, the error box is shown and the window
    // still closes.
    bool canClose = true;
    guarded([&] { FormCloseQuery(canClose); });
    if (canClose)
        event->accept();
    else
        event->ignore();
}

void TForm1::FormCloseQuery(bool& canClose)
{
    const auto answer =
        m_env.dialogs->askYesNo(this, QStringLiteral("Konec"), QStringLiteral("Opravdu ukončit program?"));
    // Only an explicit No keeps the window; a box that failed lets it close.
    if (answer == Dialogs::Answer::No)
        canClose = false;
}

void TForm1::Konec1Click()
{
    // Leaves the event loop without asking the window to close, so no confirmation.
    QCoreApplication::exit(0);
}

void TForm1::Nastavenprogramu1Click()
{
    // Both settings items open the same page, which holds the program group and the module group.
    PageControl1->setCurrentWidget(TabSheetSettings);
}

void TForm1::Nastavenjednotky1Click()
{
    PageControl1->setCurrentWidget(TabSheetSettings);
}

void TForm1::Otevt1Click()
{
    // The menu item shares the button's handler, so opening behaves the same from either place.
    btn_loadClick();
}

void TForm1::Uloit1Click()
{
    btn_saveClick();
}

void TForm1::Oprogramu1Click()
{
    m_env.dialogs->information(this, QStringLiteral("O programu - Kestrova"),
                               QStringLiteral("Kestrova v0.8 - Win klient\n\nAutor: vývojový tým Kestrova"));
}
