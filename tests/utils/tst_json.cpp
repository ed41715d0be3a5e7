/*
 * Feeds JSON texts to parse_json and hand-built values to print_json, and compares the results
 * with exact bytes, exact bits or an expected JsonError. Most checks go through a local helper
 * that parses and prints in one step, so a row states only input and output. Others stop between
 * the two halves to look inside the parsed value, or skip the parser to print a value it did not
 * produce. The last groups cover nesting depth, the size estimate, error positions and very large
 * input. The cases share no state, so they can run in any order.
 */
#include "utils/json.h"

#include <QtTest>

#include <bit>
#include <cmath>
#include <limits>

namespace {

// The view is built with an explicit length, so a NUL byte inside the text reaches the parser
// instead of cutting the text short. A JsonError from either half passes through to the caller,
// which the refusal tests rely on.
std::string format(const QByteArray& text)
{
    return print_json(parse_json(std::string_view(text.constData(), size_t(text.size()))));
}

// Puts depth opening characters before inner and as many closing ones after it. With the default
// inner the innermost bracket pair is empty: nested(3, '[', ']') gives [[[]]].
QByteArray nested(int depth, char open, char close, const QByteArray& inner = {})
{
    return QByteArray(depth, open) + inner + QByteArray(depth, close);
}

// The innermost object holds the number 1 rather than being empty, so nested_objects(2) gives
// {"a":{"a":1}}. That member prints one level deeper than the innermost array from nested() at the
// same depth, which nesting_limit_data has to allow for.
QByteArray nested_objects(int depth)
{
    QByteArray text;
    for (int i = 0; i < depth; ++i)
        text += "{\"a\":";
    text += "1";
    text += QByteArray(depth, '}');
    return text;
}

} // namespace

// Qt Test runs the private slots as test functions and pairs each one with the slot of the same
// name plus _data, which supplies its rows. Renaming one of a pair without the other breaks that
// link.
class TestJson : public QObject {
    Q_OBJECT

private slots:
    void formats_data();
    void formats();
    void refuses_data();
    void refuses();
    void keeps_integers_exact_data();
    void keeps_integers_exact();
    void reads_doubles_correctly_rounded_data();
    void reads_doubles_correctly_rounded();
    void prints_doubles_data();
    void prints_doubles();
    void prints_strings_data();
    void prints_strings();
    void keeps_lone_surrogates();
    void later_duplicate_value_stays_at_first_position_in_large_objects();
    void print_refuses_invalid_utf8();
    void prints_values_built_in_code();
    void nesting_limit_data();
    void nesting_limit();
    void printing_is_stable();
    void size_bound_holds_and_is_close_data();
    void size_bound_holds_and_is_close();
    void error_names_line_and_column();
    void survives_a_hundred_megabytes();
};

