#pragma once

#include <QString>
#include <QStringList>

// Orders texts by Unicode code point. Plain QString comparison orders UTF-16 code units, which
// puts characters beyond U+FFFF before U+E000..U+FFFF.
bool code_point_less(const QString& left, const QString& right);

// The distinct values, sorted by Unicode code point: case-sensitive, so "SQL" comes before
// "Scala".
QStringList distinct_sorted_by_code_point(QStringList values);
