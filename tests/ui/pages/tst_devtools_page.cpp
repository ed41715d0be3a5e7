/*
 * Drives a DevToolsPage with key, clipboard and mouse events and checks what its boxes, buttons
 * and undo history hold afterwards. A click starts work that may outlast it, so the helpers turn
 * the event loop until busy() is false for all three tabs, while tests of streaming, cancelling
 * and closing act before that. Every test and data row gets a fresh, shown page from init(). Tests
 * whose input would be costly to lay out build a second page that is not shown. The clipboard, the
 * application style sheet and the address-space limit belong to the whole process, so the latter
 * two are put back within the test that sets them.
 */
#include "ui/pages/devtools_page.h"
#include "views/tool_results.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <QtConcurrent>
#include <QtTest>

#include <fstream>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Types `text` key by key as a user would, line breaks as Return.
void type_text(QWidget* box, const QString& text)
{
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate pair goes out as one key event, since half a pair is no character.
        // "a\U0001F600\nb" is five code units but four events: a, the emoji, Return, b.
        const qsizetype length = text.at(i).isHighSurrogate() ? 2 : 1;
        const QString key = text.mid(i, length);
        if (key == QLatin1String("\n"))
            QTest::keyClick(box, Qt::Key_Return);
        else
            QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, key, Qt::NoModifier);
        i += length;
    }
}

// Pastes `text` through the clipboard, the way large texts arrive.
void paste_text(QTextEdit* box, const QString& text)
{
    // The clipboard is shared by the process and keeps this text afterwards. The paste lands at
    // the cursor of the box and replaces its selection, if there is one.
    QGuiApplication::clipboard()->setText(text);
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
}

// Caps the address space of this process at what it maps now plus `headroom` while it lives, so
// that a request for more memory than is left fails as it would on a smaller machine.
class AddressSpaceLimit {
public:
    // The limit holds for every thread of the process, the page's workers included. Keep its scope
    // tight: whatever runs inside it, checks too, has to live within the headroom.
    explicit AddressSpaceLimit(rlim_t headroom)
    {
        getrlimit(RLIMIT_AS, &saved);
        // The first field of statm is the mapped size in pages. With 50,000 pages of 4096 bytes
        // and 8 MiB of headroom the cap becomes 204,800,000 + 8,388,608 = 213,188,608 bytes.
        long pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        // Copying the saved limits leaves the hard limit as it was. Only the soft one is lowered,
        // which is what lets the destructor raise it again without privileges.
        rlimit limit = saved;
        limit.rlim_cur =
            static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + headroom;
        setrlimit(RLIMIT_AS, &limit);
    }
    ~AddressSpaceLimit() { setrlimit(RLIMIT_AS, &saved); }
    // A copy would restore the limit when it is destroyed, while the first object still counts on
    // it.
    AddressSpaceLimit(const AddressSpaceLimit&) = delete;
    AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;

private:
    rlimit saved{};
};

// Sanitizers reserve terabytes of address space up front; a limit on it cannot work there.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool under_sanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) ||                         \
    __has_feature(memory_sanitizer)
constexpr bool under_sanitizer = true;
#else
constexpr bool under_sanitizer = false;
#endif
#else
// For compilers without __has_feature. The test for it is nested above because such a compiler
// could not parse a call to it in the same condition.
constexpr bool under_sanitizer = false;
#endif

// Matches the exact text and returns the first hit, on hidden tabs too, or null if there is none.
// "Cancel" is no use here, as each tool's progress widget has such a button; look under that
// widget instead.
QPushButton* find_button(const QWidget& page, const QString& text)
{
    for (QPushButton* candidate : page.findChildren<QPushButton*>())
        if (candidate->text() == text)
            return candidate;
    return nullptr;
}

// Runs the event loop until no tool of the page works any more.
bool work_ends(const DevToolsPage& page)
{
    // The arguments are tab indexes. The condition is tested before any waiting, so work that is
    // already over returns at once; after two minutes the result is false.
    return QTest::qWaitFor([&page] { return !page.busy(0) && !page.busy(1) && !page.busy(2); },
                           120'000);
}

// Clicks the button as a user would and waits for its work to end.
void click_and_wait(const DevToolsPage& page, const QString& text)
{
    // Unlike TestDevToolsPage::click(), this does not ask for the button to be visible, so it also
    // serves pages that are not shown. A failed check leaves this helper but not the calling test,
    // which runs on with the failure recorded.
    QPushButton* target = find_button(page, text);
    QVERIFY2(target, qPrintable(text));
    QTest::mouseClick(target, Qt::LeftButton);
    QVERIFY(work_ends(page));
}

// One line per item of a layout, nested layouts indented: "QLabel Input:", "QTextEdit", ...
QStringList describe(const QLayout* layout, const QString& indent = {})
{
    QStringList lines;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        // A nested layout gives its class name and then its own items two spaces deeper, so the
        // button row of the Base64 tab reads "QHBoxLayout", "  QPushButton Encode", "  QPushButton
        // Decode". Layouts inside a child widget are not entered: a QTabWidget is a single line.
        if (item->layout()) {
            lines << indent + item->layout()->metaObject()->className();
            lines << describe(item->layout(), indent + "  ");
            continue;
        }
        // Every item that is not a layout has to hold a widget. A spacer or stretch has neither,
        // and widget() is null for it.
        const QWidget* widget = item->widget();
        // The dynamic class name is used, so a ToolProgress shows as itself and not as its base
        // class. Hidden widgets are listed as well.
        QString line = indent + widget->metaObject()->className();
        if (const auto* label = qobject_cast<const QLabel*>(widget))
            line += ' ' + label->text();
        else if (const auto* button = qobject_cast<const QPushButton*>(widget))
            line += ' ' + button->text();
        lines << line;
    }
    return lines;
}

} // namespace