void TestJson::formats_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("expected");

    // A repeated name takes the later value but keeps the place of its first appearance, so a
    // prints as 3 and still comes before b.
    QTest::newRow("duplicate names") << QByteArray(R"({"a": 1, "b": 2, "a": 3})")
                                     << QByteArray("{\n    \"a\": 3,\n    \"b\": 2\n}");
    QTest::newRow("NaN and infinities")
        << QByteArray("[NaN, Infinity, -Infinity]")
        << QByteArray("[\n    NaN,\n    Infinity,\n    -Infinity\n]");
    // A number beyond the range of a double becomes an infinity and one too small becomes a zero
    // with its sign kept; neither is an error.
    QTest::newRow("1e400") << QByteArray("1e400") << QByteArray("Infinity");
    QTest::newRow("-1e400") << QByteArray("-1e400") << QByteArray("-Infinity");
    QTest::newRow("1e-400") << QByteArray("1e-400") << QByteArray("0.0");
    QTest::newRow("-1e-400") << QByteArray("-1e-400") << QByteArray("-0.0");
    // The value is 1e390, still past the largest double of about 1.8e308. Digits and exponent must
    // be weighed together, since the small negative exponent alone says nothing about overflow.
    QTest::newRow("many zeros then exponent")
        << QByteArray("1" + QByteArray(400, '0') + "e-10") << QByteArray("Infinity");
    QTest::newRow("many fraction zeros")
        << QByteArray("0." + QByteArray(5000, '0') + "1") << QByteArray("0.0");
    // The fraction makes this a double, so the 4300-digit limit on integers does not apply and the
    // value overflows to Infinity instead of being refused.
    QTest::newRow("5000-digit number with fraction")
        << QByteArray("9" + QByteArray(4999, '0') + ".5") << QByteArray("Infinity");
    // The exponent itself does not fit a signed 64-bit integer, so the reader must cope with that
    // and still settle on overflow here and underflow in the next row.
    QTest::newRow("huge exponent")
        << QByteArray("1e99999999999999999999") << QByteArray("Infinity");
    QTest::newRow("huge negative exponent")
        << QByteArray("1e-99999999999999999999") << QByteArray("0.0");
    // With a zero in front, even a huge exponent must give zero, not Infinity.
    QTest::newRow("zero with huge exponent") << QByteArray("0e99999") << QByteArray("0.0");
    // Without a point or exponent this is an integer, and integer zero has no sign. The next row
    // is a double and keeps its minus.
    QTest::newRow("-0") << QByteArray("-0") << QByteArray("0");
    QTest::newRow("-0.0") << QByteArray("-0.0") << QByteArray("-0.0");
    // An exponent makes the number a double even when its value is whole, so it prints with .0 to
    // read back as a double.
    QTest::newRow("1E5") << QByteArray("1E5") << QByteArray("100000.0");
    QTest::newRow("1e16") << QByteArray("1e16") << QByteArray("1e+16");
    QTest::newRow("0.00001") << QByteArray("0.00001") << QByteArray("1e-05");
    QTest::newRow("exponent with plus") << QByteArray("2.5E+3") << QByteArray("2500.0");
    QTest::newRow("twenty digits")
        << QByteArray("12345678901234567890") << QByteArray("12345678901234567890");
    QTest::newRow("negative integer")
        << QByteArray("-9007199254740993") << QByteArray("-9007199254740993");
    // One 7 and 4299 threes make 4300 digits, the longest integer accepted. The minus in the next
    // row does not count towards the limit; refuses_data holds the texts that are one digit
    // longer.
    QTest::newRow("4300 digits") << QByteArray("7" + QByteArray(4299, '3'))
                                 << QByteArray("7" + QByteArray(4299, '3'));
    QTest::newRow("-4300 digits") << QByteArray("-7" + QByteArray(4299, '3'))
                                  << QByteArray("-7" + QByteArray(4299, '3'));
    QTest::newRow("42 with white space") << QByteArray(" \n\t\r 42 \r\n \t") << QByteArray("42");
    QTest::newRow("{}") << QByteArray("{}") << QByteArray("{}");
    QTest::newRow("[]") << QByteArray("[]") << QByteArray("[]");
    QTest::newRow("blank inside empty") << QByteArray("[ \n ]") << QByteArray("[]");
    QTest::newRow("é") << QByteArray("\"caf\xC3\xA9\"") << QByteArray(R"("caf\u00e9")");
    QTest::newRow("emoji") << QByteArray("\"\xF0\x9F\x98\x80!\"")
                           << QByteArray(R"("\ud83d\ude00!")");
    QTest::newRow("true") << QByteArray("true") << QByteArray("true");
    QTest::newRow("false") << QByteArray("false") << QByteArray("false");
    QTest::newRow("null") << QByteArray("null") << QByteArray("null");
    QTest::newRow("lone string") << QByteArray(R"("a/b")") << QByteArray(R"("a/b")");
    QTest::newRow("escaped solidus") << QByteArray(R"("a\/b")") << QByteArray(R"("a/b")");
    QTest::newRow("standard escapes")
        << QByteArray(R"("\" \\ \b \f \n \r \t \u0041 \u00E9 \uD83D\uDE00")")
        << QByteArray(R"("\" \\ \b \f \n \r \t A \u00e9 \ud83d\ude00")");
    QTest::newRow("escaped NUL") << QByteArray(R"("a\u0000b")") << QByteArray(R"("a\u0000b")");
    // DEL may stand unescaped in the input, unlike the control characters below 0x20, but is
    // printed as an escape.
    QTest::newRow("raw DEL") << QByteArray("\"\x7F\"") << QByteArray(R"("\u007f")");
    QTest::newRow("lone high surrogate")
        << QByteArray(R"("\ud800x")") << QByteArray(R"("\ud800x")");
    QTest::newRow("lone low surrogate") << QByteArray(R"("\uDC00")") << QByteArray(R"("\udc00")");
    QTest::newRow("reversed pair")
        << QByteArray(R"("\udc00\ud800")") << QByteArray(R"("\udc00\ud800")");
    QTest::newRow("high then pair")
        << QByteArray(R"("\ud800\ud83d\ude00")") << QByteArray(R"("\ud800\ud83d\ude00")");
    // Each level adds four spaces, while empty objects and arrays stay closed up on one line at
    // any depth.
    QTest::newRow("nested layout")
        << QByteArray(R"({"a":[1,{},[],{"b":[null,true,false]}],"c":{"d":"x"}})")
        << QByteArray("{\n"
                      "    \"a\": [\n"
                      "        1,\n"
                      "        {},\n"
                      "        [],\n"
                      "        {\n"
                      "            \"b\": [\n"
                      "                null,\n"
                      "                true,\n"
                      "                false\n"
                      "            ]\n"
                      "        }\n"
                      "    ],\n"
                      "    \"c\": {\n"
                      "        \"d\": \"x\"\n"
                      "    }\n"
                      "}");
    QTest::newRow("names are escaped")
        << QByteArray("{\"\xC3\xA9\\n\": 0.5}") << QByteArray("{\n    \"\\u00e9\\n\": 0.5\n}");
}

