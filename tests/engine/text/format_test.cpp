#include "engine/text/format.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/log/log.h"

namespace engine::text {
namespace {

struct Row {
    const char* call;
    std::string got;
    const char* want;
};

// Keeps the call's source text next to its result so a failing row names itself.
#define ROW(want, ...) Row{#__VA_ARGS__, __VA_ARGS__, want}

void ExpectRows(const std::vector<Row>& rows) {
    for (const Row& r : rows) EXPECT_EQ(r.got, r.want) << r.call;
}

const Culture kComma{',', '.'};
// 2024-03-05 was a Tuesday.
const CivilTime kMorning{2024, 3, 5, 7, 8, 9, 45, 2};
const CivilTime kAfternoon{2024, 12, 25, 15, 4, 0, 500, 3};
const CivilTime kMidnight{2024, 1, 1, 0, 30, 0, 0, 1};

TEST(Format, CompositeAndNumbers) {
    const char* nullText = nullptr;
    ExpectRows({
        // Composite syntax.
        ROW("plain", Format("plain")),
        ROW("b a b", Format("{1} {0} {1}", "a", std::string("b"))),
        ROW("{x} 5 }", Format("{{x}} {0} }}", 5)),
        ROW("[   42][42   ]", Format("[{0,5}][{0,-5}]", 42)),
        ROW("[ 1,234]", Format("[{0,6:N0}]", 1234)),
        ROW("[   é][toolong]", Format("[{0,4}][{1,3}]", "é", std::string_view("toolong"))),
        ROW("True False x []", Format("{0} {1} {2} [{3}]", true, false, 'x', nullText)),
        ROW("-128 255 18446744073709551615 -9223372036854775808",
            Format("{0} {1} {2} {3}", std::int8_t(-128), std::uint8_t(255), UINT64_MAX, INT64_MIN)),

        // Fixed and number: default two decimals, half away from zero on the exact value.
        ROW("3.14", Format("{0:F}", 3.14159)),
        ROW("1.000", Format("{2:f3}", 0, 0, 1.0)),
        ROW("5.00 -7", Format("{0:F2} {1:F0}", 5, -7)),
        ROW("0.13 0.12", Format("{0:F2} {1:F2}", 0.125, 0.1249)),
        ROW("2.67", Format("{0:F2}", 2.675)),  // 2.675 is really 2.67499999...
        ROW("3 -3 100", Format("{0:F0} {1:F0} {2:F0}", 2.5, -2.5, 99.5)),
        ROW("10.00", Format("{0:F2}", 9.9999)),
        ROW("0.100000001490116", Format("{0:F15}", 0.1f)),
        ROW("1,234,567", Format("{0:N0}", 1234567)),
        ROW("1,234,567.89 -1,234.50 0.00", Format("{0:N} {1:N2} {2:N}", 1234567.891, -1234.5, 0)),
        ROW("999.00 1,000.00", Format("{0:N} {1:N}", 999.0, 999.999)),

        // Negative zero keeps its sign in floating output.
        ROW("-0.00 -0 -0 0.00", Format("{0:F2} {1} {2:N0} {3:F2}", -0.001, -0.0, -0.4, 0.001)),

        // Integers only.
        ROW("00042 -0042 0 000", Format("{0:D5} {1:D4} {2:D} {3:D3}", 42, -42, 0, 0u)),

        // General: shortest round-trip digits, floats as floats.
        ROW("0.3333333333333333 0.1 0.10000000149011612", Format("{0} {1} {2}", 1.0 / 3, 0.1f, double(0.1f))),
        ROW("1E+15 100000000000000", Format("{0} {1}", 1e15, 1e14)),
        ROW("1.2345678901234568E+17", Format("{0}", 123456789012345678.0)),
        ROW("0.0001 1E-05 1.5e-07", Format("{0} {1} {2:g}", 0.0001, 0.00001, 1.5e-7)),
        ROW("1E+07 1234567 16777216", Format("{0} {1} {2}", 1e7f, 1234567.0f, 16777216.0f)),
        ROW("5E-324 1.7976931348623157E+308", Format("{0} {1}", 4.9406564584124654e-324, DBL_MAX)),
        ROW("1.23E+04 3.1416 -60", Format("{0:G3} {1:G5} {2:G}", 12345, 3.14159265, -60)),
        ROW("NaN Infinity -Infinity", Format("{0} {1:F2} {2:0.0}", NAN, INFINITY, -HUGE_VAL)),

        // Custom patterns.
        ROW("12.35", Format("{0:##0.00}", 12.3456)),
        ROW("07", Format("{0:00}", 7)),
        ROW("0.5 .5 1 []", Format("{0:0.#} {0:#.##} {1:#.##} [{2:#}]", 0.5, 1, 0)),
        ROW("0012.30 1.50", Format("{0:0000.00} {1:0.#0}", 12.3, 1.5)),
        ROW("1,234,567 1,235 12,345,678.9", Format("{0:#,##0} {1:#,##0} {2:#,0.0}", 1234567, 1234.5, 12345678.9)),
        ROW("12.3% 50% 1.2M 1,235K", Format("{0:0.0%} {1:0%} {2:0,,.0M} {2:#,##0,K}", 0.123, 0.5, 1234567)),
        ROW("(123) 456-7890", Format("{0:(###) ###-####}", 1234567890)),
        ROW("#5 x#5 a;b5", Format("{0:'#'0} {0:x\\#0} {0:'a;b'0}", 5)),
        // Custom patterns see doubles at 15 significant digits first, like .NET.
        ROW("2.68 572572217245702000", Format("{0:0.00} {1:0}", 2.675, 572572217245701600.0)),
        ROW("-0", Format("{0:0}", -0.1)),

        // Sections: positive;negative;zero.
        ROW("+5 -5 zero", Format("{0:+0;-0;zero} {1:+0;-0;zero} {2:+0;-0;zero}", 5, -5, 0)),
        ROW("(5) zero -5", Format("{0:0;(0)} {1:0;(0);zero} {2:0;;z}", -5, 0.001, -5)),
        ROW("-0", Format("{0:0.#;-0.#}", -0.01)),
    });
}

TEST(Format, DatePatterns) {
    ExpectRows({
        ROW("20240305070809", Format("{0:yyyyMMddHHmmss}", kMorning)),
        ROW("2024-03-05 07:08:09", Format("{0:yyyy-MM-dd HH:mm:ss}", kMorning)),
        ROW("07:08:09.045", Format("{0:HH:mm:ss.fff}", kMorning)),
        ROW("2024.03.05_07.08.09", Format("{0:yyyy.MM.dd_HH.mm.ss}", kMorning)),
        ROW("03/05", Format("{0:MM/dd}", kMorning)),
        ROW("24 24 3 5 7 8 9 5", Format("{0:y yy M d H m s %d}", kMorning)),
        ROW("3:04 PM 03 P 12:30 AM", Format("{0:h:mm tt} {0:hh t} {1:h:mm tt}", kAfternoon, kMidnight)),
        ROW("00.5 00.5 0.0450 30", Format("{0:ss.f ss.FFF} {1:f.ffff} {2:mm.FFF}", kAfternoon, kMorning, kMidnight)),
        ROW("Day 5 of March, Tuesday Tue Mar 07h", Format("{0:'Day' d \"of\" MMMM, dddd ddd MMM HH\\h}", kMorning)),
        ROW("03/05/2024 07:08:09 03/05/2024", Format("{0} {0:d}", kMorning)),
        ROW("2024-03-05T07:08:09.0450000", Format("{0:o}", kMorning)),
        ROW("[       07:08]", Format("[{0,12:HH:mm}]", kMorning)),
    });
}

TEST(Format, CommaCulture) {
    ExpectRows({
        ROW("1.234,50", FormatC(kComma, "{0:N2}", 1234.5)),
        ROW("2,5 1,5 50,0%", FormatC(kComma, "{0:F1} {1} {2:0.0%}", 2.5, 1.5, 0.5)),
        ROW("1.234.567,89", FormatC(kComma, "{0:#,##0.00}", 1234567.891)),
        ROW("007 1234567", FormatC(kComma, "{0:D3} {1}", 7, 1234567)),
        ROW("07:08 03/05", FormatC(kComma, "{0:HH:mm} {0:MM/dd}", kMorning)),
    });
}

class FormatErrors : public ::testing::Test {
protected:
    void SetUp() override {
        console_ = ConsoleLogEnabled();
        SetConsoleLog(false);
        token_ = AddLogListener([this](const LogMessage& m) {
            if (m.type == LogType::Error) errors_.push_back(m.text);
        });
    }
    void TearDown() override {
        RemoveLogListener(token_);
        SetConsoleLog(console_);
    }

