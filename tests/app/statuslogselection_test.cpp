// Selecting and copying the status log by keyboard, mouse and context menu,
// and the log as a screen reader reads it.
#include "app/statuslog.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>
#include <vector>

// Failures show the texts rather than their bytes.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace
{

// Offsets used below: "Připojeno" takes 0–8 and its break is 9, "Socket error: 10061" takes 10–28
// and its break is 29, and "Odpojeno" takes 30–37. That makes 38 characters in all.
const QString kLines = QStringLiteral("Připojeno\nSocket error: 10061\nOdpojeno");

// Each test starts from a shown log holding the three lines, flushed, with the caret at the end.
// The clipboard is cleared so that a copy check cannot pass on text left over from an earlier
// test.
class StatusLogSelection : public ::testing::Test
{
  protected:
    StatusLog log;

    void SetUp() override
    {
        log.resize(585, 481);
        log.show();
        for (const QString& line : kLines.split(QLatin1Char('\n')))
            log.appendText(line);
        log.flush();
        QApplication::clipboard()->clear();
    }
    // A point on the left edge of a character, where a click puts the caret before it.
    QPoint before(std::size_t line, std::size_t column) const
    {
        const QRect r = log.characterRect({line, column});
        return {r.left() + 1, r.center().y()};
    }
    void click(QPoint at, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mouseClick(log.viewport(), Qt::LeftButton, modifiers, at);
    }
};

struct Key {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

// keys are pressed in order from the caret the fixture leaves at the end of the last line;
// selected is the expected UTF-8 text, and an empty string means no selection.
struct KeyCase {
    const char* name;
    std::vector<Key> keys;
    const char* selected;
};

// Lets gtest print a case by its name instead of the bytes of the struct.
void PrintTo(const KeyCase& c, std::ostream* os)
{
    *os << c.name;
}

constexpr auto Shift = Qt::ShiftModifier;
constexpr auto Ctrl = Qt::ControlModifier;

const KeyCase kKeyCases[] = {
    {"ShiftHomeTakesTheLastLine", {{Qt::Key_Home, Shift}}, "Odpojeno"},
    {"ShiftDownAndShiftEndTakeWholeLines",
     {{Qt::Key_Home, Ctrl}, {Qt::Key_Down, Shift}, {Qt::Key_End, Shift}},
     "Připojeno\nSocket error: 10061"},
    {"ShiftLeftCrossesALineBreak", {{Qt::Key_Home, {}}, {Qt::Key_Left, Shift}, {Qt::Key_Left, Shift}}, "1\n"},
    {"ShiftDownKeepsTheColumn",
     {{Qt::Key_Home, Ctrl}, {Qt::Key_Right, {}}, {Qt::Key_Right, {}}, {Qt::Key_Down, Shift}},
     "ipojeno\nSo"},
    {"ShiftPageUpGoesUpAPage", {{Qt::Key_PageUp, Shift}}, "o\nSocket error: 10061\nOdpojeno"},
    {"ShiftCtrlHomeTakesEverything",
     {{Qt::Key_Home, Shift | Ctrl}},
     "Připojeno\nSocket error: 10061\nOdpojeno"},
    {"ShiftUpThenShiftPageDownEndsAtTheEnd", {{Qt::Key_Up, Shift}, {Qt::Key_PageDown, Shift}}, ""},
    {"AnArrowWithoutShiftDropsTheSelection", {{Qt::Key_Home, Shift}, {Qt::Key_Left, {}}}, ""},
};

class StatusLogKeys : public StatusLogSelection, public ::testing::WithParamInterface<KeyCase>
{
};

// The clipboard was cleared in SetUp, so the cases expecting "" also expect it to be empty after
// Ctrl+C.
TEST_P(StatusLogKeys, selectAndCopyWithCtrlC)
{
    for (const Key& k : GetParam().keys)
        QTest::keyClick(&log, k.key, k.modifiers);
    EXPECT_EQ(log.selectedText(), QString::fromUtf8(GetParam().selected));
    QTest::keyClick(&log, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QString::fromUtf8(GetParam().selected));
}

// Each case's name becomes the test's name, so the names must stay unique and made of identifier
// characters.
INSTANTIATE_TEST_SUITE_P(Keys, StatusLogKeys, ::testing::ValuesIn(kKeyCases),
                         [](const auto& info) { return std::string(info.param.name); });

// After select-all, typing, Delete and paste must leave the text unchanged. textBetween with an
// end of 1000, past the 38 characters, is expected to give the whole text.
TEST_F(StatusLogSelection, ctrlACopiesEveryLineWithLineBreaksAndTheLogStaysReadOnly)
{
    QTest::keyClick(&log, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&log, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), kLines);
    QTest::keyClicks(&log, QStringLiteral("xy"));
    QTest::keyClick(&log, Qt::Key_Delete);
    QTest::keyClick(&log, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(log.textBetween(0, 1000), kLines);
    EXPECT_FALSE(log.grab().isNull()) << "paints the selection";
}

TEST_F(StatusLogSelection, clickShiftClickDragDoubleAndTripleClickSelect)
{
    click(before(1, 0));
    click(before(1, 6), Qt::ShiftModifier);
    EXPECT_EQ(log.selectedText(), QStringLiteral("Socket"));

    QTest::mousePress(log.viewport(), Qt::LeftButton, {}, before(0, 2));
    QMouseEvent drag(QEvent::MouseMove, before(1, 3), log.viewport()->mapToGlobal(before(1, 3)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(log.viewport(), &drag);
    QTest::mouseRelease(log.viewport(), Qt::LeftButton, {}, before(1, 3));
    EXPECT_EQ(log.selectedText(), QStringLiteral("ipojeno\nSoc"));

    QTest::mouseDClick(log.viewport(), Qt::LeftButton, {}, before(1, 16));
    EXPECT_EQ(log.selectedText(), QStringLiteral("10061"));
    click(before(1, 16));
    EXPECT_EQ(log.selectedText(), QStringLiteral("Socket error: 10061")) << "a third click takes the line";

    click(before(2, 0));
    EXPECT_FALSE(log.hasSelection());
}

TEST_F(StatusLogSelection, contextMenuSelectsAllAndCopies)
{
    // Sends a mouse context-menu event at the first character and finds the menu by its object
    // name among the log's children.
    auto openMenu = [&] {
        QContextMenuEvent event(QContextMenuEvent::Mouse, before(0, 0),
                                log.viewport()->mapToGlobal(before(0, 0)));
        QApplication::sendEvent(log.viewport(), &event);
        QMenu* menu = log.findChild<QMenu*>(QStringLiteral("StatusLogMenu"));
        EXPECT_NE(menu, nullptr);
        return menu;
    };
    // Closes the menu and runs the pending deferred deletions before the next lookup by name.
    auto closeMenu = [](QMenu* menu) {
        menu->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    QMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 2);
    QAction* copy = menu->actions()[0];
    QAction* all = menu->actions()[1];
    EXPECT_EQ(copy->text(), QStringLiteral("Kopírovat"));
    EXPECT_EQ(all->text(), QStringLiteral("Vybrat vše"));
    EXPECT_FALSE(copy->isEnabled()) << "nothing is selected yet";
    // Select-all is triggered while nothing is selected; on the second opening Copy must be
    // enabled and must copy all three lines.
    all->trigger();
    closeMenu(menu);

    menu = openMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->actions()[0]->isEnabled());
    menu->actions()[0]->trigger();
    closeMenu(menu);
    EXPECT_EQ(QApplication::clipboard()->text(), kLines);
}

TEST_F(StatusLogSelection, aScreenReaderReadsTheWholeLogItsCaretAndSelection)
{
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(&log);
    ASSERT_NE(access, nullptr);
    EXPECT_EQ(access->role(), QAccessible::EditableText);
    EXPECT_TRUE(access->state().readOnly);
    EXPECT_TRUE(access->state().multiLine);
    QAccessibleTextInterface* text = access->textInterface();
    ASSERT_NE(text, nullptr);
    ASSERT_EQ(text->characterCount(), kLines.size());
    EXPECT_EQ(text->text(0, text->characterCount()), kLines);
    EXPECT_EQ(text->cursorPosition(), kLines.size()) << "the caret follows the end";

    int start = -1;
    int end = -1;
    EXPECT_EQ(text->textAtOffset(12, QAccessible::LineBoundary, &start, &end),
              QStringLiteral("Socket error: 10061\n"));
    EXPECT_EQ(start, 10);
    EXPECT_EQ(text->textAtOffset(25, QAccessible::WordBoundary, &start, &end), QStringLiteral("10061"));
    EXPECT_EQ(text->textAfterOffset(12, QAccessible::LineBoundary, &start, &end), QStringLiteral("Odpojeno"));
    EXPECT_EQ(text->textBeforeOffset(12, QAccessible::LineBoundary, &start, &end),
              QStringLiteral("Připojeno\n"));

    text->setSelection(0, 10, 16);
    EXPECT_EQ(log.selectedText(), QStringLiteral("Socket"));
    ASSERT_EQ(text->selectionCount(), 1);
    text->selection(0, &start, &end);
    EXPECT_EQ(std::pair(start, end), std::pair(10, 16));
    EXPECT_EQ(text->cursorPosition(), 16);
    text->setCursorPosition(3);
    EXPECT_EQ(text->selectionCount(), 0);
    EXPECT_EQ(log.caret(), (LogPosition{0, 3}));

    const QRect r = text->characterRect(12);
    EXPECT_FALSE(r.isEmpty());
    // A point a quarter of the width left of the centre is still inside character 12, so it must
    // map back to offset 12.
    EXPECT_EQ(text->offsetAtPoint(r.center() - QPoint(r.width() / 4, 0)), 12);
}

// In an empty log every boundary lookup at offset 0 gives an empty string, and select-all,
// shift+page down and a double-click all leave nothing selected.
TEST(StatusLogAccessibility, anEmptyLogReadsAsNoText)
{
    StatusLog empty;
    QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(&empty)->textInterface();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->characterCount(), 0);
    int start = -1;
    int end = -1;
    for (auto boundary : {QAccessible::CharBoundary, QAccessible::WordBoundary, QAccessible::LineBoundary}) {
        EXPECT_EQ(text->textAtOffset(0, boundary, &start, &end), QString());
        EXPECT_EQ(text->textBeforeOffset(0, boundary, &start, &end), QString());
        EXPECT_EQ(text->textAfterOffset(0, boundary, &start, &end), QString());
    }
    QTest::keyClick(&empty, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&empty, Qt::Key_PageDown, Qt::ShiftModifier);
    QTest::mouseDClick(empty.viewport(), Qt::LeftButton);
    EXPECT_FALSE(empty.hasSelection());
}

} // namespace