// Both sides are compared as QByteArray, a type Qt Test can display, so a mismatch shows the two
// texts.
void TestJson::formats()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, expected);
    QCOMPARE(QByteArray::fromStdString(format(text)), expected);
}

void TestJson::refuses_data()
{
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("empty") << QByteArray();
    QTest::newRow("blank") << QByteArray(" \n\t\r ");
    QTest::newRow("trailing comma in array") << QByteArray("[1,]");
    QTest::newRow("trailing comma in object") << QByteArray(R"({"a": 1,})");
    // One 7 and 4300 threes make 4301 digits, one more than the longest integer formats_data
    // accepts.
    QTest::newRow("4301 digits") << QByteArray("7" + QByteArray(4300, '3'));
    QTest::newRow("-4301 digits") << QByteArray("-7" + QByteArray(4300, '3'));
    QTest::newRow("5000 digits") << QByteArray("1" + QByteArray(4999, '0'));
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF{}");
    QTest::newRow("text after value") << QByteArray("{} x");
    QTest::newRow("two values") << QByteArray("1 2");
    QTest::newRow("line comment") << QByteArray("[1] // note");
    QTest::newRow("block comment") << QByteArray("/* note */ [1]");
    QTest::newRow("single quotes") << QByteArray("'a'");
    QTest::newRow("unquoted name") << QByteArray("{a: 1}");
    QTest::newRow("leading plus") << QByteArray("+1");
    QTest::newRow("leading zero") << QByteArray("01");
    QTest::newRow("negative leading zero") << QByteArray("-01");
    QTest::newRow("double zero") << QByteArray("00");
    QTest::newRow("point first") << QByteArray(".5");
    QTest::newRow("point last") << QByteArray("1.");
    QTest::newRow("point before exponent") << QByteArray("1.e5");
    QTest::newRow("empty exponent") << QByteArray("1e");
    QTest::newRow("exponent sign only") << QByteArray("1e+");
    QTest::newRow("minus alone") << QByteArray("-");
    QTest::newRow("minus blank") << QByteArray("- 1");
    QTest::newRow("hexadecimal") << QByteArray("0x10");
    // A minus is allowed before Infinity but not before NaN, and a plus before neither.
    QTest::newRow("-NaN") << QByteArray("-NaN");
    QTest::newRow("+Infinity") << QByteArray("+Infinity");
    QTest::newRow("lower-case nan") << QByteArray("nan");
    QTest::newRow("lower-case infinity") << QByteArray("infinity");
    QTest::newRow("upper-case true") << QByteArray("TRUE");
    QTest::newRow("truncated word") << QByteArray("tru");
    QTest::newRow("word run on") << QByteArray("[truefalse]");
    QTest::newRow("raw line feed in string") << QByteArray("\"a\nb\"");
    QTest::newRow("raw tab in string") << QByteArray("\"a\tb\"");
    // The length of 5 counts both quotes, a, the NUL and b. Without it the constructor would stop
    // at the NUL and the row would test an unterminated string instead.
    QTest::newRow("raw NUL in string") << QByteArray("\"a\0b\"", 5);
    QTest::newRow("unknown escape") << QByteArray(R"("\x41")");
    QTest::newRow("escaped quote mark") << QByteArray(R"("\'")");
    QTest::newRow("short unicode escape") << QByteArray(R"("\u12")");
    QTest::newRow("non-hex unicode escape") << QByteArray(R"("\u12G4")");
    // After a high surrogate the reader looks for a low one to pair with it. A malformed escape
    // there must still be an error, not leave the first half standing alone.
    QTest::newRow("bad escape after high surrogate") << QByteArray(R"("\ud800\u12")");
    QTest::newRow("backslash at end") << QByteArray("\"\\");
    QTest::newRow("unterminated string") << QByteArray("\"abc");
    QTest::newRow("unterminated array") << QByteArray("[1, 2");
    QTest::newRow("unterminated object") << QByteArray(R"({"a": 1)");
    QTest::newRow("missing comma") << QByteArray("[1 2]");
    QTest::newRow("missing colon") << QByteArray(R"({"a" 1})");
    QTest::newRow("missing value") << QByteArray(R"({"a":})");
    QTest::newRow("leading comma") << QByteArray("[,1]");
    QTest::newRow("double comma") << QByteArray("[1,,2]");
    QTest::newRow("closing only") << QByteArray("]");
    QTest::newRow("mismatched brackets") << QByteArray("[}");
    QTest::newRow("number as name") << QByteArray("{1: 2}");
    // The literal is split because a hex escape takes in all hex digits that follow: written as
    // one piece, the 1 would become part of \xA0.
    QTest::newRow("non-breaking space around value") << QByteArray("\xC2\xA0"
                                                                   "1");
    // Only space, tab, line feed and carriage return count as white space around values.
    QTest::newRow("form feed around value") << QByteArray("\f1");
    QTest::newRow("invalid UTF-8 in string") << QByteArray("\"\xFF\"");
    QTest::newRow("truncated UTF-8 in string") << QByteArray("\"\xC3\"");
    QTest::newRow("overlong UTF-8 in string") << QByteArray("\"\xC0\xAF\"");
    QTest::newRow("encoded surrogate in string") << QByteArray("\"\xED\xA0\x80\"");
    QTest::newRow("beyond U+10FFFF in string") << QByteArray("\"\xF4\x90\x80\x80\"");
}

// Only JsonError satisfies the check; a normal return or an exception of another type fails the
// row.
void TestJson::refuses()
{
    QFETCH(QByteArray, text);
    QVERIFY_THROWS_EXCEPTION(JsonError, format(text));
}

void TestJson::keeps_integers_exact_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("negative");
    QTest::addColumn<QByteArray>("digits");

    QTest::newRow("zero") << QByteArray("0") << false << QByteArray("0");
    // The sign must be dropped while reading, not merely while printing, so that zero has a single
    // form in JsonInteger.
    QTest::newRow("minus zero is zero") << QByteArray("-0") << false << QByteArray("0");
    QTest::newRow("beyond 64 bits") << QByteArray("-123456789012345678901234567890") << true
                                    << QByteArray("123456789012345678901234567890");
    QTest::newRow("4300 digits") << QByteArray("1" + QByteArray(4299, '0')) << false
                                 << QByteArray("1" + QByteArray(4299, '0'));
}