    std::vector<std::string> errors_;
    bool console_ = true;
    int token_ = 0;
};

TEST_F(FormatErrors, BadFormatComesBackUnchangedAndLogs) {
    const char* bad[] = {
        "{",        "{0",           "a } b",      "{x}",     "{ 0}",    "{-1}",      "ok {0} {3}",
        "{0:Q}",    "{1:D}",        "{0,}",       "{0,x}",   "{0:F100}", "{0:0E0}",  "{0:'abc}",
        "{0:{}",    "{2:z}",        "{2:HH:mm z}", "{2:ffffffff}", "{0:0\\}", "{1:0.0e+00}",
    };
    for (const char* f : bad) {
        errors_.clear();
        EXPECT_EQ(Format(f, 1, 2.5, kMorning), f);
        ASSERT_EQ(errors_.size(), 1u) << f;
        EXPECT_NE(errors_[0].find(f), std::string::npos) << errors_[0];
    }
    errors_.clear();
    EXPECT_EQ(Format("{0:E}{1}", "text ignores formats", 1), "text ignores formats1");
    EXPECT_TRUE(errors_.empty());
}

TEST(Format, ShortestOutputReadsBackExactly) {
    std::mt19937_64 rng(12345);
    for (int i = 0; i < 20000; ++i) {
        double d = std::bit_cast<double>(rng());
        float f = std::bit_cast<float>(std::uint32_t(rng()));
        if (!std::isfinite(d) || !std::isfinite(f)) continue;
        std::string ds = Format("{0}", d);
        std::string fs = FormatC(kComma, "{0}", f);
        double dBack = 0;
        float fBack = 0;
        ASSERT_TRUE(TryParseDouble(ds, dBack)) << ds;
        ASSERT_TRUE(TryParseFloat(fs, fBack, kComma)) << fs;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(dBack), std::bit_cast<std::uint64_t>(d)) << ds;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(fBack), std::bit_cast<std::uint32_t>(f)) << fs;
    }
}

