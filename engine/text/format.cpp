/*
 * Expands composite patterns such as "{0,8:N2}" into text. Compose walks the pattern; for an item,
 * FormatOne appends the argument to the shared output string and Compose then pads it to its
 * width. Numbers become decimal digits in a Digits value, are rounded there, and are printed by a
 * standard specifier or by a custom pattern, which is scanned into a Layout before it is emitted.
 * Civil times go through their own pattern walk. A rejected pattern travels back as false with the
 * reason in Failure, which FormatArgs logs and TryFormatArgs drops.
 */
#include "engine/text/format.h"

#include <bit>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

#include "engine/log/log.h"

namespace engine::text::detail {
namespace {

constexpr int kMaxPrecision = 99;      // "F99"; longer specifiers are rejected
// ReadNumber takes this and kMaxIndex as exclusive bounds, so 999999 is the largest width or index
// accepted, while kMaxPrecision itself is still allowed.
constexpr int kMaxWidth = 1000000;     // alignment in "{0,n}"
constexpr int kMaxIndex = 1000000;

// Why a pattern was rejected; static strings so failing costs nothing until logged.
struct Failure {
    // Must be set on each path that makes Compose answer false, since FormatArgs adds it to its
    // message without a null check.
    const char* why = nullptr;
    bool Fail(const char* reason) {
        why = reason;
        return false;
    }
};

// Pads with zeros on the left but never cuts: with minDigits 2, 7 gives "07" and 123 stays "123".
void AppendUInt(std::string& out, std::uint64_t v, int minDigits = 1) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    int len = int(r.ptr - buf);
    if (len < minDigits) out.append(std::size_t(minDigits - len), '0');
    out.append(buf, r.ptr);
}

// ---------------------------------------------------------------------------
// Numbers as decimal digit strings. All rounding is done on these digits, never
// in floating point, so ×100 for percent and half-away-from-zero are exact.

struct Digits {
    char d[800];  // significant digits: no leading or trailing zeros (a double needs <= 767)
    int n = 0;    // digit count; 0 means the value is zero
    // So 1200 is "12" with n = 2 and exp = 4, and 0.05 is "5" with n = 1 and exp = -1. Zero has n
    // = 0 and exp = 0.
    int exp = 0;  // value = 0.d[0]d[1]... × 10^exp
    bool neg = false;
};

// Reads "[digits][.digits]" as printed by to_chars fixed.
void ReadFixed(const char* p, const char* end, Digits& x) {
    int beforePoint = 0;
    // Counts the zeros ahead of the first significant digit on both sides of the point: "0.05" has
    // one digit before the point and two leading zeros, so exp = 1 - 2 = -1.
    int leadingZeros = 0;
    bool point = false;
    x.n = 0;
    for (; p != end; ++p) {
        if (*p == '.') {
            point = true;
            continue;
        }
        if (!point) ++beforePoint;
        if (x.n == 0 && *p == '0') {
            ++leadingZeros;
            continue;
        }
        x.d[x.n++] = *p;
    }
    while (x.n > 0 && x.d[x.n - 1] == '0') --x.n;
    x.exp = x.n == 0 ? 0 : beforePoint - leadingZeros;
}

void IntegerDigits(bool neg, std::uint64_t magnitude, Digits& x) {
    auto r = std::to_chars(x.d, x.d + sizeof x.d, magnitude);
    x.n = int(r.ptr - x.d);
    // Taken before the trailing zeros are stripped, so 1200 keeps exp = 4.
    x.exp = x.n;
    x.neg = neg;
    while (x.n > 0 && x.d[x.n - 1] == '0') --x.n;
    if (x.n == 0) x.exp = 0;
}

// The exact decimal value of a double. A double m·2^e with m odd and e < 0 has
// exactly -e digits after the point, so printing that many loses nothing.
void ExactDigits(double v, Digits& x) {
    std::uint64_t bits = std::bit_cast<std::uint64_t>(v);
    int biased = int((bits >> 52) & 0x7ff);
    std::uint64_t m = bits & ((std::uint64_t(1) << 52) - 1);
    // The scale of subnormal doubles, which have no implicit leading bit. Others get bit 52 set
    // and e = biased - 1075, since m is read as a whole 53-bit number.
    int e = -1074;
    if (biased != 0) {
        m |= std::uint64_t(1) << 52;
        e = biased - 1075;
    }
    int fraction = 0;
    if (m != 0) {
        // Counts out the factors of two in m, so that e fits an odd m: 0.75 starts as 3·2^51 with
        // e = -53, ends with e = -2, and needs two decimals.
        e += std::countr_zero(m);
        fraction = e < 0 ? -e : 0;
    }
    char buf[1200];  // at most 16 integer digits when there is a fraction, 309 when not
    auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::fixed, fraction);
    ReadFixed(buf, r.ptr, x);
    x.neg = std::signbit(v);
}