// Qt Test runs each private slot as a test, once per row of the matching _data slot if there is
// one. init() and cleanup() surround each row, so no text, undo step or chosen tab carries over
// from one row to the next.
class TestDevToolsPage : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void builds_the_page();
    void tabs_hold_their_controls_data();
    void tabs_hold_their_controls();
    void base64_data();
    void base64();
    void format_json_data();
    void format_json();
    void long_lines_round_trip();
    void hostile_json_data();
    void hostile_json();
    void refuses_to_format_what_would_print_too_large();
    void reports_running_out_of_memory_data();
    void reports_running_out_of_memory();
    void reads_the_text_exactly_data();
    void reads_the_text_exactly();
    void formatted_text_takes_the_default_format();
    void streams_a_long_result();
    void cancel_restores_the_boxes_data();
    void cancel_restores_the_boxes();
    void survives_closing_while_working();
    void result_starts_at_its_first_line();
    void output_skips_needless_shaping_under_the_style_sheet();
    void copes_with_a_hundred_megabytes();
    void generate_hash_data();
    void generate_hash();
    void digest_stays_until_generate();
    void keeps_the_last_tab_when_shown_again();

private:
    void choose_tab(const QString& title);
    void click(const QString& text);
    void click_without_waiting(const QString& text);

    // Owned here rather than by a parent widget, so that a test can destroy the page in the middle
    // of its work. The reset in cleanup() then finds it empty and does nothing.
    std::unique_ptr<DevToolsPage> page;
};

void TestDevToolsPage::init()
{
    page = std::make_unique<DevToolsPage>();
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page.get()));
}

void TestDevToolsPage::cleanup()
{
    page.reset();
}

void TestDevToolsPage::choose_tab(const QString& title)
{
    // Clicks the middle of the tab whose title matches. The comparison at the end also catches a
    // title that no tab has, since the current tab then stays as it was.
    QTabBar* bar = page->tabs->tabBar();
    for (int i = 0; i < bar->count(); ++i)
        if (bar->tabText(i) == title)
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
    QCOMPARE(page->tabs->tabText(page->tabs->currentIndex()), title);
}

void TestDevToolsPage::click_without_waiting(const QString& text)
{
    // Returns with the work possibly still going on, for tests that look at or disturb the page
    // meanwhile. Those that need the result call work_ends() themselves.
    QPushButton* target = find_button(*page, text);
    QVERIFY2(target, qPrintable(text));
    QTest::mouseClick(target, Qt::LeftButton);
}

void TestDevToolsPage::click(const QString& text)
{
    QPushButton* target = find_button(*page, text);
    QVERIFY2(target, qPrintable(text));
    // Buttons on the other tabs are hidden, so this fails a test that forgot choose_tab() instead
    // of letting it click something a user could not reach.
    QVERIFY(target->isVisible());
    QTest::mouseClick(target, Qt::LeftButton);
    QVERIFY(work_ends(*page));
}

void TestDevToolsPage::builds_the_page()
{
    const QMargins margins = page->layout()->contentsMargins();
    QCOMPARE(margins, QMargins(40, 40, 40, 40));
    // The tab widget counts as one item here; what the tabs contain is compared in
    // tabs_hold_their_controls().
    QCOMPARE(describe(page->layout()), QStringList({"QLabel Developer Tools", "QTabWidget"}));
    QCOMPARE(page->findChild<QLabel*>("page_header")->text(), "Developer Tools");
    QCOMPARE(page->tabs->objectName(), "devtools_tabs");
    QCOMPARE(page->tabs->count(), 3);
    QCOMPARE(page->tabs->tabText(0), "Base64");
    QCOMPARE(page->tabs->tabText(1), "JSON Formatter");
    QCOMPARE(page->tabs->tabText(2), "Hash Gen");
    QCOMPARE(page->tabs->currentIndex(), 0);

    QCOMPARE(page->b64_input->placeholderText(), "Enter text here...");
    QVERIFY(!page->b64_input->isReadOnly());
    QVERIFY(page->b64_output->isReadOnly());
    QCOMPARE(page->json_io->placeholderText(), "Paste JSON here...");
    QVERIFY(!page->json_io->isReadOnly());
    QCOMPARE(page->hash_input->placeholderText(), "");
    QCOMPARE(page->hash_algo->count(), 2);
    QCOMPARE(page->hash_algo->itemText(0), "MD5");
    QCOMPARE(page->hash_algo->itemText(1), "SHA256");
    QCOMPARE(page->hash_algo->currentText(), "MD5");
    QVERIFY(!page->hash_algo->isEditable());
    QVERIFY(page->hash_output->isReadOnly());
    QCOMPARE(page->hash_output->placeholderText(), "");
}

void TestDevToolsPage::tabs_hold_their_controls_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QStringList>("contents");

    // The progress bars are hidden until a tool works long enough to show one.
    QTest::newRow("Base64") << 0
                            << QStringList({"QLabel Input:", "QTextEdit", "QHBoxLayout",
                                            "  QPushButton Encode", "  QPushButton Decode",
                                            "ToolProgress", "QLabel Output:", "QTextEdit"});
    QTest::newRow("JSON Formatter")
        << 1 << QStringList({"QTextEdit", "QPushButton Format / Prettify", "ToolProgress"});
    QTest::newRow("Hash Gen") << 2
                              << QStringList({"QLabel Input:", "QTextEdit", "QComboBox",
                                              "QPushButton Generate", "ToolProgress", "QLineEdit"});
}

