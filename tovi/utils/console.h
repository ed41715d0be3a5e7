#pragma once

#include <QString>

// Writes one line to standard output and flushes it at once, so a diagnostic survives a kill.
void print_line(const QString& line);

// Writes one line to standard error, for failures that abandon an action or end the program.
void print_error(const QString& line);