// Shortest digits that read back as the same value, as the float or double it is.
template <class T>
void ShortestDigits(T v, Digits& x) {
    char buf[64];
    // The type of v decides how short the text is: 0.1f gives the single digit 1, which its value
    // widened to double would not. Scientific form has one digit before the point, so exp is e +
    // 1: 1500 prints as "1.5e+03" and gives "15" with exp = 4.
    auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific);
    const char* p = buf;
    x.n = 0;
    for (; p != r.ptr && *p != 'e'; ++p)
        if (*p != '.') x.d[x.n++] = *p;
    int e = 0;
    // from_chars reads a minus sign but not a plus, so a plus is stepped over.
    if (p != r.ptr) std::from_chars(p + (p[1] == '+' ? 2 : 1), r.ptr, e);
    while (x.n > 0 && x.d[x.n - 1] == '0') --x.n;
    x.exp = x.n == 0 ? 0 : e + 1;
    x.neg = std::signbit(v);
}

// Keeps `keep` significant digits, rounding half away from zero.
void RoundDigits(Digits& x, int keep) {
    if (keep >= x.n) return;
    // The rounding place lies so far left that the value is below half a unit: 0.004 with F1 has
    // exp = -2 and keep = -1. neg stays set, so the sign can still print.
    if (keep < 0) {
        x.n = 0;
        x.exp = 0;
        return;
    }
    // keep = 0 is valid and judges the first digit: 0.5 with F0 has exp = 0 and becomes 1.
    bool up = x.d[keep] >= '5';
    x.n = keep;
    if (up) {
        int i = keep - 1;
        while (i >= 0 && x.d[i] == '9') --i;
        // No kept digit could take the carry, so it becomes a new leading 1 one place higher: 9.96
        // to one decimal has exp = 1 and keep = 2, and ends as "1" with exp = 2, which is 10.
        if (i < 0) {
            x.d[0] = '1';
            x.n = 1;
            ++x.exp;
            return;
        }
        ++x.d[i];
        x.n = i + 1;
    }
    while (x.n > 0 && x.d[x.n - 1] == '0') --x.n;
    if (x.n == 0) x.exp = 0;
}

// Places outside the stored digits read as zero, which covers both stripped trailing zeros and the
// zeros between the point and the first digit.
char DigitAt(const Digits& x, int index) { return index >= 0 && index < x.n ? x.d[index] : '0'; }

void AppendFixed(std::string& out, const Digits& x, int decimals, char groupSep, const Culture& c) {
    if (x.exp <= 0) {
        out += '0';
    } else {
        for (int i = 0; i < x.exp; ++i) {
            out += DigitAt(x, i);
            // Integer digits still to come; a separator goes in where a multiple of three remains,
            // as in 1,234,567. A groupSep of '\0' turns grouping off.
            int left = x.exp - 1 - i;
            if (groupSep && left > 0 && left % 3 == 0) out += groupSep;
        }
    }
    if (decimals > 0) {
        out += c.decimalSeparator;
        // The index may be negative: 0.05 has exp = -1, so two decimals read indexes -1 and 0 and
        // print "05".
        for (int i = 0; i < decimals; ++i) out += DigitAt(x, x.exp + i);
    }
}

