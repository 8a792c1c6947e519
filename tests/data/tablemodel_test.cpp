#include "data/measurementtable.h"
#include "data/tablemodel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace
{

QStringList modelTestWarnings;

void collectModelTestWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtDebugMsg && context.category && QByteArray(context.category) == "qt.modeltest")
        modelTestWarnings << message;
}

class TableModelTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        modelTestWarnings.clear();
        m_previousHandler = qInstallMessageHandler(collectModelTestWarnings);
        table.writeHeader();
    }
    void TearDown() override
    {
        qInstallMessageHandler(m_previousHandler);
        EXPECT_TRUE(modelTestWarnings.isEmpty()) << modelTestWarnings.join('\n').toStdString();
    }

    MeasurementTable table;

  private:
    QtMessageHandler m_previousHandler = nullptr;
};

TEST_F(TableModelTest, showsHeaderRowAsHeaderAndDataRowsBelow)
{
    table.setCell(1, 1,
                  "\xE8"
                  "as 1");
    TableModel model(table);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);

    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.columnCount(), 11);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Čas"));
    EXPECT_EQ(model.headerData(10, Qt::Horizontal).toString(), QString());
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), QStringLiteral("čas 1"));
    EXPECT_EQ(model.flags(model.index(0, 1)), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
}

TEST_F(TableModelTest, announcesAppendedRowsAsInsertedAndShorterTableAsReset)
{
    TableModel model(table);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy header(&model, &QAbstractItemModel::headerDataChanged);

    table.setCell(2, 3, "21,5");
    table.setRowCount(4);
    model.tableChanged();
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted.at(0).at(1).toInt(), 1);
    EXPECT_EQ(inserted.at(0).at(2).toInt(), 2);
    EXPECT_EQ(model.data(model.index(2, 2)).toString(), QStringLiteral("21,5"));
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(header.count(), 0);

    table.setCell(10, 0, "extra");
    table.resetForDownload();
    model.tableChanged();
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(header.count(), 1);
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.headerData(10, Qt::Horizontal).toString(), QStringLiteral("extra"));

    table.setRowCount(1);
    model.tableChanged();
    EXPECT_EQ(model.rowCount(), 0);
}

TEST_F(TableModelTest, aHugeCellIsShownByItsFirstCharactersAndKeptWhole)
{
    const std::string huge = "\xE8" + std::string(20 << 20, 'A');
    table.setCell(2, 1, huge);
    table.setCell(3, 1, std::string(TableModel::kShownCharacters, 'B'));
    TableModel model(table);

    const QString shown = model.data(model.index(0, 2)).toString();
    EXPECT_EQ(shown, QStringLiteral("č") + QString(TableModel::kShownCharacters - 1, QLatin1Char('A')) +
                         QChar(0x2026));
    const QString tip = model.data(model.index(0, 2), Qt::ToolTipRole).toString();
    EXPECT_TRUE(tip.startsWith(QStringLiteral("č") + QString(99, QLatin1Char('A')) + QLatin1Char('\n')));
    EXPECT_TRUE(tip.endsWith(QChar(0x2026)));
    EXPECT_LT(tip.size(), 2 * TableModel::kToolTipCharacters);
    EXPECT_EQ(model.data(model.index(0, 3)).toString(),
              QString(TableModel::kShownCharacters, QLatin1Char('B')));
    EXPECT_FALSE(model.data(model.index(0, 3), Qt::ToolTipRole).isValid());
    EXPECT_TRUE(table.cell(2, 1) == huge);
}

// A download that adds a row and completes the one before it repaints those
// two, not the rows above them.
TEST_F(TableModelTest, announcesOnlyTheRowsWrittenSinceTheLastChange)
{
    for (int row = 1; row <= 10; ++row)
        table.setCell(0, row, "01.05.26");
    table.setRowCount(11);
    TableModel model(table);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    model.tableChanged();
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);

    table.setCell(1, 10, "12:00:00");
    table.setCell(0, 11, "02.05.26");
    table.setRowCount(12);
    model.tableChanged();
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toModelIndex(), model.index(9, 0));
    EXPECT_EQ(changed.at(0).at(1).toModelIndex(), model.index(9, 10));
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted.at(0).at(1).toInt(), 10);

    model.tableChanged();
    EXPECT_EQ(changed.count(), 1);
}

} // namespace
