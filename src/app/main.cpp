#include "app/appidentity.h"
#include "app/commandline.h"
#include "app/dialogs.h"
#include "app/reportcommand.h"
#include "app/startup.h"
#include "app/tform1.h"
#include "app/userlocale.h"
#include "data/standarddescriptors.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <cstdio>

namespace
{

void loadCzechTranslations(QApplication& app)
{
    auto* translator = new QTranslator(&app);
    if (translator->load(QStringLiteral("qtbase_cs"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(translator);
}

void showStartupError(const QString& message)
{
    QtDialogs().error(nullptr, TForm1::applicationTitle(), message);
}

QStringList argumentsOf(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

// Answers the switches that print something and end the program.
int answerWithoutWindow(const CommandLine& command)
{
    switch (command.action) {
    case CommandLine::Action::Help:
        std::printf("%s", command.text.toLocal8Bit().constData());
        return 0;
    case CommandLine::Action::Version:
        std::printf("Kestrova %s\n", KESTROVA_VERSION);
        return 0;
    case CommandLine::Action::DecimalSeparator:
        // For scripts that feed the program readings written the way it reads them.
        std::printf("%c\n", userDecimalSeparator());
        return 0;
    default:
        std::fprintf(stderr, "kestrova: %s\nkestrova --help lists the switches.\n",
                     command.text.toLocal8Bit().constData());
        return command.exitCode;
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Before anything opens a file or a socket, so that none of them becomes standard output.
    StandardDescriptors::fillClosed();
    // Read before the application exists, so that the switches that only print need no display.
    const CommandLine command = parseCommandLine(argumentsOf(argc, argv));
    if (command.action == CommandLine::Action::Report) {
        // A report for a timer: drawn without a display unless a platform was asked for.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
            !argumentsOf(argc, argv).contains(QStringLiteral("-platform")))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication app(argc, argv);
        return runReportCommand(command);
    }
    if (command.action != CommandLine::Action::Run)
        return answerWithoutWindow(command);

    QApplication app(argc, argv);
    app.setApplicationName(TForm1::applicationTitle());
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopFileName));
    loadCzechTranslations(app);
    // Every path out of the window ends with exit code 0, one that shows an error included.
    try {
        const auto form = startMainWindow(defaultFormEnvironment(), command.file);
        app.exec();
    } catch (const std::exception& e) {
        showStartupError(QString::fromUtf8(e.what()));
    } catch (...) {
        showStartupError(QString());
    }
    return 0;
}