// Away from exact ties fixed output
// must match the correctly rounded library result; N is F plus separators.
// Below 1e6 a random double has 30+ fraction digits, so it never ties at six.
TEST(Format, FixedMatchesCorrectRounding) {
    std::mt19937_64 rng(777);
    std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
    std::uniform_int_distribution<int> scale(-9, 6);
    for (int i = 0; i < 20000; ++i) {
        double v = mantissa(rng) * std::pow(10.0, scale(rng));
        char buf[64];
        auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
        std::string want(buf, r.ptr);
        EXPECT_EQ(Format("{0:F6}", v), want) << v;
        std::string n = Format("{0:N6}", v);
        std::erase(n, ',');
        EXPECT_EQ(n, want) << v;
    }
}

TEST(Parse, Integers) {
    struct Case {
        const char* text;
        bool ok64;
        std::int64_t v64;
        bool ok32;
    };
    const Case cases[] = {
        {"42", true, 42, true},
        {" \t-17\n", true, -17, true},
        {"+8", true, 8, true},
        {"2147483647", true, 2147483647, true},
        {"2147483648", true, 2147483648, false},
        {"-2147483649", true, -2147483649, false},
        {"9223372036854775807", true, INT64_MAX, false},
        {"-9223372036854775808", true, INT64_MIN, false},
        {"9223372036854775808", false, 0, false},
        {"", false, 0, false},
        {"  ", false, 0, false},
        {"+", false, 0, false},
        {"12abc", false, 0, false},
        {"1 2", false, 0, false},
        {"+-1", false, 0, false},
        {"1.0", false, 0, false},
        {"1,000", false, 0, false},
        {"0x10", false, 0, false},
    };
    for (const Case& c : cases) {
        std::int64_t v64 = -99;
        std::int32_t v32 = -99;
        EXPECT_EQ(TryParseInt(c.text, v64), c.ok64) << '"' << c.text << '"';
        EXPECT_EQ(v64, c.ok64 ? c.v64 : -99) << '"' << c.text << '"';
        EXPECT_EQ(TryParseInt(c.text, v32), c.ok32) << '"' << c.text << '"';
        EXPECT_EQ(v32, c.ok32 ? std::int32_t(c.v64) : -99) << '"' << c.text << '"';
    }
}

TEST(Parse, Floating) {
    struct Case {
        const char* text;
        const Culture* culture;
        bool ok;
        double value;
    };
    const Culture* inv = &Culture::Invariant();
    const Case cases[] = {
        {"1.5", inv, true, 1.5},
        {"  -2.5e3 ", inv, true, -2500},
        {"+.5", inv, true, 0.5},
        {"5.", inv, true, 5},
        {"1e-5", inv, true, 1e-5},
        {"inf", inv, true, INFINITY},
        {"1,5", inv, false, 0},
        {"1e400", inv, false, 0},
        {"1e", inv, false, 0},
        {"12abc", inv, false, 0},
        {"", inv, false, 0},
        {".", inv, false, 0},
        {"0x1p3", inv, false, 0},
        {"1,5", &kComma, true, 1.5},
        {" -2,5e3", &kComma, true, -2500},
        {"7", &kComma, true, 7},
        {"1.5", &kComma, false, 0},
        {"1.234,5", &kComma, false, 0},
        {"1,2,3", &kComma, false, 0},
    };
    for (const Case& c : cases) {
        double d = -99;
        EXPECT_EQ(TryParseDouble(c.text, d, *c.culture), c.ok) << '"' << c.text << '"';
        EXPECT_EQ(d, c.ok ? c.value : -99) << '"' << c.text << '"';
        float f = -99;
        EXPECT_EQ(TryParseFloat(c.text, f, *c.culture), c.ok) << '"' << c.text << '"';
        EXPECT_EQ(f, c.ok ? float(c.value) : -99.0f) << '"' << c.text << '"';
    }
    float f = -99;
    EXPECT_FALSE(TryParseFloat("1e39", f));  // fine as a double, too big for a float
    EXPECT_EQ(f, -99.0f);
}

}  // namespace
}  // namespace engine::text