// "G": plain digits for 1e-4 <= |v| < 10^maxDigits, scientific ("1.5E-07") outside.
void AppendGeneral(std::string& out, const Digits& x, int maxDigits, char expChar, const Culture& c) {
    if (x.n == 0) {
        out += '0';
        return;
    }
    // exp is one more than the scientific exponent: 0.0001 has exp = -3 and prints plainly,
    // 0.00001 has exp = -4 and prints as "1E-05".
    if (x.exp > maxDigits || x.exp < -3) {
        out += x.d[0];
        if (x.n > 1) {
            out += c.decimalSeparator;
            out.append(x.d + 1, std::size_t(x.n - 1));
        }
        int e = x.exp - 1;
        out += expChar;
        out += e < 0 ? '-' : '+';
        AppendUInt(out, std::uint64_t(e < 0 ? -e : e), 2);
    } else if (x.exp <= 0) {
        out += '0';
        out += c.decimalSeparator;
        out.append(std::size_t(-x.exp), '0');
        out.append(x.d, std::size_t(x.n));
    } else {
        for (int i = 0; i < x.exp; ++i) out += DigitAt(x, i);
        if (x.n > x.exp) {
            out += c.decimalSeparator;
            out.append(x.d + x.exp, std::size_t(x.n - x.exp));
        }
    }
}

// ---------------------------------------------------------------------------
// Custom numeric patterns: "#,##0.00", "0%", "'x'0", "+0;-0;zero".

struct Layout {
    int intPlaces = 0;   // '0'/'#' before the point
    int intForced = 0;   // those from the first '0' on always print
    int fracPlaces = 0;
    int fracForced = 0;  // fraction places up to the last '0' always print
    int shift = 0;       // +2 per '%', -3 per scaling comma
    bool group = false;
};

// Walks one section, calling onChar(c, literal) for each character with quotes
// and escapes resolved.
template <class F>
bool WalkPattern(std::string_view s, Failure& fail, F&& onChar) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '\'' || c == '"') {
            std::size_t close = s.find(c, i + 1);
            if (close == std::string_view::npos) return fail.Fail("unterminated quote in pattern");
            // A backslash inside quotes is plain text here. SplitSections treats it the same way,
            // so both agree on where a quote ends.
            for (std::size_t k = i + 1; k < close; ++k) onChar(s[k], true);
            i = close;
        } else if (c == '\\') {
            if (++i == s.size()) return fail.Fail("pattern ends in a backslash");
            onChar(s[i], true);
        } else {
            onChar(c, false);
        }
    }
    return true;
}

bool ScanLayout(std::string_view s, Layout& l, Failure& fail) {
    bool point = false;
    int firstZero = -1;
    // Commas wait for what follows: another integer place makes them grouping, while the point or
    // the end makes each one a division by 1000. "0,," ends with two pending, so shift = -6 and
    // 3000000 prints as "3".
    int pendingCommas = 0;
    bool exponent = false;
    int expState = 0;  // 1 after an 'E', 2 after "E+"
    bool ok = WalkPattern(s, fail, [&](char c, bool literal) {
        if (!literal) {
            if (c == '0' || c == '#') {
                if (point) {
                    ++l.fracPlaces;
                    if (c == '0') l.fracForced = l.fracPlaces;
                } else {
                    if (c == '0' && firstZero < 0) firstZero = l.intPlaces;
                    ++l.intPlaces;
                    if (pendingCommas > 0) l.group = true;
                    pendingCommas = 0;
                }
            } else if (c == '.' && !point) {
                point = true;
                l.shift -= 3 * pendingCommas;
                pendingCommas = 0;
            } else if (c == ',' && !point && l.intPlaces > 0) {
                ++pendingCommas;
            } else if (c == '%') {
                l.shift += 2;
            }
        }
        // "E0" / "e+0" is scientific notation, which patterns do not support;
        // reject it rather than print it as text.
        if (!literal && c == '0' && expState > 0) exponent = true;
        if (!literal && (c == 'E' || c == 'e'))
            expState = 1;
        else if (!literal && (c == '+' || c == '-') && expState == 1)
            expState = 2;
        else
            expState = 0;
    });
    if (!ok) return false;
    if (exponent) return fail.Fail("exponent notation is not supported in patterns");
    if (!point) l.shift -= 3 * pendingCommas;
    // "#,##0" has four places and firstZero = 3, so one digit is forced and zero prints as "0".
    l.intForced = firstZero < 0 ? 0 : l.intPlaces - firstZero;
    return true;
}

