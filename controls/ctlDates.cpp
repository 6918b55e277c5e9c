/*
 * Converts between day numbers counted from January 1 of ctlFirstYear and day, month and year. It
 * also steps dates by months and years, and does the same kind of arithmetic for seconds within a
 * day. Two-digit years go through ResolveEpoch first. Inputs outside the calendar or the day give
 * NoDate, NoTime or zeros instead of wrapping. The default year and month are read on the first
 * call to either and stay fixed afterwards.
 */
#include "controls/ctlDates.h"

namespace {

// Floor division, so that the arithmetic holds on both sides of zero.
int32_t fdiv(int32_t a, int32_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
// The remainder takes the sign of b: fmod(-1, 7) is 6, where % gives -1.
int32_t fmod(int32_t a, int32_t b) { return a - fdiv(a, b) * b; }

struct TStartDay {
  int Year = 0;
  int Month = 0;
  TStartDay() {
    int d = 0;
    DecodeDate(Date(), Year, Month, d);
  }
};

// Built on first use, so every later call sees the year and month of that moment.
const TStartDay& startDay() {
  static const TStartDay day;
  return day;
}

// Day numbers and times from outside the calendar are refused before any arithmetic on them.
bool inCalendar(TCtlDate Date) { return Date >= 0 && Date <= ctlLastDate; }
bool inDay(TCtlTime Time) { return Time >= 0 && Time < ctlSecondsPerDay; }

}  // namespace

bool LeapYear(int Year) {
  // A year divisible by 4000 is never leap, so 2000 is leap while 1900 and 4000 are not.
  return Year % 4 == 0 && Year % 4000 != 0 && (Year % 100 != 0 || Year % 400 == 0);
}

int ResolveEpoch(int Year, int Epoch) {
  if (Year >= 100) return Year;
  // An epoch outside the calendar resolves to no valid year rather than past the integer's end.
  if (Year < 0 || Epoch < 0 || Epoch > ctlLastYear) return -1;
  // A two-digit year falls in the hundred years starting at Epoch: with Epoch 1950, 70 gives 1970
  // and 30 gives 2030.
  int y = Year + (Epoch / 100) * 100;
  if (Year < Epoch % 100) y += 100;
  return y;
}

int MonthLength(int Month, int Year, int Epoch) {
  Year = ResolveEpoch(Year, Epoch);
  if (Year < ctlFirstYear || Year > ctlLastYear || Month < 1 || Month > 12) return 0;
  switch (Month) {
    case 2: return LeapYear(Year) ? 29 : 28;
    case 4: case 6: case 9: case 11: return 30;
    default: return 31;
  }
}

bool IsValidDate(int Day, int Month, int Year, int Epoch) {
  Year = ResolveEpoch(Year, Epoch);
  return Day >= 1 && Year >= ctlFirstYear && Year <= ctlLastYear && Month >= 1 && Month <= 12 &&
         Day <= MonthLength(Month, Year, Epoch);
}

TCtlDate DateFromDMY(int Day, int Month, int Year, int Epoch) {
  Year = ResolveEpoch(Year, Epoch);
  if (!IsValidDate(Day, Month, Year, Epoch)) return NoDate;
  // January and February of the first year are counted directly, because the March-based sum below
  // would need year -1 there, where / and % truncate toward zero. February 1 gives 31.
  if (Year == ctlFirstYear && Month < 3) return Month == 1 ? Day - 1 : Day + 30;
  int32_t y = Year - ctlFirstYear;
  int32_t m = Month;
  // Years start in March here, so January and February count as months 13 and 14 of the year
  // before, and the leap day falls at the year's end.
  if (m < 3) {
    --y;
    m += 12;
  }
  return (y / 100) * ctlDaysPer400Years / 4 + (y % 100) * ctlDaysPer4Years / 4 +
         (ctlDaysPer5Months * m - 457) / 5 + Day + 59;
}

void DMYFromDate(TCtlDate Date, int& Day, int& Month, int& Year) {
  if (!inCalendar(Date)) {
    Day = Month = Year = 0;
    return;
  }
  // Day numbers 0 to 30 are January of the first year and 31 to 59 are February, mirroring
  // DateFromDMY.
  if (Date <= 59) {
    Year = ctlFirstYear;
    if (Date > 30) {
      Month = 2;
      Day = Date - 30;
    } else {
      Month = 1;
      Day = Date + 1;
    }
    return;
  }
  // Inverts DateFromDMY's sum: t is the day scaled by 4 to match its quarter terms, floor-divided
  // into centuries, then into years of the century, and the rest becomes a month and day through
  // the five-month cycle.
  int32_t t = 4 * Date - 237;
  int32_t century = fdiv(t, ctlDaysPer400Years);
  t = fmod(t, ctlDaysPer400Years) | 3;
  int32_t y = century * 100 + t / ctlDaysPer4Years;
  t = (t % ctlDaysPer4Years + 4) / 4 * 5 - 3;
  int32_t m = t / ctlDaysPer5Months;
  Day = (t % ctlDaysPer5Months + 5) / 5;
  // m counts months from March: 0 to 9 are March to December of y, while 10 and 11 are January and
  // February of the next year.
  if (m > 9) {
    m -= 9;
    ++y;
  } else {
    m += 3;
  }
  Month = m;
  Year = y + ctlFirstYear;
}

TCtlDate AddToDate(TCtlDate Date, int Months, int Years) {
  if (!inCalendar(Date)) return NoDate;
  int d, m, y;
  DMYFromDate(Date, d, m, y);
  int excess = 0;
  // The day is held at 28 while the months move, then given back up to the new month's length:
  // January 31 plus one month gives February 28, or 29 in a leap year.
  if (d > 28) {
    excess = d - 28;
    d = 28;
  }
  // Counted in 64 bits so that large Months or Years cannot overflow before the range check; a
  // total past the calendar gives NoDate.
  int64_t months = int64_t(y) * 12 + (m - 1) + int64_t(Years) * 12 + Months;
  if (months < 0 || months > int64_t(ctlLastYear + 1) * 12) return NoDate;
  y = int(months / 12);
  m = int(months % 12) + 1;
  TCtlDate result = DateFromDMY(d, m, y, 0);
  if (result == NoDate) return NoDate;
  int room = MonthLength(m, y, 0) - 28;
  return result + (excess < room ? excess : room);
}

// Days outside the calendar give 7, outside the 0 to 6 of real days; day 0 gives 6.
int WeekdayOfDate(TCtlDate Date) { return inCalendar(Date) ? fmod(Date + 6, 7) : 7; }

int WeekdayOfDMY(int Day, int Month, int Year, int Epoch) {
  return WeekdayOfDate(DateFromDMY(Day, Month, Year, Epoch));
}

TCtlDate TodayDate() { return DateFromDateTime(Date()); }

TCtlDate DateFromDateTime(TDateTime Value) {
  int y, m, d;
  DecodeDate(Value, y, m, d);
  return DateFromDMY(d, m, y, 0);
}

TCtlTime TimeFromHMS(int Hours, int Minutes, int Seconds) {
  // Hours are reduced first, and the total then folds into one day from either side: -1 hour gives
  // the start of the day's last hour.
  int64_t t = int64_t(Hours % 24) * 3600 + int64_t(Minutes) * 60 + Seconds;
  return static_cast<TCtlTime>((t % ctlSecondsPerDay + ctlSecondsPerDay) % ctlSecondsPerDay);
}

void HMSFromTime(TCtlTime Time, int& Hours, int& Minutes, int& Seconds) {
  if (!inDay(Time)) {
    Hours = Minutes = Seconds = 0;
    return;
  }
  Hours = Time / 3600;
  Minutes = Time % 3600 / 60;
  Seconds = Time % 60;
}

bool IsValidTime(int Hours, int Minutes, int Seconds) {
  return Hours >= 0 && Hours <= 23 && Minutes >= 0 && Minutes <= 59 && Seconds >= 0 && Seconds <= 59;
}

TCtlTime NowTime() {
  int h, m, s, ms;
  DecodeTime(Time(), h, m, s, ms);
  return TimeFromHMS(h, m, s);
}

TCtlTime AddToTime(TCtlTime Time, int Hours, int Minutes, int Seconds) {
  if (!inDay(Time)) return NoTime;
  // TimeFromHMS already lies within one day, so the sum wraps at most once.
  return static_cast<TCtlTime>((int64_t(Time) + TimeFromHMS(Hours, Minutes, Seconds)) % ctlSecondsPerDay);
}

TCtlTime SubtractFromTime(TCtlTime Time, int Hours, int Minutes, int Seconds) {
  if (!inDay(Time)) return NoTime;
  // Both terms lie within one day, so adding one day brings any negative difference back into
  // range.
  TCtlTime t = Time - TimeFromHMS(Hours % 24, Minutes, Seconds);
  return t < 0 ? t + ctlSecondsPerDay : t;
}

int DefaultYear() { return startDay().Year; }
int DefaultMonth() { return startDay().Month; }