void TestDevToolsPage::tabs_hold_their_controls()
{
    QFETCH(int, tab);
    QFETCH(QStringList, contents);
    const QLayout* layout = page->tabs->widget(tab)->layout();
    QVERIFY(qobject_cast<const QVBoxLayout*>(layout));
    QCOMPARE(describe(layout), contents);
}

void TestDevToolsPage::base64_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("expected");

    // Text is encoded as UTF-8: é is the two bytes C3 A9, which give "w6k=". Latin-1 would have
    // been the single byte E9.
    QTest::newRow("é, Encode") << "é"
                               << "Encode"
                               << "w6k=";
    QTest::newRow("empty, Encode") << ""
                                   << "Encode"
                                   << "";
    QTest::newRow("empty, Decode") << ""
                                   << "Decode"
                                   << "";
    QTest::newRow("Hello") << "SGVsbG8="
                           << "Decode"
                           << "Hello";
    QTest::newRow("blanks and line breaks") << " SG Vs\nbG\n8 =\n"
                                            << "Decode"
                                            << "Hello";
    // Seven data characters leave a last group of three without its "=". The decoder refuses this
    // instead of filling it up.
    QTest::newRow("padding missing") << "SGVsbG8"
                                     << "Decode"
                                     << "Invalid Base64";
    // Decoding ends at the padding that completes a group. What follows is ignored even where, as
    // in "more", it consists of valid Base64 characters.
    QTest::newRow("further characters") << "SGVsbG8=more text!"
                                        << "Decode"
                                        << "Hello";
    // A "=" where a group has not begun pads nothing and is skipped, here at the very start and in
    // the next row between two complete groups.
    QTest::newRow("= at the start of a group") << "=SGVsbG8="
                                               << "Decode"
                                               << "Hello";
    QTest::newRow("= at a group boundary") << "QUJD=QUJD"
                                           << "Decode"
                                           << "ABCABC";
    // One character carries six bits, too few for a byte, so neither this row nor the next, with
    // its "=", can be decoded.
    QTest::newRow("single data character") << "Q"
                                           << "Decode"
                                           << "Invalid Base64";
    QTest::newRow("single data character and =") << "QUJDQ="
                                                 << "Decode"
                                                 << "Invalid Base64";
    // From here on the Base64 itself is well formed but the bytes are not UTF-8. Both kinds of
    // failure show the same message.
    QTest::newRow("FF byte") << "/w=="
                             << "Decode"
                             << "Invalid Base64";
    // The bytes are C0 AF, a two-byte spelling of "/", which UTF-8 forbids because one byte is
    // enough.
    QTest::newRow("overlong sequence") << "wK8="
                                       << "Decode"
                                       << "Invalid Base64";
    // The bytes are ED A0 80, which would be U+D800, half of a surrogate pair and not a character
    // of its own.
    QTest::newRow("encoded surrogate") << "7aCA"
                                       << "Decode"
                                       << "Invalid Base64";
    QTest::newRow("stray continuation byte") << "gA=="
                                             << "Decode"
                                             << "Invalid Base64";
    // The bytes EF BB BF come first. They have to come out as U+FEFF, where a decoder that detects
    // encodings would swallow them.
    QTest::newRow("byte-order mark kept") << "77u/SGk="
                                          << "Decode" << QChar(0xFEFF) + QString("Hi");
    // The text is seven bytes of UTF-8, one for a, four for the emoji, one for the line feed and
    // one for b, so the last group holds one byte and ends in "==".
    QTest::newRow("emoji, Encode") << "a\U0001F600\nb"
                                   << "Encode"
                                   << "YfCfmIAKYg==";
    QTest::newRow("emoji, Decode") << "YfCfmIAKYg=="
                                   << "Decode"
                                   << "a\U0001F600\nb";
}

void TestDevToolsPage::base64()
{
    QFETCH(QString, input);
    QFETCH(QString, action);
    QFETCH(QString, expected);
    // Puts something into the output first, so that the rows expecting an empty result show that
    // it was replaced and not merely left empty.
    page->b64_output->setPlainText("earlier output");
    type_text(page->b64_input, input);
    click(action);
    QCOMPARE(page->b64_output->toPlainText(), expected);
    QCOMPARE(page->b64_input->toPlainText(), input);
}