void EmitCustom(std::string_view s, const Layout& l, const Digits& x, bool sign, const Culture& c,
                std::string& out) {
    if (sign) out += '-';
    int intDigits = x.n == 0 ? 0 : (x.exp > 0 ? x.exp : 0);
    int intEmit = intDigits > l.intForced ? intDigits : l.intForced;
    // Fraction digits the value still has after rounding. A negative exp adds the zeros behind the
    // point: 0.05 has n = 1 and exp = -1, so two.
    int fracSig = x.n > x.exp ? x.n - x.exp : 0;
    bool showPoint = l.fracForced > 0 || fracSig > 0;
    // pos counts integer places up from the units, which are 0. Places beyond the value's own
    // digits are forced zeros, and they are grouped too.
    auto emitInt = [&](int pos) {
        out += pos < intDigits ? DigitAt(x, x.exp - 1 - pos) : '0';
        if (l.group && pos > 0 && pos % 3 == 0) out += c.groupSeparator;
    };
    int place = 0;
    int frac = 0;
    bool point = false;
    Failure unused;  // the layout scan already vetted quotes and escapes
    WalkPattern(s, unused, [&](char ch, bool literal) {
        if (literal) {
            out += ch;
            return;
        }
        switch (ch) {
            case '0':
            case '#':
                if (!point) {
                    int pos = l.intPlaces - 1 - place;
                    // The first placeholder also prints the digits that have no placeholder of
                    // their own: 12345 with "0" emits places 4 to 1 here and place 0 below. A
                    // place at or above intEmit prints nothing, which is how '#' stays empty.
                    if (place++ == 0)
                        for (int p = intEmit - 1; p > pos; --p) emitInt(p);
                    if (pos < intEmit) emitInt(pos);
                } else {
                    if (frac < l.fracForced || frac < fracSig) out += DigitAt(x, x.exp + frac);
                    ++frac;
                }
                break;
            case '.':
                if (point) break;  // only the first point counts
                point = true;
                // Without integer placeholders the integer digits go in front of the point: 12.5
                // with ".00" prints "12.50".
                if (l.intPlaces == 0)
                    for (int p = intEmit - 1; p >= 0; --p) emitInt(p);
                if (showPoint) out += c.decimalSeparator;
                break;
            case ',':
                break;
            default:
                out += ch;
        }
    });
}

// Splits "positive;negative;zero"; a ';' inside quotes or after '\' is text.
int SplitSections(std::string_view s, std::string_view (&sec)[3]) {
    int count = 0;
    std::size_t start = 0;
    char quote = 0;
    // Stops after two separators, so the third section takes all the rest, further semicolons
    // included.
    for (std::size_t i = 0; i < s.size() && count < 2; ++i) {
        char c = s[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '\\') {
            ++i;
        } else if (c == ';') {
            sec[count++] = s.substr(start, i - start);
            start = i + 1;
        }
    }
    sec[count++] = s.substr(start);
    return count;
}

// Section choice: zero uses the third section, negative the second (which then
// supplies its own sign); a value that rounds to zero moves to the third. A
// negative value printed with the first section gets '-', even when it rounded
// to zero: floating values keep their sign like the standard formats do.
bool FormatCustom(std::string_view pattern, Digits& x, const Culture& c, std::string& out, Failure& fail) {
    std::string_view sec[3];
    int count = SplitSections(pattern, sec);
    // An empty section counts as absent: "0;;zero" prints -5 with the first section as "-5".
    auto has = [&](int i) { return i < count && !sec[i].empty(); };
    int chosen = 0;
    bool sign = x.neg;
    if (x.n == 0) {
        if (has(2)) chosen = 2, sign = false;
    } else if (x.neg && has(1)) {
        chosen = 1, sign = false;
    }
    Layout l;
    if (!ScanLayout(sec[chosen], l, fail)) return false;
    if (x.n > 0) {
        // The shift comes before the rounding, so that rounding happens at the printed place:
        // 0.1256 with "0.0%" goes from exp = 0 to 2, keeps three digits and gives "12.6%".
        x.exp += l.shift;
        RoundDigits(x, x.exp + l.fracPlaces);
        if (x.n == 0 && has(2) && chosen != 2) {
            chosen = 2;
            sign = false;
            // ScanLayout adds to the counts it is given, so the zero section needs a fresh Layout.
            l = Layout{};
            if (!ScanLayout(sec[2], l, fail)) return false;
        }
    }
    EmitCustom(sec[chosen], l, x, sign, c, out);
    return true;
}

