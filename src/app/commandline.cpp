#include "app/commandline.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <optional>

namespace
{

const QString kFileArgument = QStringLiteral("file");

// Qt's own switches, which the application object takes out of the arguments later;
// known here so that they are neither errors nor files.
const char* const kQtSwitchesWithValue[] = {"platform",
                                            "platformpluginpath",
                                            "platformtheme",
                                            "plugin",
                                            "qwindowgeometry",
                                            "geometry",
                                            "qwindowtitle",
                                            "title",
                                            "qwindowicon",
                                            "icon",
                                            "display",
                                            "style",
                                            "stylesheet",
                                            "session",
                                            "name"};
const char* const kQtFlags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

void addQtSwitches(QCommandLineParser& parser)
{
    for (const char* name : kQtSwitchesWithValue) {
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char* name : kQtFlags) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
}

void describe(QCommandLineParser& parser)
{
    // Qt's switches are written with one dash (-style fusion).
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QStringLiteral("Kestrova: a client for the networked temperature-logging module."));
    parser.addOption(
        {{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Prints this help and exits.")});
    parser.addOption(
        {{QStringLiteral("v"), QStringLiteral("version")}, QStringLiteral("Prints the version and exits.")});
    parser.addOption(
        {QStringLiteral("decimal-separator"),
         QStringLiteral("Prints the decimal separator with which the chart reads readings under the "
                        "current locale, and exits.")});
    parser.addOption(
        {QStringLiteral("report"),
         QStringLiteral("Writes the period report of a module in the archive as a PDF file, without "
                        "a window, and exits with the exit codes of kestrova-cli (0: written; 2: wrong "
                        "usage; 3: no such archive or module; 5: the file could not be written; 6: "
                        "the archive is damaged; 7: out of memory)."),
         QStringLiteral("file.pdf")});
    parser.addOption({QStringLiteral("module"),
                      QStringLiteral("With --report: the module (needed when the archive holds several)."),
                      QStringLiteral("name")});
    parser.addOption(
        {QStringLiteral("archive"),
         QStringLiteral(
             "With --report: the archive file or PostgreSQL server (default: the window's archive, "
             "Soubor > Archiv…)."),
         QStringLiteral("file")});
    parser.addOption({QStringLiteral("from"),
                      QStringLiteral("With --report: the first day, YYYY-MM-DD or dd.mm.yy, 2000-01-01 to "
                                     "2099-12-31 (default: the first reading)."),
                      QStringLiteral("date")});
    parser.addOption({QStringLiteral("to"),
                      QStringLiteral("With --report: the last day, included, not before --from (default: "
                                     "the last reading)."),
                      QStringLiteral("date")});
    parser.addOption({QStringLiteral("sign"),
                      QStringLiteral("With --report: signs the report with this name; the signature block "
                                     "stands on the first page and the archive's audit trail binds it to "
                                     "the file (kestrova-cli verify-report)."),
                      QStringLiteral("name")});
    parser.addOption({QStringLiteral("meaning"),
                      QStringLiteral("With --sign: reviewed (Zkontroloval, the default) or approved "
                                     "(Schválil)."),
                      QStringLiteral("meaning")});
    parser.addOption({QStringLiteral("audit-trail"),
                      QStringLiteral("With --report: appends the archive's audit trail of the period.")});
    parser.addPositionalArgument(kFileArgument,
                                 QStringLiteral("A measurement file (.csv) to open into the table at start."),
                                 QStringLiteral("[file]"));
    addQtSwitches(parser);
}

// Without an application object the parser does not know the program's name.
QString helpText(const QCommandLineParser& parser, const QStringList& arguments)
{
    const QString name =
        arguments.isEmpty() ? QStringLiteral("kestrova") : QFileInfo(arguments.first()).fileName();
    return parser.helpText().replace(QStringLiteral("<executable_name>"), name);
}

CommandLine answer(CommandLine::Action action, const QString& file, const QString& text)
{
    CommandLine command;
    command.action = action;
    command.file = file;
    command.text = text;
    return command;
}

// A --report given wrongly: exit 2, as its help says.
CommandLine reportUsage(const QString& text)
{
    CommandLine error = answer(CommandLine::Action::Error, {}, text);
    error.exitCode = 2;
    return error;
}

// --report and its companions; nothing when neither is given.
std::optional<CommandLine> reportCommand(const QCommandLineParser& parser, const QStringList& files)
{
    if (parser.isSet(QStringLiteral("report"))) {
        if (!files.isEmpty())
            return reportUsage(QStringLiteral("--report opens no file."));
        CommandLine report = answer(CommandLine::Action::Report, parser.value(QStringLiteral("report")), {});
        report.module = parser.value(QStringLiteral("module"));
        report.archive = parser.value(QStringLiteral("archive"));
        report.from = parser.value(QStringLiteral("from"));
        report.to = parser.value(QStringLiteral("to"));
        report.sign = parser.value(QStringLiteral("sign"));
        report.auditTrail = parser.isSet(QStringLiteral("audit-trail"));
        if (parser.isSet(QStringLiteral("meaning")))
            report.meaning = parser.value(QStringLiteral("meaning"));
        if (parser.isSet(QStringLiteral("sign")) && report.sign.trimmed().isEmpty())
            return reportUsage(QStringLiteral("--sign needs the signer's name."));
        if (report.meaning != QStringLiteral("reviewed") && report.meaning != QStringLiteral("approved"))
            return reportUsage(
                QStringLiteral("--meaning takes reviewed or approved, not '%1'.").arg(report.meaning));
        if (parser.isSet(QStringLiteral("meaning")) && report.sign.isEmpty())
            return reportUsage(QStringLiteral("--meaning needs --sign."));
        return report;
    }
    for (const char* name : {"module", "archive", "from", "to", "sign", "meaning", "audit-trail"})
        if (parser.isSet(QString::fromLatin1(name)))
            return answer(CommandLine::Action::Error, {},
                          QStringLiteral("--%1 needs --report.").arg(QString::fromLatin1(name)));
    return std::nullopt;
}

} // namespace

CommandLine parseCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    describe(parser);
    if (!parser.parse(arguments))
        return answer(CommandLine::Action::Error, {}, parser.errorText());
    if (parser.isSet(QStringLiteral("help")))
        return answer(CommandLine::Action::Help, {}, helpText(parser, arguments));
    if (parser.isSet(QStringLiteral("version")))
        return answer(CommandLine::Action::Version, {}, {});
    if (parser.isSet(QStringLiteral("decimal-separator")))
        return answer(CommandLine::Action::DecimalSeparator, {}, {});
    const QStringList files = parser.positionalArguments();
    if (std::optional<CommandLine> report = reportCommand(parser, files))
        return *report;
    if (files.size() > 1)
        return answer(CommandLine::Action::Error, {},
                      QStringLiteral("Only one file can be opened at a time."));
    return answer(CommandLine::Action::Run, files.value(0), {});
}