// std::get throws when the value holds another type, so the test also proves the number was read
// as an integer and not as a double. Sign and digits are stored apart, so digits must not begin
// with a minus.
void TestJson::keeps_integers_exact()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, negative);
    QFETCH(QByteArray, digits);
    const JsonValue value = parse_json(text.toStdString());
    const auto& integer = std::get<JsonInteger>(value.data);
    QCOMPARE(integer.negative, negative);
    QCOMPARE(QByteArray::fromStdString(integer.digits), digits);
}

void TestJson::reads_doubles_correctly_rounded_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<double>("expected");

    QTest::newRow("one tenth") << QByteArray("0.1") << 0.1;
    // 9007199254740993 is 2^53 + 1, exactly halfway between the doubles ending in 992 and 994. A
    // tie goes to the even significand, here 992. The .0 is needed to make it a double at all.
    QTest::newRow("tie to even") << QByteArray("9007199254740993.0") << 9007199254740992.0;
    // A tiny excess in the last digit breaks the tie upwards, so a reader that cuts off digits
    // beyond the usual 17 would give 992 here.
    QTest::newRow("above the tie")
        << QByteArray("9007199254740993.000000000000001") << 9007199254740994.0;
    QTest::newRow("largest") << QByteArray("1.7976931348623157e308")
                             << std::numeric_limits<double>::max();
    // The halfway point between the largest double and the next power of two lies between this
    // text and the following one, so a final 8 rounds down to the largest value and a final 9 goes
    // to infinity.
    QTest::newRow("just above largest rounds down")
        << QByteArray("1.7976931348623158e308") << std::numeric_limits<double>::max();
    QTest::newRow("past largest") << QByteArray("1.7976931348623159e308")
                                  << std::numeric_limits<double>::infinity();
    QTest::newRow("smallest normal")
        << QByteArray("2.2250738585072014e-308") << std::numeric_limits<double>::min();
    QTest::newRow("smallest subnormal")
        << QByteArray("4.9406564584124654e-324") << std::numeric_limits<double>::denorm_min();
    // Half the smallest subnormal lies between this text and the next. Above it the value rounds
    // up to the smallest subnormal, below it to zero.
    QTest::newRow("just above half the smallest")
        << QByteArray("2.4703282292062328e-324") << std::numeric_limits<double>::denorm_min();
    QTest::newRow("just below half the smallest") << QByteArray("2.4703282292062327e-324") << 0.0;
    QTest::newRow("negative underflow") << QByteArray("-1e-400") << -0.0;
    QTest::newRow("negative zero") << QByteArray("-0.0") << -0.0;
    QTest::newRow("negative overflow")
        << QByteArray("-1e400") << -std::numeric_limits<double>::infinity();
}