// ---------------------------------------------------------------------------

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A standard specifier is one letter and an optional precision ("F", "N2").
bool ParseStandard(std::string_view spec, char& letter, int& precision, Failure& fail, bool& standard) {
    // True with standard unset means the specifier is empty or a custom pattern; false is kept for
    // a precision that is too large.
    standard = false;
    if (spec.empty() || !IsLetter(spec[0])) return true;
    for (std::size_t i = 1; i < spec.size(); ++i)
        if (!IsDigit(spec[i])) return true;
    standard = true;
    letter = spec[0];
    precision = -1;
    if (spec.size() > 1) {
        precision = 0;
        for (std::size_t i = 1; i < spec.size(); ++i) {
            precision = precision * 10 + (spec[i] - '0');
            // Checked after each digit, so a long run of digits cannot overflow precision.
            if (precision > kMaxPrecision) return fail.Fail("precision is too large");
        }
    }
    return true;
}

bool FormatNumber(const Arg& a, std::string_view spec, const Culture& c, std::string& out, Failure& fail) {
    bool integer = a.kind == Arg::Kind::Int || a.kind == Arg::Kind::UInt;
    char letter = 0;
    int precision = -1;
    bool standard = false;
    if (!ParseStandard(spec, letter, precision, fail, standard)) return false;
    // Clearing this bit makes an ASCII letter upper case. Without a standard letter it stays 0,
    // and an empty specifier reaches the default branch below.
    char upper = char(letter & ~0x20);
    if (standard) {
        if (upper != 'F' && upper != 'N' && upper != 'G' && upper != 'D')
            return fail.Fail("unknown format specifier");
        if (upper == 'D' && !integer) return fail.Fail("'D' needs an integer argument");
    }

    Digits x;
    if (integer) {
        bool neg = a.kind == Arg::Kind::Int && a.i < 0;
        // Negating as unsigned also covers the smallest signed value, whose magnitude has no
        // signed form.
        std::uint64_t mag = a.kind == Arg::Kind::UInt ? a.u : neg ? 0 - std::uint64_t(a.i) : std::uint64_t(a.i);
        IntegerDigits(neg, mag, x);
    } else {
        bool single = a.kind == Arg::Kind::Float;
        double v = single ? double(a.f) : a.d;  // widening a float is exact
        // NaN and the infinities have no digits, so they leave as words before a custom pattern is
        // looked at.
        if (std::isnan(v)) {
            out += "NaN";
            return true;
        }
        if (std::isinf(v)) {
            out += v < 0 ? "-Infinity" : "Infinity";
            return true;
        }
        if ((spec.empty() || upper == 'G') && precision <= 0) {
            if (single)
                ShortestDigits(a.f, x);
            else
                ShortestDigits(a.d, x);
        } else {
            ExactDigits(v, x);
            // Custom patterns first round to 15 (double) or 7 (float) significant
            // digits, as .NET does, so "0.00" of 2.675 gives "2.68" while F2,
            // which rounds the exact value 2.67499999..., gives "2.67".
            if (!standard) RoundDigits(x, single ? 7 : 15);
        }
    }

    // A custom pattern settles its own sign, so it must leave before the '-' below.
    if (!spec.empty() && !standard) return FormatCustom(spec, x, c, out, fail);

    if (x.neg) out += '-';  // negative zero keeps its sign: F2 of -0.001 is "-0.00"
    switch (upper) {
        case 'F':
        case 'N': {
            int decimals = precision < 0 ? 2 : precision;
            // keep counts from the first digit, so the integer digits are added: 1234.567 with F2
            // has exp = 4, keeps six digits and prints "1234.57".
            RoundDigits(x, x.exp + decimals);
            AppendFixed(out, x, decimals, upper == 'N' ? c.groupSeparator : '\0', c);
            return true;
        }
        case 'D': {
            // exp is the digit count of a non-zero integer, stripped zeros included. D5 of -42
            // adds three zeros after the sign: "-00042".
            int digits = x.n == 0 ? 1 : x.exp;
            out.append(std::size_t(precision > digits ? precision - digits : 0), '0');
            AppendFixed(out, x, 0, '\0', c);
            return true;
        }
        default: {  // 'G' or no format
            char expChar = letter == 'g' ? 'e' : 'E';
            if (precision > 0) {
                RoundDigits(x, precision);
                AppendGeneral(out, x, precision, expChar, c);
            } else if (integer) {
                // No exp is above INT_MAX, so large integers stay in plain digits.
                AppendGeneral(out, x, INT_MAX, expChar, c);
            } else {
                // Plain digits up to 15 (double) / 7 (float) integer digits, or more
                // when the shortest form needs them.
                int limit = a.kind == Arg::Kind::Float ? 7 : 15;
                // 1e15 has exp = 16, above 15, and prints "1E+15"; 1234567890123456 has 16
                // significant digits, which raises the limit to 16 and keeps it plain.
                AppendGeneral(out, x, x.n > limit ? x.n : limit, expChar, c);
            }
            return true;
        }
    }
}

