#pragma once
// Message boxes over SDL2. Every box is also written as "<caption>: <text>" on
// standard error. With MORVANE_ANSWER set to yes or no, or without a display,
// no box is shown and a question takes MORVANE_ANSWER's answer (yes if unset).

enum class MessageBoxKind { Error, Information, Question };

constexpr int IDOK = 1;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Shows the box and returns IDOK (error and information) or IDYES / IDNO.
int showMessageBox(const char* caption, const char* text, MessageBoxKind kind);