// QCOMPARE on plain doubles allows a small relative difference, which would hide an error in the
// last bit, the very thing tested here.
void TestJson::reads_doubles_correctly_rounded()
{
    QFETCH(QByteArray, text);
    QFETCH(double, expected);
    const JsonValue value = parse_json(text.toStdString());
    // Bit patterns, so that the sign of zero counts.
    QCOMPARE(std::bit_cast<quint64>(std::get<double>(value.data)),
             std::bit_cast<quint64>(expected));
}

void TestJson::prints_doubles_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("zero") << 0.0 << QByteArray("0.0");
    QTest::newRow("negative zero") << -0.0 << QByteArray("-0.0");
    QTest::newRow("one") << 1.0 << QByteArray("1.0");
    QTest::newRow("negative fraction") << -2.5 << QByteArray("-2.5");
    QTest::newRow("one tenth") << 0.1 << QByteArray("0.1");
    QTest::newRow("one third") << 1.0 / 3 << QByteArray("0.3333333333333333");
    QTest::newRow("smallest positional") << 0.0001 << QByteArray("0.0001");
    QTest::newRow("just below 0.0001")
        << 9.999999999999999e-05 << QByteArray("9.999999999999999e-05");
    QTest::newRow("small positional") << 0.001234 << QByteArray("0.001234");
    QTest::newRow("1e-05") << 1e-05 << QByteArray("1e-05");
    QTest::newRow("1e15") << 1e15 << QByteArray("1000000000000000.0");
    // In this range doubles are 2 apart, so this is the last one below 1e16 and the last to be
    // printed without an exponent.
    QTest::newRow("largest positional") << 9999999999999998.0 << QByteArray("9999999999999998.0");
    QTest::newRow("fraction near the limit")
        << 123456789012345.6 << QByteArray("123456789012345.6");
    QTest::newRow("1e16") << 1e16 << QByteArray("1e+16");
    QTest::newRow("1e22") << 1e22 << QByteArray("1e+22");
    QTest::newRow("1.5e300") << 1.5e300 << QByteArray("1.5e+300");
    QTest::newRow("largest") << std::numeric_limits<double>::max()
                             << QByteArray("1.7976931348623157e+308");
    // The value is nearer 4.94e-324, but a single digit is enough to read back to the same double.
    QTest::newRow("smallest subnormal")
        << std::numeric_limits<double>::denorm_min() << QByteArray("5e-324");
    QTest::newRow("negative scientific") << -1.25e-7 << QByteArray("-1.25e-07");
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << QByteArray("NaN");
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << QByteArray("Infinity");
    QTest::newRow("negative infinity")
        << -std::numeric_limits<double>::infinity() << QByteArray("-Infinity");
}

