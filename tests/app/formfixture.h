#pragma once

#include "app/statuslog.h"
#include "app/tform1.h"
#include "data/measurementfile.h"
#include "scripteddialogs.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <string>

// A window whose settings file, dialogs and shell live in a temporary folder.
class FormFixture : public ::testing::Test
{
  protected:
    QTemporaryDir dir;
    std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
    std::shared_ptr<RecordingShell> shell = std::make_shared<RecordingShell>();
    std::unique_ptr<TForm1> form;

    QString exePath(const QString& name = QStringLiteral("kestrova")) const { return dir.filePath(name); }
    QString iniPath(const QString& name = QStringLiteral("kestrova")) const
    {
        return dir.filePath(name + ".ini");
    }

    // Readings of 29.04.08, 30.04.08 and 01.05.08, four a day in rows 1..12,
    // T1 = 1, 2, 3 ... and T2 = -1, -2, -3 ... in table order.
    static void loadThreeDaysOfReadings(TForm1& w)
    {
        std::string text = "Datum;Cas;T1;T2;T3;T4;T5;T6;T7;T8;;\r\n";
        int value = 1;
        for (const char* day : {"29.04.08", "30.04.08", "01.05.08"})
            for (int i = 0; i < 4; ++i, ++value)
                text += std::string(day) + ";12:00:0" + std::to_string(i) + ";" + std::to_string(value) +
                        ";-" + std::to_string(value) + ";;;;;;;;\r\n";
        MeasurementFile::load(w.table(), text);
    }

    TForm1& open(const QString& exeName = QStringLiteral("kestrova"))
    {
        form = std::make_unique<TForm1>(FormEnvironment{exePath(exeName), dialogs, shell});
        return *form;
    }
    // The status log's lines as the window shows them.
    QStringList log() const
    {
        QStringList lines;
        for (std::size_t i = 0; i < form->Memo1->store().size(); ++i)
            lines.append(form->Memo1->lineText(i));
        return lines;
    }

    // Destroys the window the way the program ends.
    void destroy() { form.reset(); }
};
