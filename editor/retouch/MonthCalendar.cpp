/*
 * Builds a month's calendar as fixed-width text that can be put over a photo. WeekdayOf gives the
 * column of the first day, DaysInMonth the number of cells, and MonthCalendarText pads and wraps
 * the rows under a weekday header.
 */
#include "editor/retouch/MonthCalendar.h"

#include <string>

int WeekdayOf(int year, int month, int day)
{
    // Sakamoto's method.
    static const int kOffsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    // January and February count as months of the year before.
    if (month < 3)
        year -= 1;
    // 0 is the Sunday column, as the header in MonthCalendarText starts with Sunday.
    return (year + year / 4 - year / 100 + year / 400 + kOffsets[month - 1] + day) % 7;
}

int DaysInMonth(int year, int month)
{
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

std::string MonthCalendarText(int year, int month, bool english)
{
    // An invalid month gives an empty calendar rather than reading outside the tables.
    if (month < 1 || month > 12)
        return {};
    // Each Chinese weekday is two columns wide in a fixed-width face.
    std::string text = english ? "SUN  MON  TUE  WED  THU  FRI  SAT \r\n\r\n"
                               : "日   一   二   三   四   五   六  \r\n\r\n";
    const int first = WeekdayOf(year, month, 1);
    // Each blank or day cell is five characters wide, so day 1 lands under its weekday.
    for (int i = 0; i < first; ++i)
        text += "     ";
    const int days = DaysInMonth(year, month);
    for (int day = 1; day <= days; ++day) {
        text += day < 10 ? "  " : " ";
        text += std::to_string(day);
        text += "  ";
        // Breaks the row after the Saturday column; for example, when the 1st is a Wednesday
        // (first 3), day 4 ends the first row.
        if ((first + day - 1) % 7 == 6)
            text += "\r\n";
    }
    return text;
}