// The value goes straight into a JsonValue, so a fault in reading numbers cannot affect these
// rows.
void TestJson::prints_doubles()
{
    QFETCH(double, value);
    QFETCH(QByteArray, expected);
    QCOMPARE(QByteArray::fromStdString(print_json(JsonValue{value})), expected);
}

// The texts here are raw string contents without quotes or escapes, as a JsonValue holds them; the
// expected column is the complete printed literal.
void TestJson::prints_strings_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("plain") << QByteArray("Hello, world/ ~") << QByteArray(R"("Hello, world/ ~")");
    QTest::newRow("empty") << QByteArray() << QByteArray(R"("")");
    QTest::newRow("quote and backslash") << QByteArray(R"(a"b\c)") << QByteArray(R"("a\"b\\c")");
    QTest::newRow("named controls") << QByteArray("\n\r\t\b\f") << QByteArray(R"("\n\r\t\b\f")");
    QTest::newRow("other controls")
        << QByteArray("\x01\x1F\x7F", 3) << QByteArray(R"("\u0001\u001f\u007f")");
    // The length must be given, or the array would be empty and the row would repeat the one named
    // empty.
    QTest::newRow("NUL") << QByteArray("\0", 1) << QByteArray(R"("\u0000")");
    QTest::newRow("two-byte") << QByteArray("\xC3\xA9\xC2\x80") << QByteArray(R"("\u00e9\u0080")");
    QTest::newRow("three-byte") << QByteArray("\xE2\x82\xAC\xEF\xBF\xBF")
                                << QByteArray(R"("\u20ac\uffff")");
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF") << QByteArray(R"("\ufeff")");
    // These are the two ends of the surrogate range. U+10000 minus 0x10000 is 0, giving d800 and
    // dc00; U+10FFFF leaves 0xFFFFF, whose upper and lower ten bits are both 0x3FF, giving dbff
    // and dfff.
    QTest::newRow("four-byte") << QByteArray("\xF0\x90\x80\x80\xF4\x8F\xBF\xBF")
                               << QByteArray(R"("\ud800\udc00\udbff\udfff")");
}

void TestJson::prints_strings()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, expected);
    QCOMPARE(QByteArray::fromStdString(print_json(JsonValue{text.toStdString()})), expected);
}

void TestJson::keeps_lone_surrogates()
{
    const JsonValue value = parse_json(R"(["\ud800", "\udfff", "\ud83d\ude00"])");
    const auto& elements = std::get<JsonArray>(value.data);
    QCOMPARE(std::get<std::string>(elements[0].data), std::string("\xED\xA0\x80"));
    QCOMPARE(std::get<std::string>(elements[1].data), std::string("\xED\xBF\xBF"));
    QCOMPARE(std::get<std::string>(elements[2].data), std::string("\xF0\x9F\x98\x80"));
}

void TestJson::later_duplicate_value_stays_at_first_position_in_large_objects()
{
    // Past the size where names are looked up through an index.
    QByteArray text = "{";
    // Writes k0 to k39 with their own numbers as values, each followed by a comma, so the members
    // appended next continue the same object.
    for (int i = 0; i < 40; ++i)
        text += "\"k" + QByteArray::number(i) + "\": " + QByteArray::number(i) + ", ";
    text += R"("k3": "late", "k39": null, "k0": [], "new": true})";
    const JsonValue value = parse_json(text.toStdString());
    const auto& members = std::get<JsonObject>(value.data);
    // There are 40 distinct names plus new; the three repeats add no members.
    QCOMPARE(members.size(), size_t(41));
    QCOMPARE(members[0].first, std::string("k0"));
    QVERIFY(std::holds_alternative<JsonArray>(members[0].second.data));
    QCOMPARE(members[3].first, std::string("k3"));
    QCOMPARE(std::get<std::string>(members[3].second.data), std::string("late"));
    // The neighbour of the replaced k3 must keep its own value, which would catch an index that is
    // off by one.
    QCOMPARE(std::get<JsonInteger>(members[4].second.data).digits, std::string("4"));
    QVERIFY(std::holds_alternative<std::nullptr_t>(members[39].second.data));
    QCOMPARE(members[40].first, std::string("new"));
}