void TestDevToolsPage::format_json_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");

    // The last value wins but the name keeps its first place, so "a" is printed before "b" with
    // the value 3.
    QTest::newRow("duplicate names") << R"({"a": 1, "b": 2, "a": 3})"
                                     << "{\n    \"a\": 3,\n    \"b\": 2\n}";
    QTest::newRow("NaN and infinities") << "[NaN, Infinity, -Infinity]"
                                        << "[\n    NaN,\n    Infinity,\n    -Infinity\n]";
    // Too large for a double, the number becomes infinite and is printed by name; it is not an
    // error.
    QTest::newRow("1e400") << "1e400"
                           << "Infinity";
    // Without a fraction or exponent this is an integer, which has no negative zero. As a
    // floating-point number, in the next row, it keeps its sign.
    QTest::newRow("-0") << "-0"
                        << "0";
    QTest::newRow("-0.0") << "-0.0"
                          << "-0.0";
    // An exponent makes the number floating-point, so it is printed with ".0". The next two rows
    // are large and small enough to be printed with an exponent.
    QTest::newRow("1E5") << "1E5"
                         << "100000.0";
    QTest::newRow("1e16") << "1e16"
                          << "1e+16";
    QTest::newRow("0.00001") << "0.00001"
                             << "1e-05";
    // Beyond the range of 64-bit integers, yet every digit has to survive; going through a double
    // would round it.
    QTest::newRow("twenty digits") << "-98765432109876543210"
                                   << "-98765432109876543210";
    // 4300 digits, the leading 8 and 4299 ones, are the most an integer may have. The next row has
    // one more and is refused.
    QTest::newRow("4300 digits") << "8" + QString(4299, '1') << "8" + QString(4299, '1');
    QTest::newRow("4301 digits") << "8" + QString(4300, '1') << "Invalid JSON";
    QTest::newRow("42 between blanks and line breaks") << "  \n\t 42 \n\n "
                                                       << "42";
    QTest::newRow("{}") << "{}"
                        << "{}";
    QTest::newRow("[]") << "[]"
                        << "[]";
    QTest::newRow("empty") << ""
                           << "Invalid JSON";
    QTest::newRow("[1,]") << "[1,]"
                          << "Invalid JSON";
    QTest::newRow("é") << "\"café\""
                       << R"("caf\u00e9")";
    QTest::newRow("emoji") << "[\"\U0001F600\"]"
                           << "[\n    \"\\ud83d\\ude00\"\n]";
    QTest::newRow("byte-order mark first") << QChar(0xFEFF) + QString("{}") << "Invalid JSON";
    // Formatting its own output again has to change nothing.
    QTest::newRow("already formatted") << "{\n    \"a\": [\n        1\n    ]\n}"
                                       << "{\n    \"a\": [\n        1\n    ]\n}";
}

void TestDevToolsPage::format_json()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    choose_tab("JSON Formatter");
    type_text(page->json_io, input);
    click("Format / Prettify");
    QCOMPARE(page->json_io->toPlainText(), expected);

    // The whole replacement is one step, back and forth.
    QTest::keyClick(page->json_io, Qt::Key_Z, Qt::ControlModifier);
    // However many keys typed the input, a single undo has to bring all of it back, also when the
    // result was "Invalid JSON".
    QCOMPARE(page->json_io->toPlainText(), input);
    QTest::keyClick(page->json_io, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(page->json_io->toPlainText(), expected);
}