// ---------------------------------------------------------------------------
// Civil times. Separators ':' and '/' are always the invariant ones.

constexpr const char* kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                       "July",    "August",   "September", "October", "November", "December"};
constexpr const char* kDayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

std::string_view StandardTimePattern(char c) {
    // Quoted parts print as they stand; without quotes the M in GMT would become the month. An
    // empty result tells FormatTime that the letter is unknown.
    switch (c) {
        case 'd': return "MM/dd/yyyy";
        case 'D': return "dddd, dd MMMM yyyy";
        case 'f': return "dddd, dd MMMM yyyy HH:mm";
        case 'F': return "dddd, dd MMMM yyyy HH:mm:ss";
        case 'g': return "MM/dd/yyyy HH:mm";
        case 'G': return "MM/dd/yyyy HH:mm:ss";
        case 'm':
        case 'M': return "MMMM dd";
        case 'o':
        case 'O': return "yyyy'-'MM'-'dd'T'HH':'mm':'ss'.'fffffff";
        case 'r':
        case 'R': return "ddd, dd MMM yyyy HH':'mm':'ss 'GMT'";
        case 's': return "yyyy'-'MM'-'dd'T'HH':'mm':'ss";
        case 't': return "HH:mm";
        case 'T': return "HH:mm:ss";
        case 'u': return "yyyy'-'MM'-'dd HH':'mm':'ss'Z'";
        case 'y':
        case 'Y': return "yyyy MMMM";
    }
    return {};
}

void AppendInt(std::string& out, int v, int minDigits) {
    if (v < 0) out += '-';
    AppendUInt(out, v < 0 ? 0 - std::uint64_t(v) : std::uint64_t(v), minDigits);
}

bool AppendName(std::string& out, const char* const* names, int count, int index, int len, Failure& fail) {
    if (index < 0 || index >= count) return fail.Fail("month or weekday out of range");
    const char* name = names[index];
    // "MMM" gives "Jan" and "MMMM" gives "January".
    out.append(name, len >= 4 ? std::strlen(name) : 3);
    return true;
}

