#pragma once

// GoogleTest shows a QString that differs from the expected one as its text, not as
// a list of UTF-16 code units.

#include <QString>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
