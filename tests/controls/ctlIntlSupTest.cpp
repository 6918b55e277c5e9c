// Date and time arithmetic against Python's datetime over the whole range, and the international
// support under two locales.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "controls/ctlIntlSup.h"
#include "platform/rtl/Regional.h"

namespace {

namespace fs = std::filesystem;

// Runs the checker on what the routines wrote; the checker prints what differs.
void checkWithPython(const fs::path& data, const char* script) {
  // The checker script goes next to the data file, so TempFolder removes both; the run's stdout
  // and stderr both go to data.out, which becomes the failure message.
  fs::path py = data.parent_path() / "check.py";
  // The temporary stream is flushed and closed at the end of this statement, before python3 reads
  // the script.
  std::ofstream(py) << script;
  std::string cmd = "python3 " + py.string() + " " + data.string() + " > " + data.string() + ".out 2>&1";
  // A nonzero status means the checker exited 1 on some mismatch, or the command itself could not
  // run; the report then holds the mismatches or the error text.
  int rc = std::system(cmd.c_str());
  std::ifstream in(data.string() + ".out");
  // Reads the whole report; the empty braces stand for the end-of-stream iterator.
  std::string report((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(rc, 0) << report;
}

// mkdtemp replaces the six X's in the buffer to make a new, unique directory; the destructor
// deletes it with everything the test wrote into it.
struct TempFolder {
  fs::path Path;
  TempFolder() {
    char name[] = "/tmp/ctlintlXXXXXX";
    Path = mkdtemp(name);
  }
  ~TempFolder() { fs::remove_all(Path); }
};

// Expects one line per day with ten integers: the serial day j, counted from 1600-01-01 as day 0;
// day, month and year; the weekday with Sunday 0 (Python's Monday-0 weekday shifted by one); the
// leap flag; the day one month on, thirteen months back and twelve months on; and the day 40 days
// later. add_months keeps the day but clamps it to the target month's length, so 31 Jan 1600 plus
// one month is 29 Feb 1600, day 59. A result outside 1600-3999 must print as -1, +40 is checked
// only up to 3999, and at most nine mismatches are printed.
const char* dateChecker = R"(
import sys, datetime
base = datetime.date(1600, 1, 1)
def add_months(d, months):
    m = d.year * 12 + d.month - 1 + months
    y, m = divmod(m, 12)
    if y < 1600 or y > 3999: return -1
    import calendar
    day = min(d.day, calendar.monthrange(y, m + 1)[1])
    return (datetime.date(y, m + 1, day) - base).days
bad = 0
for line in open(sys.argv[1]):
    j, d, m, y, wd, leap, plus1m, minus13m, plus1y, plus40d = map(int, line.split())
    date = base + datetime.timedelta(days=j)
    exp = (date.day, date.month, date.year, (date.weekday() + 1) % 7,
           int(date.year % 4 == 0 and (date.year % 100 != 0 or date.year % 400 == 0)),
           add_months(date, 1), add_months(date, -13), add_months(date, 12))
    later = date + datetime.timedelta(days=40)
    got = (d, m, y, wd, leap, plus1m, minus13m, plus1y)
    if got != exp or (later.year <= 3999 and plus40d != (later - base).days):
        bad += 1
        if bad < 10: print(j, got, exp, plus40d)
sys.exit(1 if bad else 0)
)";

// Expects, per line, a second of the day t, its hours, minutes and seconds, the time built back
// from them, and t plus and minus 1:59:59 (7199 s); Python's % keeps both results in 0..86399, so
// t = 0 minus the step must print 79201.
const char* timeChecker = R"(
import sys
bad = 0
for line in open(sys.argv[1]):
    t, h, m, s, again, plus, minus = map(int, line.split())
    step = 1 * 3600 + 59 * 60 + 59
    exp = (t // 3600, t % 3600 // 60, t % 60, t, (t + step) % 86400, (t - step) % 86400)
    if (h, m, s, again, plus, minus) != exp:
        bad += 1
        if bad < 10: print(t, (h, m, s, again, plus, minus), exp)
sys.exit(1 if bad else 0)
)";

// Restores the United States settings for the tests that follow.
struct LocaleScope {
  // Loaded records whether the settings could be loaded; the German test skips when they could
  // not.
  explicit LocaleScope(const char* name) : Loaded(LoadRegionalSettings(name)) {}
  // Runs even when an assertion ends the test early, so a failed or skipped test still leaves the
  // C settings for the next one.
  ~LocaleScope() { LoadRegionalSettings("C"); }
  bool Loaded;
};

}  // namespace

// Covers every serial day: 1600-01-01 is 0 and 3999-12-31 is ctlLastDate, and 2400 years are six
// 400-year cycles of 146097 days, so the loop runs 876582 times.
TEST(CtlDates, EveryDayAgreesWithPython) {
  TempFolder dir;
  fs::path data = dir.Path / "days.txt";
  {
    // The stream is scoped to this block so the file is flushed and closed before the checker
    // opens it.
    std::ofstream out(data);
    for (TCtlDate j = 0; j <= ctlLastDate; ++j) {
      int d, m, y;
      DMYFromDate(j, d, m, y);
      // ASSERT ends the test at the first failed round trip instead of reporting the same fault
      // for many thousand days.
      ASSERT_EQ(DateFromDMY(d, m, y, 1900), j);
      ASSERT_EQ(WeekdayOfDMY(d, m, y, 1900), WeekdayOfDate(j));
      // Plain addition, unchecked against ctlLastDate; the checker ignores it once the later date
      // passes 3999.
      TCtlDate later = DateFromDMY(d, m, y, 1900) + 40;
      // Field order must match the unpacking in dateChecker.
      out << j << ' ' << d << ' ' << m << ' ' << y << ' ' << WeekdayOfDate(j) << ' ' << LeapYear(y) << ' '
          << AddToDate(j, 1, 0) << ' ' << AddToDate(j, -13, 0) << ' ' << AddToDate(j, 0, 1) << ' ' << later << '\n';
    }
  }
  checkWithPython(data, dateChecker);
}

TEST(CtlDates, EverySecondAgreesWithPython) {
  TempFolder dir;
  fs::path data = dir.Path / "seconds.txt";
  {
    std::ofstream out(data);
    for (TCtlTime t = 0; t < ctlSecondsPerDay; ++t) {
      int h, m, s;
      HMSFromTime(t, h, m, s);
      ASSERT_TRUE(IsValidTime(h, m, s));
      // Field order must match timeChecker; near either end of the day the 1:59:59 step crosses
      // midnight.
      out << t << ' ' << h << ' ' << m << ' ' << s << ' ' << TimeFromHMS(h, m, s) << ' '
          << AddToTime(t, 1, 59, 59) << ' ' << SubtractFromTime(t, 1, 59, 59) << '\n';
    }
  }
  checkWithPython(data, timeChecker);
}

TEST(CtlDates, BoundsEpochsAndInvalidValues) {
  EXPECT_EQ(DateFromDMY(1, 1, 1600, 0), 0);
  // January's 31 days plus 28 put 29 February at day 59; 1600 is a leap year because it divides by
  // 400.
  EXPECT_EQ(DateFromDMY(29, 2, 1600, 0), 59);
  EXPECT_EQ(DateFromDMY(1, 3, 1600, 0), 60);
  EXPECT_EQ(DateFromDMY(31, 12, 3999, 0), ctlLastDate);
  EXPECT_EQ(DateFromDMY(1, 1, 4000, 0), NoDate);
  // 1900 divides by 100 but not by 400, so it has no 29 February.
  EXPECT_EQ(DateFromDMY(29, 2, 1900, 0), NoDate);
  // With epoch 1990 a two-digit year lands in 1990-2089: 95 is 1995 and 5 is 2005.
  EXPECT_EQ(ResolveEpoch(95, 1990), 1995);
  EXPECT_EQ(ResolveEpoch(5, 1990), 2005);
  // Arguments are month, year, epoch: year 0 resolves to 2000, a leap year, while month 13 gives
  // length 0.
  EXPECT_EQ(MonthLength(2, 0, 2000), 29);
  EXPECT_EQ(MonthLength(13, 2000, 0), 0);
  // 4000 would be leap by the rule but lies past the calendar's last year.
  EXPECT_FALSE(LeapYear(4000));
  // 7 is one past Saturday's 6 and marks a day with no weekday.
  EXPECT_EQ(WeekdayOfDate(NoDate), 7);
  // A month shift clamps the day: 31 January 2001 plus one month is 28 February, and 29 February
  // 2000 plus a year is 28 February 2001.
  EXPECT_EQ(AddToDate(DateFromDMY(31, 1, 2001, 0), 1, 0), DateFromDMY(28, 2, 2001, 0));
  EXPECT_EQ(AddToDate(DateFromDMY(29, 2, 2000, 0), 0, 1), DateFromDMY(28, 2, 2001, 0));
  EXPECT_EQ(AddToDate(DateFromDMY(1, 12, 3999, 0), 1, 0), NoDate);
  // Times wrap within a day: hour 25 is 1:00, 3600 s, and -1 s is 86399.
  EXPECT_EQ(TimeFromHMS(25, 0, 0), 3600);
  // INT32_MAX minutes in seconds exceed 32 bits; the expected value is worked out in 64 bits, so
  // the routine must not wrap before taking the remainder.
  EXPECT_EQ(TimeFromHMS(0, INT32_MAX, 0), int32_t(int64_t(INT32_MAX) * 60 % 86400)) << "no overflow";
  EXPECT_EQ(TimeFromHMS(0, 0, -1), 86399);
  // Midnight less one hour wraps to 23:00, 86400 - 3600 = 82800, while IsValidTime still refuses
  // hour 24.
  EXPECT_EQ(SubtractFromTime(0, 1, 0, 0), 82800);
  EXPECT_FALSE(IsValidTime(24, 0, 0));
  EXPECT_EQ(DateFromDateTime(EncodeDate(2026, 12, 9)), DateFromDMY(9, 12, 2026, 0));
}

// The outputs start at 9 so that a zero sum proves all three were cleared; an out-of-range day
// also has weekday 7 and shifts to NoDate.
TEST(CtlDates, DaysAndTimesOutsideTheCalendarAreRefused) {
  for (TCtlDate date : {INT32_MIN, -2, ctlLastDate + 1, INT32_MAX}) {
    int d = 9, m = 9, y = 9;
    DMYFromDate(date, d, m, y);
    EXPECT_EQ(d + m + y, 0) << date;
    EXPECT_EQ(WeekdayOfDate(date), 7) << date;
    EXPECT_EQ(AddToDate(date, 1, 0), NoDate) << date;
  }
  // ctlSecondsPerDay is the first second past the day, so it is refused like the negatives.
  for (TCtlTime time : {INT32_MIN, -2, ctlSecondsPerDay, INT32_MAX}) {
    int h = 9, m = 9, s = 9;
    HMSFromTime(time, h, m, s);
    EXPECT_EQ(h + m + s, 0) << time;
    EXPECT_EQ(AddToTime(time, 1, 0, 0), NoTime) << time;
    EXPECT_EQ(SubtractFromTime(time, 1, 0, 0), NoTime) << time;
  }
  // Bad epochs are refused even for a two-digit year that is itself in range.
  for (int epoch : {INT32_MIN, -1, 4000, INT32_MAX}) {
    EXPECT_EQ(DateFromDMY(1, 1, 50, epoch), NoDate) << epoch;
    EXPECT_EQ(MonthLength(2, 50, epoch), 0) << epoch;
  }
  EXPECT_EQ(DateFromDMY(1, 1, INT32_MIN, 1900), NoDate);
  EXPECT_EQ(DateFromDMY(INT32_MAX, 1, 2000, 0), NoDate);
}

TEST(CtlIntlSup, CLocaleDefaultsAndMasks) {
  LocaleScope scope("C");
  ASSERT_TRUE(scope.Loaded);
  TCtlIntlSup intl;
  EXPECT_EQ(intl.DecimalChar(), '.');
  EXPECT_EQ(intl.ThousandsChar(), ',');
  EXPECT_EQ(intl.CurrencyTextLeft(), "$");
  EXPECT_EQ(intl.ShortDatePicture(), "M/d/yyyy");
  // Upper-case MM and DD pad with blanks rather than zeros, as ' 3/ 5/26' below shows; true makes
  // IntlTimeMask add the seconds.
  EXPECT_EQ(intl.IntlDateMask(false), "MM/DD/yyyy");
  EXPECT_EQ(intl.IntlTimeMask(true), "Hh:mm:ss tt");
  EXPECT_EQ(intl.IntlTimeMask(false), "Hh:mm tt");
  EXPECT_EQ(intl.LongDatePicture(), "wwww, nnnn dd, yyyy");
  EXPECT_EQ(intl.YesChar(), 'Y');
  EXPECT_EQ(intl.FalseChar(), 'F');
  // Each w or n takes one letter of the name, so wwww cuts Wednesday to 'Wedn'; 9 December 2026 is
  // a Wednesday.
  EXPECT_EQ(intl.DateTextFromDate("wwww, nnnn dd, yyyy", DateFromDMY(9, 12, 2026, 0), true),
            "Wedn, Dece 09, 2026");
}

TEST(CtlIntlSup, GermanLocaleSettings) {
  LocaleScope scope("de_DE.UTF-8");
  if (!scope.Loaded) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
  TCtlIntlSup intl;
  EXPECT_EQ(intl.DecimalChar(), ',');
  EXPECT_EQ(intl.ThousandsChar(), '.');
  EXPECT_EQ(intl.DateSeparator(), '.');
  EXPECT_EQ(intl.CurrencyTextRight(), " \x80");
  EXPECT_EQ(intl.ShortDatePicture(), "dd/MM/yyyy");
  EXPECT_EQ(intl.IntlDateMask(true), "dd/mm/yyyy");
  EXPECT_EQ(intl.IntlTimeMask(true), "hh:mm:ss");
  // The '/' in a mask stands for the locale's date separator, so this mask matches '24.12.2026'
  // and prints it back with dots.
  TCtlDate d = intl.DateFromDateText("dd/mm/yyyy", "24.12.2026", 2000);
  EXPECT_EQ(d, DateFromDMY(24, 12, 2026, 0));
  EXPECT_EQ(intl.DateTextFromDate("dd/mm/yyyy", d, false), "24.12.2026");
  // Month names come from the loaded settings, cut to the picture's four letters.
  EXPECT_EQ(intl.DateTextFromDate("dd/nnnn/yyyy", DateFromDMY(1, 3, 2026, 0), false), "01.M\xE4rz.2026");
  EXPECT_EQ(intl.DateFromDateText("dd/nnn/yyyy", "01.M\xC4R.2026", 2000), DateFromDMY(1, 3, 2026, 0));
}

TEST(CtlIntlSup, DateTextConversions) {
  LocaleScope scope("C");
  TCtlIntlSup intl;
  struct Case {
    const char* text;
    TCtlDate expected;
  } cases[] = {
      {"02/29/01", NoDate},
      {"02/29/96", DateFromDMY(29, 2, 1996, 0)},
      {"12/31/89", DateFromDMY(31, 12, 2089, 0)},
      {"13/01/96", NoDate},
      {"1x/01/96", NoDate},
      {"  /  /  ", NoDate},
  };
  // '02/29/01' is 2001, not leap, so it is refused; '12/31/89' falls to 2089 because 89 is below
  // 90; an impossible month, a non-digit or an all-blank date gives NoDate.
  for (const Case& c : cases) EXPECT_EQ(intl.DateFromDateText("mm/dd/yy", c.text, 1990), c.expected) << c.text;
  // Text and mask must be the same length, so a four-digit year under yy is refused.
  EXPECT_EQ(intl.DateFromDateText("mm/dd/yy", "02/29/1996", 1990), NoDate) << "lengths differ";
  // Blank means nothing but spaces in the input places; one filled part makes the text non-blank.
  EXPECT_TRUE(intl.DateTextIsBlank("mm/dd/yy", "  /  /  "));
  EXPECT_FALSE(intl.DateTextIsBlank("mm/dd/yy", "  /01/  "));
  // NoDate prints as the mask's literals with blanks in every input place.
  EXPECT_EQ(intl.DateTextFromDate("mm/dd/yy", NoDate, false), "  /  /  ");
  // 30 December 1899 prints blank like NoDate, while the day after prints normally.
  EXPECT_EQ(intl.DateTextFromDate("mm/dd/yyyy", DateFromDMY(30, 12, 1899, 0), false), "  /  /    ");
  EXPECT_EQ(intl.DateTextFromDate("mm/dd/yyyy", DateFromDMY(31, 12, 1899, 0), false), "12/31/1899");
  // The last argument trims the blanks that upper-case parts pad with.
  EXPECT_EQ(intl.DateTextFromDate("MM/DD/yy", DateFromDMY(5, 3, 2026, 0), false), " 3/ 5/26");
  EXPECT_EQ(intl.DateTextFromDate("MM/DD/yy", DateFromDMY(5, 3, 2026, 0), true), "3/5/26");
  // Year 26 with epoch 2000 is 2026; NNN gives the month abbreviation in upper case and ww two
  // letters of the weekday, here Thursday.
  EXPECT_EQ(intl.DateTextFromDMY("NNN ww", 5, 3, 26, 2000, false), "MAR Th");
}

TEST(CtlIntlSup, TimeTextConversions) {
  LocaleScope scope("C");
  TCtlIntlSup intl;
  TCtlTime t1305 = TimeFromHMS(13, 5, 0);
  // hh is the 12-hour clock with zero padding and tt the AM/PM marker; HH is the 24-hour clock,
  // and upper-case MM pads minutes with a blank.
  EXPECT_EQ(intl.TimeTextFromTime("hh:mm tt", t1305, false), "01:05 PM");
  EXPECT_EQ(intl.TimeTextFromTime("HH:MM", t1305, false), "13: 5");
  EXPECT_EQ(intl.TimeTextFromTime("hh:mm tt", TimeFromHMS(0, 30, 0), false), "12:30 AM");
  // NoTime blanks the digits but still shows AM.
  EXPECT_EQ(intl.TimeTextFromTime("hh:mm tt", NoTime, false), "  :   AM");
  EXPECT_EQ(intl.TimeTextFromTime("Hh:mm tt", TimeFromHMS(9, 0, 0), true), "9:00 AM");
  struct Case {
    const char* text;
    TCtlTime expected;
  } cases[] = {
      {"12:30 AM", TimeFromHMS(0, 30, 0)}, {"00:30 PM", TimeFromHMS(12, 30, 0)}, {"00:30 AM", NoTime},
      {"12:30 pm", TimeFromHMS(12, 30, 0)}, {"13:30 PM", NoTime},             {"11:30   ", NoTime},
      {"11:61 AM", NoTime},                 {"11:  AM ", NoTime},
  };
  // Parsing takes 12 AM as hour 0 and 00 PM as noon, ignores the marker's case, and refuses 00 AM,
  // 13 PM, a missing marker, minute 61 and digits out of place.
  for (const Case& c : cases) EXPECT_EQ(intl.TimeFromTimeText("hh:mm tt", c.text), c.expected) << c.text;
  char buffer[ctlPictureCapacity + 1];
  EXPECT_STREQ(intl.TimeTextFromTime(buffer, "hh:mm tt", t1305, false), "01:05 PM");
  std::string longPicture(400, 'h');
  // The 400-character picture comes back cut to 255 characters, filling the buffer up to its
  // terminator.
  EXPECT_EQ(std::strlen(intl.TimeTextFromTime(buffer, longPicture.c_str(), t1305, false)), 255u)
      << "a picture is cut at its capacity, never written past it";
}

// A long-date setting becomes a picture: dddd turns into wwww and MMMM into nnnn, and each quoted
// literal becomes a run of its own placeholder letter, f for the first slot and g for the second,
// with its text stored in that slot. 'abcdefgh' keeps six characters, a slot past the last literal
// is left empty, and an unclosed quote runs to the end of the setting.
TEST(CtlIntlSup, QuotedLiteralsMoveToTheirSlots) {
  TCtlLiteralSlots slots;
  EXPECT_EQ(CtlLongDatePicture("dddd 'de' MMMM yyyy", slots), "wwww ff nnnn yyyy");
  EXPECT_EQ(slots[0], "de");
  EXPECT_EQ(CtlLongDatePicture("d 'abcdefgh'x'y'.MMMM", slots), "d ffffffxg. nnnn");
  EXPECT_EQ(slots[0], "abcdef");
  EXPECT_EQ(slots[1], "y");
  EXPECT_EQ(slots[2], "");
  EXPECT_EQ(CtlLongDatePicture("dd,MM 'open", slots), "dd, MM ffff");
  EXPECT_EQ(slots[0], "open");
  // Over-long settings are cut at the picture's capacity, never written past it.
  EXPECT_EQ(CtlLongDatePicture(AnsiString(60, ','), slots).size(), std::size_t(ctlLongDateCapacity));
  LocaleScope scope("C");
  TCtlIntlSup intl;
  // 1 February 2026 is a Sunday; the ff places print as blanks here.
  EXPECT_EQ(intl.DateTextFromDMY("wwww ff nnnn", 1, 2, 2026, 2000, false), "Sund    Febr");
}
