#include "app/commandline.h"

#include <QCommandLineParser>
#include <QFileInfo>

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

} // namespace

CommandLine parseCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    describe(parser);
    if (!parser.parse(arguments))
        return {CommandLine::Action::Error, {}, parser.errorText()};
    if (parser.isSet(QStringLiteral("help")))
        return {CommandLine::Action::Help, {}, helpText(parser, arguments)};
    if (parser.isSet(QStringLiteral("version")))
        return {CommandLine::Action::Version, {}, {}};
    if (parser.isSet(QStringLiteral("decimal-separator")))
        return {CommandLine::Action::DecimalSeparator, {}, {}};
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1)
        return {CommandLine::Action::Error, {}, QStringLiteral("Only one file can be opened at a time.")};
    return {CommandLine::Action::Run, files.value(0), {}};
}