bool FormatTime(const CivilTime& t, std::string_view spec, std::string& out, Failure& fail) {
    if (spec.empty()) spec = "G";
    if (spec.size() == 1) {
        spec = StandardTimePattern(spec[0]);
        if (spec.empty()) return fail.Fail("unknown date format specifier");
    }
    // Marks where this time begins in the shared output, so the 'F' case cannot remove a point
    // that belongs to the text before it.
    const std::size_t start = out.size();
    for (std::size_t i = 0; i < spec.size();) {
        char c = spec[i];
        // A run of one letter is one field, and its length picks the form. Quotes, backslash and
        // '%' set len anew below, since they do not form runs.
        std::size_t len = 1;
        while (i + len < spec.size() && spec[i + len] == c) ++len;
        int n = int(len);
        int two = n >= 2 ? 2 : 1;
        switch (c) {
            case 'y':
                if (n <= 2)
                    AppendInt(out, t.year % 100, n);
                else
                    AppendInt(out, t.year, n);
                break;
            case 'M':
                if (n <= 2)
                    AppendInt(out, t.month, n);
                else if (!AppendName(out, kMonthNames, 12, t.month - 1, n, fail))
                    return false;
                break;
            case 'd':
                if (n <= 2)
                    AppendInt(out, t.day, n);
                else if (!AppendName(out, kDayNames, 7, t.dayOfWeek, n, fail))
                    return false;
                break;
            case 'H': AppendInt(out, t.hour, two); break;
            case 'h': AppendInt(out, t.hour % 12 == 0 ? 12 : t.hour % 12, two); break;
            case 'm': AppendInt(out, t.minute, two); break;
            case 's': AppendInt(out, t.second, two); break;
            case 'f':
            case 'F': {
                // Fractions are tenths of a microsecond wide; we only carry milliseconds.
                if (n > 7) return fail.Fail("too many fraction digits");
                // Scaled to seven digits, then cut to n without rounding: 45 ms with "fff" is
                // 450000, then 45, and prints as "045".
                int value = t.millisecond * 10000;
                for (int k = n; k < 7; ++k) value /= 10;
                if (c == 'f') {
                    AppendInt(out, value, n);
                    break;
                }
                // The digit count shrinks with each zero dropped, which keeps the zeros in front:
                // 50 ms with "FFF" becomes 5 in two digits, "05".
                int digits = n;
                while (digits > 0 && value % 10 == 0) value /= 10, --digits;
                if (digits > 0)
                    AppendInt(out, value, digits);
                else if (out.size() > start && out.back() == '.')
                    out.pop_back();  // "ss.FFF" of a whole second prints just "ss"
                break;
            }
            case 't': out.append(t.hour < 12 ? "AM" : "PM", n >= 2 ? 2 : 1); break;
            case 'g': out += "A.D."; break;
            case 'K': break;  // a civil time carries no zone
            case 'z': return fail.Fail("a civil time has no zone offset");
            case '\'':
            case '"': {
                std::size_t k = i + 1;
                for (; k < spec.size() && spec[k] != c; ++k) {
                    // Unlike in numeric patterns, a backslash inside quotes escapes the next
                    // character here.
                    if (spec[k] == '\\' && k + 1 < spec.size()) ++k;
                    out += spec[k];
                }
                if (k == spec.size()) return fail.Fail("unterminated quote in pattern");
                len = k + 1 - i;
                break;
            }
            case '\\':
                if (i + 1 == spec.size()) return fail.Fail("pattern ends in a backslash");
                out += spec[i + 1];
                len = 2;
                break;
            case '%':
                // "%d" is the day alone, not the standard "d" pattern.
                if (i + 1 == spec.size()) return fail.Fail("pattern ends in '%'");
                len = 1;
                break;
            default: out.append(len, c);
        }
        i += len;
    }
    return true;
}

// ---------------------------------------------------------------------------

bool FormatOne(const Arg& a, std::string_view spec, const Culture& c, std::string& out, Failure& fail) {
    switch (a.kind) {
        // Truth values, characters and texts ignore the specifier.
        case Arg::Kind::Bool: out += a.b ? "True" : "False"; return true;
        case Arg::Kind::Char: out += a.c; return true;
        case Arg::Kind::Text: out.append(a.text.data, a.text.size); return true;
        case Arg::Kind::Time: return FormatTime(*a.time, spec, out, fail);
        default: return FormatNumber(a, spec, c, out, fail);
    }
}

// Code points, so UTF-8 labels line up in aligned columns.
std::size_t TextWidth(std::string_view s) {
    std::size_t w = 0;
    // UTF-8 continuation bytes start with the bits 10 and are not counted, so a two-byte letter
    // has width 1.
    for (char ch : s) w += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
    return w;
}

