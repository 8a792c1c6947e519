#include "app/commandline.h"

#include <QCommandLineParser>

namespace
{

const QString kFileArgument = QStringLiteral("file");

void describe(QCommandLineParser& parser)
{
    parser.setApplicationDescription(
        QStringLiteral("Kestrova: a client for the networked temperature-logging module."));
    parser.addHelpOption();
    parser.addOption(
        {{QStringLiteral("v"), QStringLiteral("version")}, QStringLiteral("Prints the version and exits.")});
    parser.addOption(
        {QStringLiteral("decimal-separator"),
         QStringLiteral("Prints the decimal separator with which the chart reads readings under the "
                        "current locale, and exits.")});
    parser.addPositionalArgument(kFileArgument,
                                 QStringLiteral("A measurement file (.csv) to open into the table at start."),
                                 QStringLiteral("[file]"));
}

} // namespace

CommandLine parseCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    describe(parser);
    if (!parser.parse(arguments))
        return {CommandLine::Action::Error, {}, parser.errorText()};
    if (parser.isSet(QStringLiteral("help")))
        return {CommandLine::Action::Help, {}, parser.helpText()};
    if (parser.isSet(QStringLiteral("version")))
        return {CommandLine::Action::Version, {}, {}};
    if (parser.isSet(QStringLiteral("decimal-separator")))
        return {CommandLine::Action::DecimalSeparator, {}, {}};
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1)
        return {CommandLine::Action::Error, {}, QStringLiteral("Only one file can be opened at a time.")};
    return {CommandLine::Action::Run, files.value(0), {}};
}