// A value built in code has not been through the parser's UTF-8 check, so the printer needs its
// own. The three strings hold an impossible byte, a three-byte sequence cut after two, and an
// overlong solidus. Lone surrogates are the exception: they print as escapes.
void TestJson::print_refuses_invalid_utf8()
{
    QVERIFY_THROWS_EXCEPTION(JsonError, print_json(JsonValue{std::string("a\xFF")}));
    QVERIFY_THROWS_EXCEPTION(JsonError, print_json(JsonValue{std::string("\xE2\x82")}));
    QVERIFY_THROWS_EXCEPTION(JsonError, print_json(JsonValue{std::string("\xC0\xAF")}));
}

// Members print in the order they were added, not sorted: title stays ahead of tags. The integer
// is given as its sign flag followed by its digits.
void TestJson::prints_values_built_in_code()
{
    JsonObject snippet;
    snippet.emplace_back("id", JsonValue{JsonInteger{false, "7"}});
    snippet.emplace_back("title", JsonValue{std::string("Caf\xC3\xA9")});
    snippet.emplace_back("tags",
                         JsonValue{JsonArray{JsonValue{std::string("sql")}, JsonValue{nullptr}}});
    const JsonValue document{JsonArray{JsonValue{std::move(snippet)}}};
    QCOMPARE(QByteArray::fromStdString(print_json(document)),
             QByteArray("[\n"
                        "    {\n"
                        "        \"id\": 7,\n"
                        "        \"title\": \"Caf\\u00e9\",\n"
                        "        \"tags\": [\n"
                        "            \"sql\",\n"
                        "            null\n"
                        "        ]\n"
                        "    }\n"
                        "]"));
}

void TestJson::nesting_limit_data()
{
    // The deepest indentation of the printed text, or -1 when the text is refused.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("deepest_indent");

    // The innermost array is empty and stands one level above its own depth.
    QTest::newRow("arrays at the limit")
        << nested(json_max_depth, '[', ']') << 4 * (json_max_depth - 1);
    QTest::newRow("arrays past the limit") << nested(json_max_depth + 1, '[', ']') << -1;
    // The innermost object's member sits one level below its braces, hence no minus one. At depth
    // 2 the arrays print [] at indent 4, while the objects print their inner member at indent 8.
    QTest::newRow("objects at the limit") << nested_objects(json_max_depth) << 4 * json_max_depth;
    QTest::newRow("objects past the limit") << nested_objects(json_max_depth + 1) << -1;
    // The reader has to give up at the limit, however long the text goes on; following a million
    // levels by recursion could exhaust the stack.
    QTest::newRow("a million open brackets") << QByteArray(1'000'000, '[') << -1;
    QTest::newRow("a million balanced brackets") << nested(1'000'000, '[', ']') << -1;
    QTest::newRow("a million nested objects") << nested_objects(1'000'000) << -1;
}

void TestJson::nesting_limit()
{
    QFETCH(QByteArray, text);
    QFETCH(int, deepest_indent);
    if (deepest_indent < 0) {
        QVERIFY_THROWS_EXCEPTION(JsonError, format(text));
        return;
    }
    const std::string printed = format(text);
    const std::string deepest = "\n" + std::string(size_t(deepest_indent), ' ');
    // The first check finds a line indented at least this far, and the second makes sure none goes
    // one space further, so together they fix the deepest indent exactly.
    QVERIFY(printed.find(deepest) != std::string::npos);
    QVERIFY(printed.find(deepest + ' ') == std::string::npos);
}

void TestJson::printing_is_stable()
{
    const QByteArray text = R"({"n": [0, -1, 1.5, -0.0, 1e300, 12345678901234567890123, NaN],
        "s": ["\u00e9\ud83d\ude00\ud800", "tab\there"], "o": {"x": {}, "y": []}, "t": true})";
    const std::string once = format(text);
    QCOMPARE(print_json(parse_json(once)), once);
}