bool ReadNumber(std::string_view f, std::size_t& i, int limit, int& value) {
    if (i >= f.size() || !IsDigit(f[i])) return false;
    value = 0;
    for (; i < f.size() && IsDigit(f[i]); ++i) {
        value = value * 10 + (f[i] - '0');
        // Testing after each digit keeps value from overflowing with the limits used here.
        if (value >= limit) return false;
    }
    return true;
}

void SkipSpaces(std::string_view f, std::size_t& i) {
    while (i < f.size() && f[i] == ' ') ++i;
}

bool Compose(const Culture& c, std::string_view f, std::span<const Arg> args, std::string& out, Failure& fail,
             std::size_t& at) {
    std::size_t i = 0;
    while (i < f.size()) {
        // Start of the current piece, so a failure inside an item is reported at its opening
        // brace.
        at = i;
        char ch = f[i];
        if (ch == '}') {
            if (i + 1 >= f.size() || f[i + 1] != '}') return fail.Fail("unmatched '}'");
            out += '}';
            i += 2;
            continue;
        }
        if (ch != '{') {
            std::size_t next = f.find_first_of("{}", i);
            if (next == std::string_view::npos) next = f.size();
            out.append(f.data() + i, next - i);
            i = next;
            continue;
        }
        if (i + 1 < f.size() && f[i + 1] == '{') {
            out += '{';
            i += 2;
            continue;
        }
        ++i;
        int index = 0;
        if (!ReadNumber(f, i, kMaxIndex, index)) return fail.Fail("bad argument index");
        SkipSpaces(f, i);
        int width = 0;
        bool left = false;
        if (i < f.size() && f[i] == ',') {
            ++i;
            SkipSpaces(f, i);
            if (i < f.size() && f[i] == '-') left = true, ++i;
            if (!ReadNumber(f, i, kMaxWidth, width)) return fail.Fail("bad alignment");
            SkipSpaces(f, i);
        }
        std::string_view spec;
        if (i < f.size() && f[i] == ':') {
            std::size_t from = ++i;
            // The first '}' ends the specifier even inside quotes, so a literal closing brace has
            // to stand outside the item as "}}".
            while (i < f.size() && f[i] != '}') {
                if (f[i] == '{') return fail.Fail("'{' inside a format item");
                ++i;
            }
            spec = f.substr(from, i - from);
        }
        if (i >= f.size() || f[i] != '}') return fail.Fail("unclosed format item");
        ++i;
        if (std::size_t(index) >= args.size()) return fail.Fail("argument index out of range");
        std::size_t start = out.size();
        if (!FormatOne(args[std::size_t(index)], spec, c, out, fail)) return false;
        std::size_t w = TextWidth(std::string_view(out).substr(start));
        // Text wider than the width is never cut. Right alignment inserts the spaces at start, in
        // front of this item only.
        if (std::size_t(width) > w) {
            std::size_t pad = std::size_t(width) - w;
            if (left)
                out.append(pad, ' ');
            else
                out.insert(start, pad, ' ');
        }
    }
    return true;
}

}  // namespace

bool TryFormatArgs(const Culture& culture, std::string_view format, std::span<const Arg> args, std::string& out) {
    // Output is written in place, so neither format nor an argument may view the text of out.
    // After a false answer it holds the part composed up to the failure.
    out.clear();
    Failure fail;
    std::size_t at = 0;
    return Compose(culture, format, args, out, fail, at);
}

std::string FormatArgs(const Culture& culture, std::string_view format, std::span<const Arg> args) {
    std::string out;
    out.reserve(format.size() + 8 * args.size());
    Failure fail;
    std::size_t at = 0;
    if (Compose(culture, format, args, out, fail, at)) return out;
    std::string msg = "Format: ";
    msg += fail.why;
    msg += " at offset ";
    AppendUInt(msg, at);
    msg += " in \"";
    msg += format;
    msg += '"';
    LogError(msg);
    // The half-composed text is dropped and the caller gets the pattern itself.
    return std::string(format);
}

}  // namespace engine::text::detail