void TestDevToolsPage::long_lines_round_trip()
{
    // Runs without a break opportunity, megabytes long, as Base64 is.
    const QString text = QString("0123456789").repeated(100'000) + "\u00e9";
    paste_text(page->b64_input, text);
    click("Encode");
    const QString encoded = page->b64_output->toPlainText();
    // A million digits and é in two bytes are 1,000,002 bytes. Rounded up to whole groups of three
    // that is 333,334 groups, or 1,333,336 characters.
    QCOMPARE(encoded.size(), (text.toUtf8().size() + 2) / 3 * 4);
    QVERIFY(encoded.startsWith("MDEyMzQ1Njc4OTAx"));

    // Selects the old input so that the paste replaces it; otherwise the encoded text would be
    // added to it.
    QTest::keyClick(page->b64_input, Qt::Key_A, Qt::ControlModifier);
    paste_text(page->b64_input, encoded);
    QCOMPARE(page->b64_input->toPlainText(), encoded);
    click("Decode");
    QCOMPARE(page->b64_output->toPlainText(), text);
}

void TestDevToolsPage::hostile_json_data()
{
    QTest::addColumn<QString>("input");

    // A parser that calls itself once per bracket could run out of stack here. The second row
    // closes each bracket, so its syntax is in order and the depth alone has to be the reason for
    // refusing it.
    QTest::newRow("a million open brackets") << QString(1'000'000, '[');
    QTest::newRow("a million nested arrays") << QString(1'000'000, '[') + QString(1'000'000, ']');
    // Above the limit of 4300 digits, this time inside an array.
    QTest::newRow("5000-digit integer") << "[" + QString(5000, '9') + "]";
}

void TestDevToolsPage::hostile_json()
{
    QFETCH(QString, input);
    choose_tab("JSON Formatter");
    paste_text(page->json_io, input);
    // characterCount() includes the final paragraph separator, hence the 1. This makes sure the
    // whole text arrived before the result is judged.
    QCOMPARE(page->json_io->document()->characterCount() - 1, input.size());
    click("Format / Prettify");
    QCOMPARE(page->json_io->toPlainText(), "Invalid JSON");
    QTest::keyClick(page->json_io, Qt::Key_Z, Qt::ControlModifier);
    // Compared inside QVERIFY, as with the other large texts, so that a mismatch does not put
    // megabytes of text into the test log.
    QVERIFY(page->json_io->toPlainText() == input);
}

void TestDevToolsPage::refuses_to_format_what_would_print_too_large()
{
    if (under_sanitizer)
        QSKIP("an address-space limit cannot work under a sanitizer");
    // 1 MB of 500 blocks nested 1000 deep prints as 2 GB with four spaces per level.
    const QString block = QString(999, '[') + QString(999, ']');
    QStringList blocks;
    for (int i = 0; i < 500; ++i)
        blocks << block;
    // A block prints about two lines per level, indented by four spaces per depth: 8 x (1 + 2 +
    // ... + 999) is about 4 MB, and 500 blocks make 2 GB. The input is only 500 x 1998 + 499 + 2 =
    // 999,501 characters.
    const QString input = '[' + blocks.join(',') + ']';
    choose_tab("JSON Formatter");
    paste_text(page->json_io, input);
    {
        // 1 GiB to spare is less than the 2 GB of output, so the size has to be recognised before
        // the text is built. The limit ends with this block, before the results are read and
        // undone.
        const AddressSpaceLimit limit(rlim_t{1} << 30);
        click("Format / Prettify");
    }
    QCOMPARE(page->json_io->toPlainText(),
             "Too large to format: the formatted JSON could exceed 64 MiB");
    QTest::keyClick(page->json_io, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(page->json_io->toPlainText() == input);
}

void TestDevToolsPage::reports_running_out_of_memory_data()
{
    QTest::addColumn<QString>("button");

    QTest::newRow("Encode") << "Encode";
    QTest::newRow("Decode") << "Decode";
    QTest::newRow("Format / Prettify") << "Format / Prettify";
    QTest::newRow("Generate") << "Generate";
}

void TestDevToolsPage::reports_running_out_of_memory()
{
    QFETCH(QString, button);
    if (under_sanitizer)
        QSKIP("an address-space limit cannot work under a sanitizer");
    // Never shown, so that laying out the input costs nothing; 32 MiB of input, 8 MiB to spare.
    DevToolsPage unshown;
    // Even at one byte per character a copy takes 32 MiB, four times the headroom. Given enough
    // memory, Format would answer "Invalid JSON" for an integer this long, so the message expected
    // below cannot come from parsing.
    const QString input = "[" + QString(32 << 20, '1') + "]";
    QTextEdit* box = button == "Format / Prettify" ? unshown.json_io
                     : button == "Generate"        ? unshown.hash_input
                                                   : unshown.b64_input;
    box->setPlainText(input);
    // The worker thread is started before the limit, which would leave no room for its stack.
    QtConcurrent::run([] {}).waitForFinished();
    {
        // Reading the boxes copies their text, which needs memory too, so the limit is gone again
        // before that happens.
        const AddressSpaceLimit limit(rlim_t{8} << 20);
        click_and_wait(unshown, button);
    }
    const QString shown = button == "Format / Prettify" ? unshown.json_io->toPlainText()
                          : button == "Generate"        ? unshown.hash_output->text()
                                                        : unshown.b64_output->toPlainText();
    QCOMPARE(shown, "Not enough memory for this text");
    // JSON is formatted in place, so there the message stands where the input was. The other tools
    // have to leave their input untouched.
    if (box != unshown.json_io)
        QVERIFY(box->toPlainText() == input);
}

void TestDevToolsPage::reads_the_text_exactly_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("expected");

    // toPlainText() turns a no-break space into an ordinary one, and the result would be "YSBi".
    // The expected text encodes the bytes 61 C2 A0 62, so the tool has to read the document's
    // characters as they are.
    QTest::newRow("no-break space, Encode") << "a\u00A0b"
                                            << "Encode"
                                            << "YcKgYg==";
    // toPlainText() would make this a line feed as well. It has to stay U+2028, the bytes E2 80
    // A8.
    QTest::newRow("line separator, Encode") << "a\u2028b"
                                            << "Encode"
                                            << "YeKAqGI=";
    // The counterpart of the rows above: a document separates its paragraphs with U+2029, and this
    // one does have to become a line feed.
    QTest::newRow("paragraph break, Encode") << "a\nb"
                                             << "Encode"
                                             << "YQpi";
    QTest::newRow("no-break space, SHA256")
        << "a\u00A0b"
        << "SHA256"
        << "9507017c6d887511a5a6ac28ea7e3a438882576e1bd76fe3df27a336f49c263b";
    QTest::newRow("line separator, SHA256")
        << "a\u2028b"
        << "SHA256"
        << "fe2d3b945530c806f1ff5298f4486e3f1d2656c1bb026709f785a5f84d23af64";
    QTest::newRow("line separator in a JSON string") << "\"a\u2028b\""
                                                     << "Format / Prettify"
                                                     << R"("a\u2028b")";
    QTest::newRow("no-break space in a JSON string") << "[\"a\u00A0b\"]"
                                                     << "Format / Prettify"
                                                     << "[\n    \"a\\u00a0b\"\n]";
}

void TestDevToolsPage::reads_the_text_exactly()
{
    QFETCH(QString, input);
    QFETCH(QString, button);
    QFETCH(QString, expected);
    if (button == "Format / Prettify") {
        choose_tab("JSON Formatter");
        paste_text(page->json_io, input);
        click(button);
        QCOMPARE(page->json_io->toPlainText(), expected);
    } else if (button == "SHA256") {
        // For the hash rows the "button" column names the algorithm to choose; the button clicked
        // is Generate.
        choose_tab("Hash Gen");
        paste_text(page->hash_input, input);
        page->hash_algo->setCurrentText(button);
        click("Generate");
        QCOMPARE(page->hash_output->text(), expected);
    } else {
        paste_text(page->b64_input, input);
        click(button);
        QCOMPARE(page->b64_output->toPlainText(), expected);
    }
}

void TestDevToolsPage::formatted_text_takes_the_default_format()
{
    choose_tab("JSON Formatter");
    auto* rich = new QMimeData;
    rich->setHtml("<h1><span style='color:#ff0000; font-family:serif; font-size:30pt'>"
                  "[1, <b>2</b>]</span></h1>");
    rich->setText("[1, 2]");
    // The clipboard takes ownership of the object, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(rich);
    QTest::keyClick(page->json_io, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(page->json_io->toPlainText(), "[1, 2]");
    // Shows that the box took the HTML and not the plain text. Without formatting in the input,
    // the checks below would pass whatever the page did.
    QVERIFY(page->json_io->document()->firstBlock().blockFormat().headingLevel() > 0);

    click("Format / Prettify");
    QCOMPARE(page->json_io->toPlainText(), "[\n    1,\n    2\n]");
    // Looks at each paragraph and each run of text within it. An empty property list means that
    // neither the heading nor the colour, font or bold type of the paste is left on the result.
    for (QTextBlock block = page->json_io->document()->begin(); block.isValid();
         block = block.next()) {
        QCOMPARE(block.blockFormat().headingLevel(), 0);
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment)
            QVERIFY2(fragment.fragment().charFormat().properties().isEmpty(),
                     qPrintable(fragment.fragment().text()));
    }
    QTest::keyClick(page->json_io, Qt::Key_Z, Qt::ControlModifier);
    // This undo is checked for its text alone, not for the formatting it had.
    QCOMPARE(page->json_io->toPlainText(), "[1, 2]");
}

void TestDevToolsPage::streams_a_long_result()
{
    // Putting 80,000 lines in at once froze the window for seconds: they go in a slice at a
    // time while the event loop turns, the box and the button waiting, and one undo takes the
    // whole result back.
    choose_tab("JSON Formatter");
    QTextEdit* box = page->json_io;
    const QString input = '[' + QString("[1, 2], ").repeated(20'000) + "[]]";
    paste_text(box, input);
    QPushButton* format = find_button(*page, "Format / Prettify");
    int turns = 0;
    QTimer turn;
    connect(&turn, &QTimer::timeout, [&turns] { ++turns; });
    // A timer of zero fires whenever the event loop is idle, so the count tells whether the loop
    // kept turning while the result went in.
    turn.start(0);
    QTest::mouseClick(format, Qt::LeftButton);
    // No event loop has run since the click, so the tool has to be busy and its button disabled as
    // soon as the click returns.
    QVERIFY(page->busy(1));
    QVERIFY(!format->isEnabled());
    // The input is a single paragraph, so a second one means that the first slice is in. The check
    // after it makes sure that more is to come, and the keys below then meet a half-filled box.
    QVERIFY(QTest::qWaitFor([box] { return box->document()->blockCount() > 1; }));
    QVERIFY(page->busy(1));
    type_text(box, "x");                                  // waits, not queued
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier); // neither is undo
    QTest::mouseClick(format, Qt::LeftButton);            // nor a second click
    QVERIFY(work_ends(*page));
    QVERIFY(turns > 10);
    QVERIFY(format->isEnabled());

    // The same input printed in one go. The streamed text has to equal it, which also shows that
    // the "x" and the undo typed meanwhile had no effect.
    const QString printed = formatted_json(input.toUtf8());
    QTextDocument* document = box->document();
    // Each "[1, 2]" prints as four lines, and the outer brackets and the final "[]" add three:
    // 80,003.
    QCOMPARE(document->blockCount(), 20'000 * 4 + 3);
    QVERIFY(box->toPlainText() == printed);
    QCOMPARE(box->textCursor().position(), 0);
    QCOMPARE(box->verticalScrollBar()->value(), 0);
    // Only what was shown is laid out; the rest when the cursor comes to it.
    const QTextBlock middle = document->findBlockByNumber(40'000);
    // A paragraph without lines has not been laid out yet.
    QCOMPARE(middle.layout()->lineCount(), 0);
    box->setTextCursor(QTextCursor(middle));
    box->ensureCursorVisible();
    QVERIFY(middle.layout()->lineCount() > 0);
    QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(box->textCursor().position(), document->characterCount() - 1);
    QVERIFY(box->verticalScrollBar()->value() > 0);

    // Undo and redo go between the input and the result, and on into the edits before.
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(box->toPlainText() == input);
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(box->toPlainText() == printed);
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(box->toPlainText() == input);
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier); // the paste
    // One undo reaches past the result to the paste before it, so replacing the text must not have
    // cleared the earlier history.
    QCOMPARE(box->toPlainText(), QString());
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(box->toPlainText() == input);

    // An edit after the undo leaves the result behind for good.
    QTest::keyClick(box, Qt::Key_Home, Qt::ControlModifier);
    type_text(box, "!");
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    // The redo has to do nothing here: the typed "!" has taken the place of the undone result in
    // the history.
    QVERIFY(box->toPlainText() == "!" + input);
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(box->toPlainText() == input);
}

void TestDevToolsPage::cancel_restores_the_boxes_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("at_once"); // else once the progress shows

    for (const bool at_once : {true, false}) {
        const char* when = at_once ? "at once" : "while streaming";
        QTest::addRow("Format, %s", when) << "Format / Prettify" << at_once;
        QTest::addRow("Encode, %s", when) << "Encode" << at_once;
        QTest::addRow("Decode, %s", when) << "Decode" << at_once;
    }
    // Has no streaming row: a digest is one short line, and nothing of it is put in slice by
    // slice.
    QTest::addRow("Generate, at once") << "Generate" << true;
}

void TestDevToolsPage::cancel_restores_the_boxes()
{
    QFETCH(QString, button);
    QFETCH(bool, at_once);
    const bool json = button == "Format / Prettify";
    const bool hash = button == "Generate";
    choose_tab(json ? "JSON Formatter" : hash ? "Hash Gen" : "Base64");
    QTextEdit* input = json ? page->json_io : hash ? page->hash_input : page->b64_input;
    // A million short lines of JSON, whose Base64 decodes to them.
    QString text = '[' + QString("[1, 2], ").repeated(250'000) + "[]]";
    if (button == "Decode")
        text = QString::fromLatin1(text.toUtf8().toBase64());
    paste_text(input, text);
    // Marks both outputs, so that anything a cancelled tool had written, or had cleared and not
    // put back, would be noticed.
    page->b64_output->setPlainText("before");
    page->hash_output->setText("before");
    const int tab = page->tabs->currentIndex();
    auto* progress = page->tabs->widget(tab)->findChild<QWidget*>(json   ? "json_progress"
                                                                  : hash ? "hash_progress"
                                                                         : "b64_progress");
    QVERIFY(progress);
    // isHidden() asks for the widget's own state, whatever its parents are. The check after
    // cancelling relies on it starting out hidden.
    QVERIFY(progress->isHidden());

    QTest::mouseClick(find_button(*page, button), Qt::LeftButton);
    QVERIFY(page->busy(tab));
    if (!at_once) {
        // The progress appears only after some time, so this case cancels in the middle of the
        // work, and the one above before anything is shown.
        QVERIFY(QTest::qWaitFor([progress] { return progress->isVisible(); }, 60'000));
        QVERIFY(page->busy(tab));
        QVERIFY(progress->findChild<QProgressBar*>()->text().endsWith('%'));
    }
    QPushButton* cancel = progress->findChild<QPushButton*>();
    QCOMPARE(cancel->text(), "Cancel");
    // Called directly because in the "at once" rows the progress is still hidden and a mouse could
    // not reach its button. No event loop runs before the checks that follow, so cancelling has to
    // have restored everything by the time click() returns.
    cancel->click();
    QVERIFY(!page->busy(tab));
    QVERIFY(progress->isHidden());
    QVERIFY(input->toPlainText() == text);
    QCOMPARE(page->b64_output->toPlainText(), "before");
    QCOMPARE(page->hash_output->text(), "before");
    QVERIFY(find_button(*page, button)->isEnabled());
    QVERIFY(!input->isReadOnly());
    // Nothing comes later, and the input's own undo is as before: the paste.
    QTest::qWait(50);
    // Late results or queued slices would have arrived in the meantime.
    QVERIFY(input->toPlainText() == text);
    QTest::keyClick(input, Qt::Key_Z, Qt::ControlModifier);
    // A single undo empties the box, so the cancelled work has left no step of its own on top of
    // the paste.
    QCOMPARE(input->toPlainText(), QString());
}

void TestDevToolsPage::survives_closing_while_working()
{
    choose_tab("JSON Formatter");
    paste_text(page->json_io, '[' + QString("[1, 2], ").repeated(250'000) + "[]]");
    click_without_waiting("Format / Prettify");
    // Waits for the first slice, so that the page is later destroyed with part of the result in
    // the box and the rest outstanding.
    QVERIFY(QTest::qWaitFor([this] { return page->json_io->document()->blockCount() > 1; }));
    // Another tab's work goes on meanwhile, and the sidebar's font change reaches both.
    choose_tab("Base64");
    paste_text(page->b64_input, QString("line of text\n").repeated(200'000));
    click_without_waiting("Encode");
    QFont font = page->font();
    font.setPointSize(font.pointSize() + 4);
    // The font passes down to the child widgets, so both tabs have to cope with it while their
    // work goes on.
    page->setFont(font);
    // There is nothing to compare afterwards: the test passes if neither the destructor nor an
    // event that arrives during the wait below touches what is gone.
    page.reset();
    QTest::qWait(50);
}

void TestDevToolsPage::result_starts_at_its_first_line()
{
    choose_tab("JSON Formatter");
    QTextEdit* box = page->json_io;
    paste_text(box, '[' + QString("[1, 2], ").repeated(20'000) + "[]]");
    click("Format / Prettify");
    QTextDocument* document = box->document();
    QCOMPARE(box->verticalScrollBar()->value(), 0);
    QCOMPARE(box->textCursor().position(), 0);

    // A letter typed far down and undone: the view stays where it is, as for any small edit.
    box->setTextCursor(QTextCursor(document->findBlockByNumber(40'000)));
    box->ensureCursorVisible();
    const int view = box->verticalScrollBar()->value();
    QVERIFY(view > 0);
    const QString line = document->findBlockByNumber(40'000).text();
    type_text(box, "x");
    // Laying the whole document out again took seconds here: no size is measured anew.
    QSignalSpy sized(document->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged);
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(document->findBlockByNumber(40'000).text(), line);
    QCOMPARE(box->verticalScrollBar()->value(), view);
    QCOMPARE(sized.count(), 0);

    // The Base64 output too starts at its first line after each result.
    choose_tab("Base64");
    paste_text(page->b64_input, QString("line of text\n").repeated(5'000));
    click("Encode");
    // Scrolls to the end before encoding a second time. A bar that had stayed at 0 all along would
    // say nothing about the page moving it back.
    page->b64_output->verticalScrollBar()->setValue(
        page->b64_output->verticalScrollBar()->maximum());
    click("Encode");
    QCOMPARE(page->b64_output->verticalScrollBar()->value(), 0);
    QCOMPARE(page->b64_output->textCursor().position(), 0);
}

void TestDevToolsPage::output_skips_needless_shaping_under_the_style_sheet()
{
    // The Base64 output is one paragraph that Qt shapes whole; the page's own style sheet must
    // not take the setting that spares Latin text the shaping.
    qApp->setStyleSheet("QTextEdit { font-family: monospace; font-size: 15px; }");
    DevToolsPage styled;
    // Applies the style sheet without showing the widget. Until then its fonts are not the final
    // ones.
    styled.ensurePolished();
    // Copied while the sheet is in force, as removing it styles the widgets anew. The sheet
    // belongs to the application and is taken off before the comparisons, because a failed one
    // returns at once and would leave it on for the tests that follow.
    const QFont font = styled.b64_output->font();
    qApp->setStyleSheet(QString());
    // Makes sure the sheet did reach the box. Otherwise the strategy below would be that of an
    // unstyled font.
    QCOMPARE(font.pixelSize(), 15);
    QVERIFY(font.styleStrategy() & QFont::PreferNoShaping);
}

void TestDevToolsPage::copes_with_a_hundred_megabytes()
{
    // A page never shown, so that Qt lays out none of the text (about half a second per
    // megabyte on screen): the page's own handling is what is under test.
    DevToolsPage unshown;
    // Lines of a long array that fails only at its very end.
    const QString line = '"' + QString(96, 'x') + "\",\n";
    // A line is 100 characters, the quotes, 96 x, a comma and a line feed, so a million of them
    // make 100 MB. The comma after the last one, just before the bracket, is what makes the array
    // invalid.
    const QString input = "[\n" + line.repeated(100'000'000 / line.size()) + "]";
    paste_text(unshown.json_io, input);
    QCOMPARE(unshown.json_io->document()->characterCount() - 1, input.size());
    click_and_wait(unshown, "Format / Prettify");
    QCOMPARE(unshown.json_io->toPlainText(), "Invalid JSON");
    QTest::keyClick(unshown.json_io, Qt::Key_Z, Qt::ControlModifier);
    // The whole input has to come back with one undo, even at this size.
    QVERIFY(unshown.json_io->toPlainText() == input);
}

void TestDevToolsPage::generate_hash_data()
{
    QTest::addColumn<QString>("algorithm");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");

    // An empty input is hashed like any other and gives the digest of zero bytes, not an empty
    // result or a message.
    QTest::newRow("MD5 of nothing") << "MD5"
                                    << ""
                                    << "d41d8cd98f00b204e9800998ecf8427e";
    QTest::newRow("SHA256 of nothing")
        << "SHA256"
        << ""
        << "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
    QTest::newRow("MD5 of abc") << "MD5"
                                << "abc"
                                << "900150983cd24fb0d6963f7d28e17f72";
    QTest::newRow("SHA256 of abc")
        << "SHA256"
        << "abc"
        << "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    QTest::newRow("MD5 of é, as UTF-8") << "MD5"
                                        << "é"
                                        << "66ddcd97cfdeabb2f6fb8a999b4bc76f";
    // The line break is hashed as the single byte 0A; a CR LF or the document's own paragraph
    // separator would give another digest.
    QTest::newRow("SHA256 of two lines, LF between")
        << "SHA256"
        << "a\nb"
        << "7e18f737311b2dc3b2f269dd78396b0351f14fb66efa879f768cb23181883c78";
}

void TestDevToolsPage::generate_hash()
{
    QFETCH(QString, algorithm);
    QFETCH(QString, input);
    QFETCH(QString, expected);
    choose_tab("Hash Gen");
    type_text(page->hash_input, input);
    // A fresh page starts at MD5, the first of two entries, so one key press is enough to reach
    // SHA256.
    if (algorithm != page->hash_algo->currentText())
        QTest::keyClick(page->hash_algo, Qt::Key_Down);
    QCOMPARE(page->hash_algo->currentText(), algorithm);
    click("Generate");
    QCOMPARE(page->hash_output->text(), expected);
}

void TestDevToolsPage::digest_stays_until_generate()
{
    choose_tab("Hash Gen");
    type_text(page->hash_input, "abc");
    click("Generate");
    const QString md5 = "900150983cd24fb0d6963f7d28e17f72";
    QCOMPARE(page->hash_output->text(), md5);

    QTest::keyClick(page->hash_algo, Qt::Key_Down);
    QCOMPARE(page->hash_algo->currentText(), "SHA256");
    // The digest shown is still the MD5 of "abc", although algorithm and, further down, input have
    // changed. Neither change may recompute or clear it.
    QCOMPARE(page->hash_output->text(), md5);
    type_text(page->hash_input, "d");
    QCOMPARE(page->hash_output->text(), md5);

    click("Generate");
    // The SHA256 of "abcd": Generate takes both the new algorithm and the letter typed since.
    QCOMPARE(page->hash_output->text(),
             "88d4266fd4e6338d13b845fcf289579d209c897823b9217da3e161936f031589");
}

void TestDevToolsPage::keeps_the_last_tab_when_shown_again()
{
    choose_tab("JSON Formatter");
    page->hide();
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    // A page that set up its tabs anew each time it is shown would be back at index 0.
    QCOMPARE(page->tabs->currentIndex(), 1);
}

QTEST_MAIN(TestDevToolsPage)
#include "tst_devtools_page.moc"