void TestJson::size_bound_holds_and_is_close_data()
{
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("literals") << QByteArray("[null, true, false, null]");
    QTest::newRow("numbers") << QByteArray(
        "[-0.0, -2.2250738585072014e-308, 1e300, -1234567890123456.5, 0.00012345678901234567, "
        "NaN, -Infinity, -0, 123456789012345678901234567890]");
    QTest::newRow("escapes") << QByteArray(
        R"(["\u0000\u001f\u007f\"\\\/\n", "\u00e9\ud83d\ude00\ud800"])");
    QTest::newRow("objects") << QByteArray(R"({"a": {"b": [{}, [], {"c": "\u2028"}]}, "": 1})");
    // This row and the ones after it reach 1000 levels, so they need json_max_depth to be at least
    // 1000.
    QTest::newRow("deep arrays") << nested(1000, '[', ']');
    QTest::newRow("deep objects") << nested_objects(1000);
    // Indentation grows with the square of the depth: 3999 bytes of brackets print as about 8 MB.
    // A bound based on input length alone would fall far short.
    QTest::newRow("a pasted kilobyte printing as megabytes")
        << "[" + nested(999, '[', ']') + "," + nested(999, '[', ']') + "]";
}

void TestJson::size_bound_holds_and_is_close()
{
    // The formatter refuses by the bound before printing, so it must never be below the printed
    // size, and should not refuse much that would have fitted.
    QFETCH(QByteArray, text);
    const JsonValue value = parse_json(std::string_view(text.constData(), size_t(text.size())));
    const size_t printed = print_json(value).size();
    const size_t bound = json_printed_size_bound(value);
    QVERIFY2(bound >= printed, qPrintable(QString("%1 < %2").arg(bound).arg(printed)));
    // The bound may exceed the real size by half plus 24 bytes. The constant gives room to short
    // texts: 100 printed bytes allow a bound of up to 174.
    QVERIFY2(bound <= printed * 3 / 2 + 24,
             qPrintable(QString("%1 for %2").arg(bound).arg(printed)));
}

// The x follows two spaces on the second line, so lines and columns both count from 1. If parsing
// succeeds, QFAIL reports it; otherwise the message must contain the position, and is shown in
// full when it does not.
void TestJson::error_names_line_and_column()
{
    try {
        parse_json("[1,\n  x]");
        QFAIL("the text was accepted");
    } catch (const JsonError& error) {
        QVERIFY2(std::string_view(error.what()).find("line 2, column 3") != std::string_view::npos,
                 error.what());
    }
}

void TestJson::survives_a_hundred_megabytes()
{
    constexpr size_t size = 100'000'000;
    const std::string element = R"({"name": "caf\u00e9", "value": 12.5e-1},)";
    std::string text = "[";
    // Two bytes are set aside for the brackets. An element is 40 bytes including its comma, so
    // count is 2,499,999.
    const size_t count = (size - 2) / element.size();
    for (size_t i = 0; i < count; ++i)
        text += element;
    // Overwrites the comma after the last element, which would otherwise be a trailing comma and
    // make the text invalid.
    text.back() = ']';
    const JsonValue value = parse_json(text);
    QCOMPARE(std::get<JsonArray>(value.data).size(), count);
    const std::string printed = print_json(value);
    const std::string printed_element =
        "    {\n        \"name\": \"caf\\u00e9\",\n        \"value\": 1.25\n    }";
    // The 4 covers the opening bracket and its line feed plus the final line feed and closing
    // bracket; each gap between elements adds a comma and a line feed. With 62 bytes per printed
    // element the total is 159,999,938.
    QCOMPARE(printed.size(), 4 + count * printed_element.size() + (count - 1) * 2);
    QCOMPARE(printed.substr(2, printed_element.size()), printed_element);

    // One opening quote and no closing one makes the reader scan the whole text as a single string
    // before it can refuse it.
    std::string unterminated(size, 'a');
    unterminated.front() = '"';
    QVERIFY_THROWS_EXCEPTION(JsonError, parse_json(unterminated));
}

// The generated main creates no application object, as nothing here needs an event loop. The moc
// output is included below because a class with Q_OBJECT is defined in this source file rather
// than in a header.
QTEST_APPLESS_MAIN(TestJson)
#include "tst_json.moc"
